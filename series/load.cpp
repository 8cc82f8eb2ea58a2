// The series readers: NLD with its fall-back to WAV and text tables.
#include "load.h"

#include <edflib.h>
#include <locale.h>
#include <sndfile.h>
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
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
// The rate of the 8-bit WAV files the workbench has always read with t_sec 1.0.
constexpr int kWavRate = 11025;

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

// One line piece: at most the reader's piece length and the line feed that ends it, if any.
struct Line {
    std::string text;  // without the line feed
    std::size_t length = 0;
    bool endedByLineFeed = false;

    bool is(std::string_view s) const { return endedByLineFeed && text == s; }
};

// Reads a stream in line pieces through its own buffer, and the binary data after them without a
// further copy.
class PieceReader {
public:
    // Pieces of at most `pieceMax` bytes: the NLD header's lines are kLineMax long at most, a text
    // table's rows may be as long as kTableLineMax.
    explicit PieceReader(std::FILE* f, std::size_t pieceMax = kLineMax)
        : m_file(f), m_pieceMax(pieceMax), m_buf(std::max<std::size_t>(65536, 2 * pieceMax + 2)) {}

    // The next piece; false at the end of the stream.
    bool next(Line& line) {
        fill();
        const std::size_t avail = m_len - m_pos;
        if (avail == 0) {
            return false;
        }
        const char* s = m_buf.data() + m_pos;
        const std::size_t window = std::min(avail, m_pieceMax);
        const void* lf = std::memchr(s, '\n', window);
        std::size_t n = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - s) : window;
        line.endedByLineFeed = n < avail && s[n] == '\n';
        line.text.assign(s, n);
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
        if (m_eof || m_len - m_pos > m_pieceMax) {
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
            if (m_len - m_pos > m_pieceMax) {
                break;
            }
        }
    }

    std::FILE* m_file;
    std::size_t m_pieceMax;
    std::vector<char> m_buf;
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

bool HoldsNul(const Line& line) { return std::memchr(line.text.data(), '\0', line.length); }

// How a text table separates its values: white space (blanks or tabs), commas, or semicolons
// (whose values may have a decimal comma).
enum class Separator { White, Comma, Semicolon };

// The separator of a table, told from its first data line.
Separator SeparatorOf(std::string_view line) {
    if (line.find(';') != std::string_view::npos) {
        return Separator::Semicolon;
    }
    return line.find(',') != std::string_view::npos ? Separator::Comma : Separator::White;
}

// Converts one field of a ","- or ";"-separated table (white space around it allowed); a
// decimal comma is taken for the point in ";" tables. False when it is not exactly one number.
bool ConvertField(std::string_view field, Separator sep, std::string& scratch, double& out) {
    scratch.assign(field);
    if (sep == Separator::Semicolon) {
        std::replace(scratch.begin(), scratch.end(), ',', '.');
    }
    const char* p = SkipWhite(scratch.c_str());
    const char* stop = ConvertNumber(p, out);
    return stop != p && *SkipWhite(stop) == '\0';
}

// The fields of a ","- or ";"-separated line.
std::vector<std::string_view> SplitFields(std::string_view line, char sep) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t end = line.find(sep, start);
        fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return fields;
        }
        start = end + 1;
    }
}

// Parses the first data line of a text table into `row`; the count is the column count. False
// when a value does not convert or the reservation is full.
bool ParseFirstRow(const std::string& line, Separator sep, double* row, std::size_t& columns) {
    columns = 0;
    if (sep == Separator::White) {
        for (const char* p = SkipWhite(line.c_str()); *p != '\0'; p = SkipWhite(p)) {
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
    std::vector<std::string_view> fields = SplitFields(line, sep == Separator::Comma ? ',' : ';');
    // A separator at the end of the line (as some spreadsheets write) ends no further column.
    if (fields.size() > 1 && *SkipWhite(std::string(fields.back()).c_str()) == '\0') {
        fields.pop_back();
    }
    std::string scratch;
    for (std::string_view field : fields) {
        if (columns == kAsciiMaxValues || !ConvertField(field, sep, scratch, row[columns])) {
            return false;
        }
        ++columns;
    }
    return true;
}

// Parses one following line: exactly `columns` values, the rest of the line ignored.
bool ParseRow(const std::string& line, Separator sep, double* row, std::size_t columns,
              std::string& scratch) {
    if (sep == Separator::White) {
        const char* p = line.c_str();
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
    const char c = sep == Separator::Comma ? ',' : ';';
    std::string_view rest = line;
    for (std::size_t j = 0; j < columns; ++j) {
        const std::size_t end = rest.find(c);
        if (end == std::string_view::npos && j + 1 < columns) {
            return false;
        }
        if (!ConvertField(rest.substr(0, end), sep, scratch, row[j])) {
            return false;
        }
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return true;
}

// The column names of a header row, split like the data below it: by the separator, by tabs in
// a white-space table whose header holds tabs, else by white space. Quotes around a name go.
std::vector<std::string> HeaderNames(const std::string& line, Separator sep) {
    std::vector<std::string> names;
    const auto keep = [&names](std::string_view name) {
        while (!name.empty() && IsWhite(name.front())) {
            name.remove_prefix(1);
        }
        while (!name.empty() && IsWhite(name.back())) {
            name.remove_suffix(1);
        }
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
            name = name.substr(1, name.size() - 2);
        }
        names.emplace_back(name);
    };
    if (sep != Separator::White || line.find('\t') != std::string::npos) {
        const char c = sep == Separator::Comma ? ',' : sep == Separator::Semicolon ? ';' : '\t';
        for (std::string_view field : SplitFields(line, c)) {
            keep(field);
        }
        if (names.size() > 1 && names.back().empty()) {
            names.pop_back();
        }
        return names;
    }
    for (const char* p = SkipWhite(line.c_str()); *p != '\0'; p = SkipWhite(p)) {
        const char* end = p;
        while (*end != '\0' && !IsWhite(*end)) {
            ++end;
        }
        keep(std::string_view(p, static_cast<std::size_t>(end - p)));
        p = end;
    }
    return names;
}

// Whether a line holds nothing to read: blank, or a "#" comment.
bool IsCommentOrBlank(const Line& line) {
    const char* p = SkipWhite(line.text.c_str());
    return *p == '\0' || *p == '#';
}

// Gives a stream's bytes to libsndfile, which reads a WAV file's chunks in any order.
struct SoundStream {
    std::FILE* file;
    long base;  // where the WAV file starts in the stream
};

sf_count_t SoundLength(void* user) {
    auto* s = static_cast<SoundStream*>(user);
    const long here = std::ftell(s->file);
    std::fseek(s->file, 0, SEEK_END);
    const long end = std::ftell(s->file);
    std::fseek(s->file, here, SEEK_SET);
    return end - s->base;
}

sf_count_t SoundSeek(sf_count_t offset, int whence, void* user) {
    auto* s = static_cast<SoundStream*>(user);
    const long target = static_cast<long>(offset) + (whence == SEEK_SET ? s->base : 0);
    if (std::fseek(s->file, target, whence) != 0) {
        return -1;
    }
    return std::ftell(s->file) - s->base;
}

sf_count_t SoundRead(void* ptr, sf_count_t count, void* user) {
    return static_cast<sf_count_t>(
        std::fread(ptr, 1, static_cast<std::size_t>(count), static_cast<SoundStream*>(user)->file));
}

sf_count_t SoundWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t SoundTell(void* user) {
    auto* s = static_cast<SoundStream*>(user);
    return std::ftell(s->file) - s->base;
}

struct SoundCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

// EDFlib's reason for a failed open, by its error code.
std::string EdfReason(int code) {
    switch (code) {
        case EDFLIB_FILE_CONTAINS_FORMAT_ERRORS:
            return "its header has format errors";
        case EDFLIB_MAXFILES_REACHED:
            return "too many EDF files are open";
        case EDFLIB_FILE_READ_ERROR:
            return "it cannot be read";
        case EDFLIB_FILE_IS_DISCONTINUOUS:
            return "it is a discontinuous EDF+D/BDF+D recording";
        default:
            return "EDFlib error " + std::to_string(code);
    }
}

// Whether a stream starts like an EDF ("0" and seven blanks) or BDF (0xFF "BIOSEMI") file.
bool LooksLikeEdf(std::FILE* f) {
    std::array<char, 8> magic{};
    const bool read = std::fread(magic.data(), 1, magic.size(), f) == magic.size();
    return read &&
           (std::string_view(magic.data(), 8) == "0       " || std::string_view(magic.data(), 8) ==
                                                                   "\xff"
                                                                   "BIOSEMI");
}

// Copies standard input into an unnamed temporary file, so that every reader may seek in it.
FilePtr StandardInputCopy() {
    FilePtr copy(std::tmpfile());
    if (!copy) {
        return nullptr;
    }
    std::array<char, 65536> buf{};
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), stdin)) > 0;) {
        if (std::fwrite(buf.data(), 1, n, copy.get()) != n) {
            return nullptr;
        }
    }
    std::rewind(copy.get());
    return copy;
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
    // limit, whose pages the system commits on first write, and the pages past the table are
    // given back at the end.
    BlockPtr reserve = AllocateSeries(kAsciiMaxValues, options);
    if (!reserve) {
        return nullptr;
    }
    const std::size_t fileBytes = RemainingBytes(f);
    PieceReader in(f, kTableLineMax);
    Line line;
    std::optional<std::string> headerRow;
    Separator sep = Separator::White;
    std::size_t columns = 0;
    // The first data line; a line before it that is no row of numbers is the header row.
    for (;;) {
        if (!in.next(line)) {
            return nullptr;
        }
        if (HoldsNul(line)) {
            Refuse(options, kBinaryDataText);
            return nullptr;
        }
        if (IsCommentOrBlank(line)) {
            continue;
        }
        sep = SeparatorOf(line.text);
        if (ParseFirstRow(line.text, sep, reserve->data(), columns) && columns > 0) {
            break;
        }
        if (headerRow) {
            return nullptr;
        }
        headerRow = line.text;
    }
    // A header row names every column; a line that does not is no header but a damaged row.
    std::vector<std::string> names;
    if (headerRow) {
        names = HeaderNames(*headerRow, sep);
        if (names.size() != columns) {
            return nullptr;
        }
    }
    std::size_t rows = 1;
    std::size_t nextCheck = kChunkBytes;
    bool blankSeen = false;  // blank lines may only end the table
    std::string scratch;
    while (in.next(line)) {
        if (HoldsNul(line)) {
            Refuse(options, kBinaryDataText);
            return nullptr;
        }
        if (IsCommentOrBlank(line)) {
            blankSeen = blankSeen || *SkipWhite(line.text.c_str()) == '\0';
            continue;
        }
        if (blankSeen) {
            return nullptr;
        }
        if ((rows + 1) * columns > kAsciiMaxValues) {
            Refuse(options, kTableTooLargeText);
            return nullptr;
        }
        if (!ParseRow(line.text, sep, reserve->data() + rows * columns, columns, scratch)) {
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
    reserve->shrinkTo(rows * columns);
    Finish(reserve, options);
    header.Size = static_cast<int>(rows);
    header.ndim = static_cast<int>(columns);
    header.Labels = std::move(names);
    return reserve;
}

BlockPtr ReadWAV(std::FILE* f, HEADER& header, const READEROPTIONS& options) {
    SoundStream stream{f, std::ftell(f)};
    std::array<char, 4> magic{};
    if (stream.base < 0 || std::fread(magic.data(), 1, magic.size(), f) != magic.size()) {
        return nullptr;
    }
    const std::string_view riff(magic.data(), magic.size());
    if (riff != "RIFF" && riff != "RIFX" && riff != "RF64") {
        return nullptr;
    }
    std::fseek(f, stream.base, SEEK_SET);
    SF_VIRTUAL_IO io{SoundLength, SoundSeek, SoundRead, SoundWrite, SoundTell};
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, SoundCloser> sound(
        sf_open_virtual(&io, SFM_READ, &info, &stream));
    if (!sound) {
        Refuse(options, (kWavFaultText + std::string(sf_strerror(nullptr))).c_str());
        return nullptr;
    }
    if (info.channels <= 0 || info.frames <= 0 || info.frames > INT_MAX || info.samplerate <= 0) {
        Refuse(options, (kWavFaultText + std::string("it holds no samples")).c_str());
        return nullptr;
    }
    // Samples as stored: no scaling of integers to -1 ... 1.
    sf_command(sound.get(), SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
    const auto rows = static_cast<std::size_t>(info.frames);
    const auto channels = static_cast<std::size_t>(info.channels);
    BlockPtr block = AllocateSeries(rows * channels, options);
    if (!block) {
        return nullptr;
    }
    // Frames are interleaved by channel, so they arrive in row-major order.
    const std::size_t perChunk = std::max<std::size_t>(1, kChunkBytes / sizeof(double) / channels);
    std::size_t done = 0;
    while (done < rows) {
        if (!GoOn(options, done, rows)) {
            return nullptr;
        }
        const sf_count_t got =
            sf_readf_double(sound.get(), block->data() + done * channels,
                            static_cast<sf_count_t>(std::min(perChunk, rows - done)));
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    const bool unsignedBytes = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8;
    if (unsignedBytes) {
        // libsndfile centres unsigned bytes on 0; the series holds them as stored, 0 ... 255.
        for (double& v : block->values().first(done * channels)) {
            v += 128.0;
        }
    }
    Finish(block, options);
    header.Size = static_cast<int>(rows);
    header.ndim = info.channels;
    header.Labels.clear();
    if (options.AnyWavRate || !unsignedBytes || info.samplerate != kWavRate) {
        header.t_sec = 1.0 / info.samplerate;
    }
    return block;
}

BlockPtr ReadEDF(std::FILE* f, HEADER& header, const READEROPTIONS& options) {
    if (!LooksLikeEdf(f) || fileno(f) < 0) {
        return nullptr;
    }
    std::fflush(f);
    const std::string path = "/proc/self/fd/" + std::to_string(fileno(f));
    const auto hdr = std::make_unique<edf_hdr_struct>();
    if (edfopen_file_readonly(path.c_str(), hdr.get(), EDFLIB_DO_NOT_READ_ANNOTATIONS) != 0) {
        Refuse(options, (kEdfFaultText + EdfReason(hdr->filetype)).c_str());
        return nullptr;
    }
    const int handle = hdr->handle;
    const auto close = [handle](BlockPtr result) {
        edfclose_file(handle);
        return result;
    };
    if (hdr->edfsignals <= 0 || hdr->datarecord_duration <= 0) {
        Refuse(options, (kEdfFaultText + std::string("it holds no signal")).c_str());
        return close(nullptr);
    }
    // The signals of the first signal's rate; their shortest length is the row count.
    const int perRecord = hdr->signalparam[0].smp_in_datarecord;
    std::vector<int> signals;
    long long rows = LLONG_MAX;
    for (int i = 0; i < hdr->edfsignals; ++i) {
        if (hdr->signalparam[i].smp_in_datarecord == perRecord) {
            signals.push_back(i);
            rows = std::min(rows, hdr->signalparam[i].smp_in_file);
        }
    }
    if (rows <= 0 || rows > INT_MAX || perRecord <= 0) {
        Refuse(options, (kEdfFaultText + std::string("it holds no samples")).c_str());
        return close(nullptr);
    }
    const std::size_t columns = signals.size();
    BlockPtr block = AllocateSeries(static_cast<std::size_t>(rows) * columns, options);
    if (!block) {
        return close(nullptr);
    }
    std::vector<double> column(static_cast<std::size_t>(rows));
    std::vector<std::string> labels;
    for (std::size_t j = 0; j < columns; ++j) {
        if (!GoOn(options, j, columns) ||
            edfread_physical_samples(handle, signals[j], static_cast<int>(rows), column.data()) !=
                rows) {
            return close(nullptr);
        }
        for (std::size_t i = 0; i < column.size(); ++i) {
            (*block)[i * columns + j] = column[i];
        }
        std::string_view label = hdr->signalparam[signals[j]].label;
        while (!label.empty() && label.back() == ' ') {
            label.remove_suffix(1);
        }
        labels.emplace_back(label);
    }
    Finish(block, options);
    header.Size = static_cast<int>(rows);
    header.ndim = static_cast<int>(columns);
    header.t_sec = static_cast<double>(hdr->datarecord_duration) /
                   static_cast<double>(EDFLIB_TIME_DIMENSION) / perRecord;
    header.Labels = std::move(labels);
    return close(std::move(block));
}

BlockPtr ReadNLD(std::FILE* f, HEADER& header, SeriesFormat& format, const READEROPTIONS& outer) {
    // The first reader that recognised the file tells why it refused it: a damaged WAV file is
    // no "binary text table".
    READEROPTIONS options = outer;
    bool told = false;
    options.Refusal = [&outer, &told](const std::string& why) {
        if (!std::exchange(told, true) && outer.Refusal) {
            outer.Refusal(why);
        }
    };
    header.t_sec = 1.0;
    header.Labels.clear();
    bool isNld = false;
    BlockPtr block = ReadNldOnly(f, header, isNld, options);
    format = SeriesFormat::Nld;
    if (isNld) {
        return block;
    }
    using Reader = BlockPtr (*)(std::FILE*, HEADER&, const READEROPTIONS&);
    constexpr std::pair<SeriesFormat, Reader> kFallbacks[] = {{SeriesFormat::Wav, ReadWAV},
                                                              {SeriesFormat::Edf, ReadEDF},
                                                              {SeriesFormat::Ascii, ReadASCII}};
    for (const auto& [kind, reader] : kFallbacks) {
        std::rewind(f);
        format = kind;
        block = reader(f, header, options);
        if (block || told) {
            return block;
        }
    }
    return nullptr;
}

BlockPtr LoadNLD(HEADER& header, SeriesFormat& format, const READEROPTIONS& options) {
    header.t_sec = 1.0;
    const FilePtr f = header.FileName == "-" ? StandardInputCopy() : OpenRegular(header.FileName);
    return f ? ReadNLD(f.get(), header, format, options) : nullptr;
}

SeriesRead ReadSeries(HEADER& header, READEROPTIONS options) {
    SeriesRead read;
    if (!FileNameFits(header.FileName)) {
        read.failure = kFileNameTooLongText;
        return read;
    }
    std::string refusal;
    options.Refusal = [&refusal](const std::string& why) { refusal = why; };
    read.series = LoadNLD(header, read.format, options);
    if (!read.series) {
        read.failure = kWrongFormatText;
        if (!refusal.empty()) {
            read.failure += "\n" + refusal;
        }
    }
    return read;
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
