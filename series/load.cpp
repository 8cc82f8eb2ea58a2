// The series readers: NLD with its fall-back to WAV and text tables.
#include "load.h"

#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "RegularFile.h"

namespace kov {
namespace {

static_assert(std::endian::native == std::endian::little,
              "NLD and WAV samples are read into memory as they are stored (little-endian)");

constexpr std::string_view kMagic = "QMX_ORB_TV";
constexpr std::string_view kVersion = "V1.0";
constexpr std::string_view kStorage = "ROW";
constexpr std::string_view kDoubleType = "DOUBLE/8BYTE";
constexpr std::string_view kByteType = "UCHAR/1BYTE";
constexpr std::string_view kBegin = "QMX_NLD_BEGIN";
constexpr std::size_t kWavHeaderBytes = 44;
constexpr std::uint32_t kWavRate = 11025;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a regular file for binary reading (OpenRegularFile's rule).
FilePtr OpenRegular(const std::string& name) {
    const int fd = OpenRegularFile(name);
    if (fd < 0) {
        return nullptr;
    }
    FilePtr f(fdopen(fd, "rb"));
    if (!f) {
        close(fd);
    }
    return f;
}

bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

const char* SkipWhite(const char* p) {
    while (IsWhite(*p)) {
        ++p;
    }
    return p;
}

// Converts the number at p in strtod's syntax, independent of the process locale. p lies in a
// NUL-terminated line. Returns the end of the converted text, or p when nothing converts.
const char* ConvertNumber(const char* p, double& out) {
    const char* end = p + std::strlen(p);
    double v = 0.0;
    const std::from_chars_result r = std::from_chars(p, end, v);
    if (r.ec == std::errc() && (r.ptr == end || IsWhite(*r.ptr))) {
        out = v;
        return r.ptr;
    }
    // Forms the fast conversion does not take (a leading '+', hexadecimal, out of range) or text
    // glued to the number: the standard conversion decides, in the "C" locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    char* stop = nullptr;
    const double s = strtod_l(p, &stop, cLocale);
    if (stop == p) {
        return p;
    }
    out = s;
    return stop;
}

// The leading decimal integer of a line by atoi's rules; empty when there is none or it does not
// fit an int (atoi's result would be undefined).
std::optional<int> LeadingInt(const char* p) {
    char* stop = nullptr;
    errno = 0;
    const long v = std::strtol(p, &stop, 10);
    if (stop == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(v);
}

// One line piece: at most kLineMax bytes and the line feed that ends it, if any.
struct Line {
    std::array<char, kLineMax + 1> text{};  // NUL-terminated, without the line feed
    std::size_t length = 0;
    bool endedByLineFeed = false;

    bool is(std::string_view s) const {
        return endedByLineFeed && std::string_view(text.data(), length) == s;
    }
};

// Reads a stream in line pieces through its own buffer, and the binary data after them without a
// further copy.
class PieceReader {
public:
    explicit PieceReader(std::FILE* f) : m_file(f) {}

    // The next piece; false at the end of the stream.
    bool next(Line& line) {
        fill();
        const std::size_t avail = m_len - m_pos;
        if (avail == 0) {
            return false;
        }
        const char* s = m_buf.data() + m_pos;
        const std::size_t window = std::min(avail, kLineMax);
        const void* lf = std::memchr(s, '\n', window);
        std::size_t n = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - s) : window;
        line.endedByLineFeed = n < avail && s[n] == '\n';
        std::memcpy(line.text.data(), s, n);
        line.text[n] = '\0';
        line.length = n;
        m_pos += n + (line.endedByLineFeed ? 1 : 0);
        m_consumed += n + (line.endedByLineFeed ? 1 : 0);
        return true;
    }

    // Copies up to n bytes that follow the pieces read so far; returns how many there were.
    std::size_t readRaw(void* dst, std::size_t n) {
        auto* out = static_cast<unsigned char*>(dst);
        const std::size_t buffered = std::min(n, m_len - m_pos);
        std::memcpy(out, m_buf.data() + m_pos, buffered);
        m_pos += buffered;
        std::size_t got = buffered;
        while (got < n) {
            const std::size_t r = std::fread(out + got, 1, n - got, m_file);
            if (r == 0) {
                break;
            }
            got += r;
        }
        m_consumed += got;
        return got;
    }

    // Bytes taken from the stream so far.
    std::size_t consumed() const { return m_consumed; }

private:
    // Keeps at least one whole piece and its line feed in the buffer unless the stream has ended.
    void fill() {
        if (m_eof || m_len - m_pos > kLineMax) {
            return;
        }
        std::memmove(m_buf.data(), m_buf.data() + m_pos, m_len - m_pos);
        m_len -= m_pos;
        m_pos = 0;
        while (m_len < m_buf.size()) {
            const std::size_t r = std::fread(m_buf.data() + m_len, 1, m_buf.size() - m_len, m_file);
            if (r == 0) {
                m_eof = true;
                break;
            }
            m_len += r;
            if (m_len - m_pos > kLineMax) {
                break;
            }
        }
    }

    std::FILE* m_file;
    std::array<char, 65536> m_buf{};
    std::size_t m_pos = 0;
    std::size_t m_len = 0;
    std::size_t m_consumed = 0;
    bool m_eof = false;
};

// Bytes from the current position to the end of the stream; 0 when the stream cannot tell.
std::size_t RemainingBytes(std::FILE* f) {
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) {
        return 0;
    }
    const long end = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    return end > here ? static_cast<std::size_t>(end - here) : 0;
}

// Whether a header's claim of `claimed` samples fits a file that holds `present` of them.
bool ClaimFits(std::size_t claimed, std::size_t present) {
    return claimed <= present || claimed - present <= kShortDataSlack;
}

void Refuse(const READEROPTIONS& options, const char* why) {
    if (options.Refusal) {
        options.Refusal(why);
    }
}

// Reports progress and tells whether to go on; checked once per chunk of a reader's loop.
bool GoOn(const READEROPTIONS& options, std::size_t done, std::size_t total) {
    if (options.Progress && total > 0) {
        options.Progress(std::min(1.0, static_cast<double>(done) / static_cast<double>(total)));
    }
    return !options.Stop.stop_requested();
}

// Bytes a reader takes between two progress checks.
constexpr std::size_t kChunkBytes = 256 * 1024;

BlockPtr AllocateSeries(std::size_t count, const READEROPTIONS& options) {
    BlockPtr block = AllocateBlock(count);
    if (!block && options.Beeper) {
        options.Beeper->beep(100, 100);
    }
    return block;
}

void Finish(const BlockPtr& block, const READEROPTIONS& options) {
    if (options.ReadOnly) {
        block->makeReadOnly();
    }
}

struct NldLayout {
    int rows = 0;
    int columns = 0;
    NldSample sample = NldSample::Double;
    double t_sec = 1.0;
};

// Reads the header lines after the magic up to the begin marker. Empty when a line is wrong or
// the stream ends before the marker.
std::optional<NldLayout> ReadNldHeader(PieceReader& in, const READEROPTIONS& options) {
    Line line;
    if (!in.next(line) || !line.is(kVersion) || !in.next(line)) {
        return std::nullopt;
    }
    if (!line.is(kStorage)) {
        if (options.Report) {
            std::fputs("ROW not in Header\n", options.Report);
        }
        return std::nullopt;
    }
    NldLayout layout;
    if (!in.next(line)) {
        return std::nullopt;
    }
    const std::optional<int> rows = LeadingInt(line.text.data());
    if (!in.next(line) || !in.next(line)) {
        return std::nullopt;
    }
    const std::optional<int> columns = LeadingInt(line.text.data());
    if (!rows || !columns || *rows <= 0 || *columns <= 0) {
        return std::nullopt;
    }
    layout.rows = *rows;
    layout.columns = *columns;
    // "%" lines, then the label line whatever it holds.
    do {
        if (!in.next(line)) {
            return std::nullopt;
        }
    } while (line.text[0] == '%');
    if (!in.next(line)) {
        return std::nullopt;
    }
    if (line.is(kDoubleType)) {
        layout.sample = NldSample::Double;
    } else if (line.is(kByteType)) {
        layout.sample = NldSample::Byte;
    } else {
        return std::nullopt;
    }
    if (!in.next(line)) {
        return std::nullopt;
    }
    if (line.is("01")) {
        layout.t_sec = 1.0;
    } else {
        double v = 0.0;
        const char* p = SkipWhite(line.text.data());
        layout.t_sec = ConvertNumber(p, v) != p ? v : 0.0;
    }
    // An interval no analysis can use (not a number, infinite, negative) makes the file damaged.
    if (!std::isfinite(layout.t_sec) || layout.t_sec < 0.0) {
        Refuse(options, kBadIntervalText);
        return std::nullopt;
    }
    do {
        if (!in.next(line)) {
            return std::nullopt;
        }
    } while (!line.is(kBegin));
    return layout;
}

// Reads the samples after the begin marker into a zero-filled block.
BlockPtr ReadNldData(PieceReader& in, std::size_t fileBytes, const NldLayout& layout,
                     const READEROPTIONS& options) {
    const std::size_t samples =
        static_cast<std::size_t>(layout.rows) * static_cast<std::size_t>(layout.columns);
    const std::size_t sampleBytes = layout.sample == NldSample::Double ? sizeof(double) : 1;
    const std::size_t dataBytes = fileBytes > in.consumed() ? fileBytes - in.consumed() : 0;
    if (samples > SIZE_MAX / sizeof(double) || !ClaimFits(samples, dataBytes / sampleBytes)) {
        return nullptr;
    }
    BlockPtr block = AllocateSeries(samples, options);
    if (!block) {
        return nullptr;
    }
    if (dataBytes / sampleBytes < samples && options.Notice) {
        options.Notice(ShortDataText(dataBytes / sampleBytes, samples));
    }
    if (layout.sample == NldSample::Double) {
        const std::size_t perChunk = kChunkBytes / sizeof(double);
        for (std::size_t done = 0; done < samples; done += perChunk) {
            if (!GoOn(options, done, samples) ||
                in.readRaw(block->data() + done,
                           std::min(perChunk, samples - done) * sizeof(double)) == 0) {
                break;
            }
        }
        return options.Stop.stop_requested() ? nullptr : std::move(block);
    }
    std::array<unsigned char, 65536> bytes{};
    for (std::size_t done = 0; done < samples;) {
        if (!GoOn(options, done, samples)) {
            return nullptr;
        }
        const std::size_t want = std::min(bytes.size(), samples - done);
        const std::size_t got = in.readRaw(bytes.data(), want);
        // A missing byte reads as 255, as the end-of-file value taken as an unsigned byte.
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(got),
                  bytes.begin() + static_cast<std::ptrdiff_t>(want), 0xFF);
        for (std::size_t i = 0; i < want; ++i) {
            (*block)[done + i] = static_cast<double>(bytes[i]);
        }
        done += want;
    }
    return block;
}

// The NLD reader proper; sets `isNld` when the magic line was found.
BlockPtr ReadNldOnly(std::FILE* f, HEADER& header, bool& isNld, const READEROPTIONS& options) {
    const std::size_t fileBytes = RemainingBytes(f);
    PieceReader in(f);
    Line line;
    isNld = in.next(line) && line.is(kMagic);
    if (!isNld) {
        return nullptr;
    }
    const std::optional<NldLayout> layout = ReadNldHeader(in, options);
    if (!layout) {
        return nullptr;
    }
    BlockPtr block = ReadNldData(in, fileBytes, *layout, options);
    if (!block) {
        return nullptr;
    }
    Finish(block, options);
    header.Size = layout->rows;
    header.ndim = layout->columns;
    header.t_sec = layout->t_sec;
    return block;
}

std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int16_t Le16(const unsigned char* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

bool HoldsNul(const Line& line) { return std::memchr(line.text.data(), '\0', line.length); }

// Parses the first data line of a text table into `row`; the count is the column count. False
// when a number does not convert or the reservation is full.
bool ParseFirstRow(const char* p, double* row, std::size_t& columns) {
    columns = 0;
    for (p = SkipWhite(p); *p != '\0'; p = SkipWhite(p)) {
        double v = 0.0;
        const char* stop = ConvertNumber(p, v);
        if (stop == p || columns == kAsciiMaxValues) {
            return false;
        }
        row[columns++] = v;
        p = stop;
    }
    return true;
}

// Parses one following line: exactly `columns` numbers, the rest of the line ignored.
bool ParseRow(const char* p, double* row, std::size_t columns) {
    for (std::size_t j = 0; j < columns; ++j) {
        p = SkipWhite(p);
        double v = 0.0;
        const char* stop = *p == '\0' ? p : ConvertNumber(p, v);
        if (stop == p) {
            return false;
        }
        row[j] = v;
        p = stop;
    }
    return true;
}

}  // namespace

std::string ShortDataText(std::size_t present, std::size_t claimed) {
    return "The file holds " + std::to_string(present) + " of the " + std::to_string(claimed) +
           " samples its header gives; the missing ones are filled in";
}

READEROPTIONS ConverterReaderOptions() {
    READEROPTIONS options;
    options.AnyWavRate = true;
    options.Report = stdout;
    options.ReadOnly = false;
    return options;
}

BlockPtr ReadASCII(std::FILE* f, HEADER& header, const READEROPTIONS& options) {
    // The table's size is not known in advance: the values go into one reservation of the growth
    // limit, whose pages the system commits on first write, and are copied once at the end.
    BlockPtr reserve = AllocateSeries(kAsciiMaxValues, options);
    if (!reserve) {
        return nullptr;
    }
    const std::size_t fileBytes = RemainingBytes(f);
    PieceReader in(f);
    Line line;
    std::size_t columns = 0;
    for (;;) {
        if (!in.next(line)) {
            return nullptr;
        }
        if (HoldsNul(line)) {
            Refuse(options, kBinaryDataText);
            return nullptr;
        }
        const char* p = SkipWhite(line.text.data());
        if (*p != '\0' && *p != '#') {
            break;
        }
    }
    if (!ParseFirstRow(line.text.data(), reserve->data(), columns) || columns == 0) {
        return nullptr;
    }
    std::size_t rows = 1;
    std::size_t nextCheck = kChunkBytes;
    while (in.next(line)) {
        if (HoldsNul(line)) {
            Refuse(options, kBinaryDataText);
            return nullptr;
        }
        if ((rows + 1) * columns > kAsciiMaxValues) {
            Refuse(options, kTableTooLargeText);
            return nullptr;
        }
        if (!ParseRow(line.text.data(), reserve->data() + rows * columns, columns)) {
            return nullptr;
        }
        ++rows;
        if (in.consumed() >= nextCheck) {
            nextCheck = in.consumed() + kChunkBytes;
            if (!GoOn(options, in.consumed(), fileBytes)) {
                return nullptr;
            }
        }
    }
    BlockPtr block = AllocateSeries(rows * columns, options);
    if (!block) {
        return nullptr;
    }
    std::copy_n(reserve->data(), rows * columns, block->data());
    Finish(block, options);
    header.Size = static_cast<int>(rows);
    header.ndim = static_cast<int>(columns);
    return block;
}

BlockPtr ReadWAV(std::FILE* f, HEADER& header, const READEROPTIONS& options) {
    const std::size_t fileBytes = RemainingBytes(f);
    std::array<unsigned char, kWavHeaderBytes> head{};
    if (std::fread(head.data(), 1, head.size(), f) != head.size() ||
        std::memcmp(head.data(), "RIFF", 4) != 0) {
        return nullptr;
    }
    const std::int16_t channels = Le16(&head[22]);
    const std::uint32_t rate = Le32(&head[24]);
    const std::uint32_t dataLength = Le32(&head[40]);
    // A rate of 0 would give an infinite interval; no channels give no columns.
    if ((options.AnyWavRate ? rate == 0 : rate != kWavRate) || channels <= 0) {
        Refuse(options, kWavRateText);
        return nullptr;
    }
    const std::size_t rows = dataLength / static_cast<std::uint32_t>(channels);
    const std::size_t samples = rows * static_cast<std::size_t>(channels);
    const std::size_t present = fileBytes > kWavHeaderBytes ? fileBytes - kWavHeaderBytes : 0;
    if (rows == 0 || rows > INT_MAX || !ClaimFits(dataLength, present)) {
        return nullptr;
    }
    BlockPtr block = AllocateSeries(samples, options);
    if (!block) {
        return nullptr;
    }
    // Interleaved by channel, so the bytes already are in row-major order; bytes not in the file
    // stay 0.
    std::array<unsigned char, 65536> bytes{};
    for (std::size_t done = 0; done < samples;) {
        if (!GoOn(options, done, samples)) {
            return nullptr;
        }
        const std::size_t got =
            std::fread(bytes.data(), 1, std::min(bytes.size(), samples - done), f);
        if (got == 0) {
            break;
        }
        for (std::size_t i = 0; i < got; ++i) {
            (*block)[done + i] = static_cast<double>(bytes[i]);
        }
        done += got;
    }
    Finish(block, options);
    header.Size = static_cast<int>(rows);
    header.ndim = channels;
    if (options.AnyWavRate) {
        header.t_sec = 1.0 / rate;
    }
    return block;
}

BlockPtr ReadNLD(std::FILE* f, HEADER& header, SeriesFormat& format, const READEROPTIONS& outer) {
    // The first reader that recognised the file tells why it refused it: a WAV file at another
    // rate is no "binary text table".
    READEROPTIONS options = outer;
    bool told = false;
    if (outer.Refusal) {
        options.Refusal = [&outer, &told](const std::string& why) {
            if (!std::exchange(told, true)) {
                outer.Refusal(why);
            }
        };
    }
    header.t_sec = 1.0;
    bool isNld = false;
    BlockPtr block = ReadNldOnly(f, header, isNld, options);
    format = SeriesFormat::Nld;
    if (isNld) {
        return block;
    }
    std::rewind(f);
    block = ReadWAV(f, header, options);
    format = SeriesFormat::Wav;
    if (block) {
        return block;
    }
    std::rewind(f);
    format = SeriesFormat::Ascii;
    return ReadASCII(f, header, options);
}

BlockPtr LoadNLD(HEADER& header, SeriesFormat& format, const READEROPTIONS& options) {
    header.t_sec = 1.0;
    const FilePtr f = OpenRegular(header.FileName);
    return f ? ReadNLD(f.get(), header, format, options) : nullptr;
}

BlockPtr LoadNLD(HEADER& header) {
    SeriesFormat format = SeriesFormat::Nld;
    return LoadNLD(header, format);
}

BlockPtr LoadASCII(HEADER& header) {
    const FilePtr f = OpenRegular(header.FileName);
    return f ? ReadASCII(f.get(), header, {}) : nullptr;
}

BlockPtr LoadWAV(HEADER& header, const READEROPTIONS& options) {
    const FilePtr f = OpenRegular(header.FileName);
    return f ? ReadWAV(f.get(), header, options) : nullptr;
}

BlockPtr LoadWAV(HEADER& header) { return LoadWAV(header, {}); }

}  // namespace kov
