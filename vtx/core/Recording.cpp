/*
 * Turns a regular file, FIFO or device into blocks of B unsigned 8-bit samples, and writes such
 * samples out as WAV. Opening checks what the path names, parses the header or takes the bytes as
 * raw, then reads one block ahead, so a recording too short for a block is refused at once. Later
 * blocks are built sample by sample through one buffer that hides whether the source can seek. The
 * header must come first: it sets the channel count, sample width and data offset that reading and
 * rewinding rely on. Reading a whole recording is a loop over the same streaming reader.
 */
#include "Recording.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <string_view>
#include <thread>

#include "Qrs.h"

namespace vtx {

namespace {

// Assembles a little-endian value from its highest byte down: A0 0F 00 00 gives 0x0FA0 = 4000. The
// caller guarantees four bytes from `at`, as indexing a string_view is unchecked.
std::uint32_t Le32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) {
        // The cast keeps a char of 0x80 or more from being sign-extended over the bytes already
        // gathered.
        v = (v << 8) | static_cast<std::uint8_t>(bytes[at + k]);
    }
    return v;
}

std::uint16_t Le16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

// The parts of the format chunk that decide how samples are decoded. Its byte rate and block
// alignment are not kept; the frame size is computed from `bits` and `channels` instead.
struct WavFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
};

RecordingRead Refused(std::string error) {
    RecordingRead read;
    read.error = std::move(error);
    return read;
}

// Why the format cannot be read, or nothing when it can.
std::optional<std::string> FormatProblem(const WavFormat& f) {
    if (f.formatTag != 1) {
        return "the WAV file holds format " + std::to_string(f.formatTag) + ", not PCM";
    }
    if (f.bits != 8 && f.bits != 16) {
        return "the WAV file holds " + std::to_string(f.bits) + "-bit samples, not 8 or 16";
    }
    // Together with the check of the bits this keeps the frame size above zero, which readHeader
    // divides by.
    if (f.channels == 0) {
        return "the WAV file holds no channel";
    }
    if (f.rate != kSampleRate) {
        return "the WAV file holds " + std::to_string(f.rate) + " samples per second, not " +
               std::to_string(kSampleRate);
    }
    return std::nullopt;
}

// Closes a descriptor at the end of its scope.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int d) : fd(d) {}
    // Not copyable, since two owners would close the same descriptor twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// What kind of source a path names; a refusal for anything the monitor cannot stream.
std::optional<std::string> SourceRefusal(const std::string& path, bool& stream,
                                         std::uint64_t& bytes) {
    // `stream` and `bytes` hold usable values only when no refusal is returned; a failed stat
    // leaves both untouched.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return "the file cannot be opened";
    }
    stream = S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !stream) {
        return "it is not a regular file, a FIFO or a device";
    }
    // A stream has no size beforehand; the 0 later makes its block count 0 and lets it pass the
    // size limit of ReadRecording.
    bytes = stream ? 0 : static_cast<std::uint64_t>(st.st_size);
    return std::nullopt;
}

std::string NoWholeBlock() {
    return "it holds no whole block of " + std::to_string(B) + " samples";
}

constexpr std::size_t kReadBuffer = std::size_t{1} << 16;

}  // namespace

// The source's bytes through one buffer. A FIFO or device is read without blocking: it ends when
// its writer has gone after writing, or after `silence` without data.
struct RecordingStream::Input {
    // The unread bytes are buffer[pos, end), and buffer[0] lies at file offset `bufferAt`; fill,
    // skip and seek must keep the three in step, or tell gives a wrong data offset.
    Descriptor in;
    bool stream = false;
    std::chrono::milliseconds silence{0};
    std::vector<char> buffer = std::vector<char>(kReadBuffer);
    std::size_t pos = 0;
    std::size_t end = 0;
    std::uint64_t bufferAt = 0;  // the file offset of buffer[0]
    // Once set, fill gives nothing more until a seek clears it, which a stream never gets.
    bool ended = false;
    bool delivered = false;  // anything came at all
    std::string error;

    std::uint64_t tell() const { return bufferAt + pos; }

    // More bytes after the unread ones, which move to the front; false at the end.
    bool fill(std::stop_token stop) {
        // Callers must leave room behind the unread bytes: with a full buffer ::read would be
        // asked for 0 bytes and its result of 0 taken for the end.
        if (ended) {
            return false;
        }
        std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(pos),
                  buffer.begin() + static_cast<std::ptrdiff_t>(end), buffer.begin());
        bufferAt += pos;
        end -= pos;
        pos = 0;
        // The silence is measured afresh in each call, so it limits one gap without data, not the
        // length of the recording.
        auto quietSince = std::chrono::steady_clock::now();
        while (!stop.stop_requested()) {
            const ssize_t n = ::read(in.fd, buffer.data() + end, buffer.size() - end);
            if (n > 0) {
                end += static_cast<std::size_t>(n);
                delivered = true;
                return true;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // EAGAIN means a writer is there but has sent nothing yet, so it goes on to the wait
            // below; other failures end the source with an error.
            if (n < 0 && errno != EAGAIN) {
                error = "the file cannot be read";
                break;
            }
            // The end of a file, or of a FIFO whose writer has gone after writing.
            if (!stream || (n == 0 && delivered)) {
                break;
            }
            if (std::chrono::steady_clock::now() - quietSince > silence) {
                // Silence after some data is a plain end and leaves `error` empty; only a source
                // that never delivered gets a reason.
                if (!delivered) {
                    error = "nothing came from it for " + std::to_string(silence.count()) + " ms";
                }
                break;
            }
            // Waits at most 20 ms at a time, so that a requested stop and the silence limit are
            // noticed soon.
            pollfd p{in.fd, POLLIN, 0};
            ::poll(&p, 1, 20);
            // Without a writer poll need not wait for data, so the sleep keeps this loop from
            // spinning.
            if (n == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));  // no writer yet
            }
        }
        ended = true;
        return false;
    }

    // At least `n` bytes in the buffer, unless the source ends first.
    void buffered(std::size_t n) {
        // Consumes nothing, which lets readHeader look at the first four bytes and still hand them
        // out as samples. `n` must not exceed the buffer size.
        while (end - pos < n) {
            if (!fill({})) {
                return;
            }
        }
    }

    // The next `n` bytes into `out`; false when the source ends first.
    bool read(char* out, std::size_t n, std::stop_token stop) {
        // Copies piecewise, so `n` may exceed what is buffered. On false, the bytes already copied
        // are consumed.
        while (n > 0) {
            if (pos == end && !fill(stop)) {
                return false;
            }
            const std::size_t take = std::min(n, end - pos);
            std::copy_n(buffer.data() + pos, take, out);
            pos += take;
            out += take;
            n -= take;
        }
        return true;
    }

    // Passes over `n` bytes; false when the source ends first.
    bool skip(std::uint64_t n, std::stop_token stop) {
        const std::uint64_t buffered = end - pos;
        if (n <= buffered) {
            pos += static_cast<std::size_t>(n);
            return true;
        }
        // Seeking past the end of a regular file succeeds too; the end then shows at the next
        // read.
        if (!stream) {
            return seek(tell() + n);
        }
        // A stream cannot seek, so the bytes are read and dropped, one buffer filling after
        // another.
        n -= buffered;
        pos = end;
        while (n > 0) {
            if (!fill(stop)) {
                return false;
            }
            // The buffer was empty before the fill, so the new bytes start at 0 and `end` is their
            // count.
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, end));
            pos = take;
            n -= take;
        }
        return true;
    }

    // A regular file from `offset` on.
    bool seek(std::uint64_t offset) {
        if (::lseek(in.fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
            return false;
        }
        // The buffered bytes belong to the old position and are dropped, and `ended` is cleared so
        // that a recording read to its end can be read again.
        bufferAt = offset;
        pos = end = 0;
        ended = false;
        return true;
    }
};

RecordingStream::RecordingStream() : m_in(std::make_unique<Input>()) {}

// Defined here, where Input is complete, as the unique_ptr needs that to delete it.
RecordingStream::~RecordingStream() = default;

std::unique_ptr<RecordingStream> RecordingStream::open(const std::string& path, std::string& error,
                                                       std::chrono::milliseconds silence) {
    bool stream = false;
    std::uint64_t fileBytes = 0;
    if (const std::optional<std::string> why = SourceRefusal(path, stream, fileBytes)) {
        error = *why;
        return nullptr;
    }
    std::unique_ptr<RecordingStream> r(new RecordingStream());
    Input& in = *r->m_in;
    // O_NONBLOCK lets a FIFO open at once even without a writer; a blocking open would wait for
    // one, beyond the reach of the silence limit.
    in.in.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (stream ? O_NONBLOCK : 0));
    if (in.in.fd < 0) {
        error = "the file cannot be opened";
        return nullptr;
    }
    in.stream = stream;
    in.silence = silence;
    if (const std::optional<std::string> why = r->readHeader(fileBytes)) {
        // A read failure or silence is the real cause when there is one; the header's complaint
        // would only be its consequence.
        error = in.error.empty() ? *why : in.error;
        return nullptr;
    }
    Block first;
    if (!r->next(first, {})) {
        error = in.error.empty() ? NoWholeBlock() : in.error;
        return nullptr;
    }
    // Kept only after the read-ahead, because next hands out m_first before it reads the source.
    r->m_first = first;
    return r;
}

// Raw bytes, or the WAV header up to the first byte of the data.
std::optional<std::string> RecordingStream::readHeader(std::uint64_t fileBytes) {
    Input& in = *m_in;
    // A source shorter than four bytes simply fails the comparison, counts as raw and is refused
    // later for holding no whole block.
    in.buffered(4);
    if (!std::string_view(in.buffer.data() + in.pos, in.end - in.pos).starts_with("RIFF")) {
        // Raw bytes from the first one on, which the buffer still holds.
        m_dataBytes = m_dataLeft = std::numeric_limits<std::uint64_t>::max();
        // Rounds down: 5000 raw bytes give 2 blocks. A stream gives 0.
        m_blocks = fileBytes / B;
        return std::nullopt;
    }
    char riff[12];
    if (!in.read(riff, 12, {}) || std::string_view(riff + 8, 4) != "WAVE") {
        return "the RIFF file is not a WAV file";
    }
    std::optional<WavFormat> format;
    char chunk[8];
    // Walks the chunks, each an 8-byte head of name and size followed by its body, until the data
    // or the end of the source.
    while (in.read(chunk, 8, {})) {
        const std::string_view head(chunk, 8);
        const std::uint32_t size = Le32(head, 4);
        if (head.substr(0, 4) == "fmt ") {
            char body[40] = {};
            // Up to 40 bytes are kept, enough for the extensible format; the first 16 are
            // required. A size of 18 reads 16 and then 2.
            const std::size_t want = std::min<std::size_t>(size, sizeof body);
            if (size < 16 || !in.read(body, std::min<std::size_t>(want, 16), {})) {
                return "the WAV format chunk is too short";
            }
            const bool rest = want <= 16 || in.read(body + 16, want - 16, {});
            const std::string_view f(body, sizeof body);
            format = WavFormat{Le16(f, 0), Le16(f, 2), Le32(f, 4), Le16(f, 14)};
            // The extensible format names its sample format in the first word of a GUID.
            constexpr std::uint16_t kExtensible = 0xFFFE;
            if (format->formatTag == kExtensible && size >= 40 && rest) {
                format->formatTag = Le16(f, 24);
            }
            // The source ended inside the chunk, so no data can follow.
            if (!rest) {
                break;
            }
            // Passes over what did not fit in `body`, and the pad byte that follows a chunk of odd
            // size.
            in.skip(size - want + (size & 1), {});
        } else if (head.substr(0, 4) == "data") {
            if (!format) {
                return "the WAV data come before their format";
            }
            if (const auto problem = FormatProblem(*format)) {
                return *problem;
            }
            m_channels = format->channels;
            m_bits = format->bits;
            // The parser stands just behind the data chunk's head, so this is the offset of the
            // first sample, to which rewind returns.
            m_dataStart = in.tell();
            m_dataBytes = m_dataLeft = size;
            const std::uint64_t available = fileBytes > m_dataStart ? fileBytes - m_dataStart : 0;
            const std::uint64_t frame = std::uint64_t{m_bits} / 8 * m_channels;
            // A size beyond the file is cut to what is there. With 16-bit stereo a frame is 4
            // bytes, so 1,000,000 bytes are 250,000 frames and 122 whole blocks.
            m_blocks = std::min<std::uint64_t>(size, available) / frame / B;
            return std::nullopt;
        } else {
            // Widened to 64 bits first, so that adding the pad byte to the largest odd size cannot
            // wrap to 0.
            in.skip(std::uint64_t{size} + (size & 1), {});
        }
    }
    return format ? "the WAV file has no data chunk" : "the WAV file has no format chunk";
}

bool RecordingStream::nextSample(std::uint8_t& sample, std::stop_token stop) {
    const std::size_t bytesPerSample = m_bits / 8;
    const std::uint64_t frame = std::uint64_t{bytesPerSample} * m_channels;
    // A last frame that is cut short is not delivered.
    if (m_dataLeft < frame) {
        return false;
    }
    char bytes[2];
    // Reads the first channel's sample and passes over those of the other channels in the frame.
    if (!m_in->read(bytes, bytesPerSample, stop) || !m_in->skip(frame - bytesPerSample, stop)) {
        return false;
    }
    // The maximum stands for raw bytes without a known size; it is never counted down, so only the
    // source itself ends them.
    if (m_dataLeft != std::numeric_limits<std::uint64_t>::max()) {
        m_dataLeft -= frame;
    }
    if (m_bits == 8) {
        sample = static_cast<std::uint8_t>(bytes[0]);
    } else {
        const auto v = static_cast<std::int16_t>(Le16(std::string_view(bytes, 2), 0));
        // Moves the signed range up and keeps the high byte: −32768 gives 0, 0 gives 128 and 32767
        // gives 255. The sum is an int, so it cannot overflow.
        sample = static_cast<std::uint8_t>((v + 32768) >> 8);
    }
    return true;
}

bool RecordingStream::next(std::span<std::uint8_t, B> block, std::stop_token stop) {
    if (m_first) {
        std::copy(m_first->begin(), m_first->end(), block.begin());
        m_first.reset();
        return true;
    }
    for (std::uint8_t& sample : block) {
        if (!nextSample(sample, stop)) {
            // The samples before the end are already in `block`, so its contents must not be used
            // after false.
            return false;
        }
    }
    return true;
}

bool RecordingStream::rewind() {
    if (m_in->stream || !m_in->seek(m_dataStart)) {
        return false;
    }
    m_dataLeft = m_dataBytes;
    // The seek makes the first block readable from the file again; if the held copy stayed, a
    // rewind right after opening would deliver that block twice.
    m_first.reset();
    return true;
}

std::size_t RecordingStream::heldBytes() const { return m_in->buffer.capacity(); }

const std::string& RecordingStream::error() const { return m_in->error; }

MemoryBlocks::MemoryBlocks(std::vector<std::uint8_t> samples) : m_samples(std::move(samples)) {
    // Cuts to whole blocks: 5000 samples become 4096. Thus next never meets a partial block.
    m_samples.resize(m_samples.size() / B * B);
}

bool MemoryBlocks::next(std::span<std::uint8_t, B> block, std::stop_token /*stop*/) {
    if (m_next + B > m_samples.size()) {
        return false;
    }
    std::copy_n(m_samples.begin() + static_cast<std::ptrdiff_t>(m_next), B, block.begin());
    m_next += B;
    return true;
}

bool MemoryBlocks::rewind() {
    m_next = 0;
    return true;
}

RecordingRead ReadRecording(const std::string& path, std::chrono::milliseconds silence) {
    bool stream = false;
    std::uint64_t fileBytes = 0;
    // Only the size is judged here; a path refused for another reason goes on to open, which
    // reports that reason.
    if (!SourceRefusal(path, stream, fileBytes) && fileBytes > kMaxRecordingBytes) {
        return Refused("it is larger than the " + std::to_string(kMaxRecordingBytes >> 20) +
                       " MiB a recording may hold");
    }
    std::string error;
    const std::unique_ptr<RecordingStream> reader = RecordingStream::open(path, error, silence);
    if (!reader) {
        return Refused(error);
    }
    RecordingRead read;
    Block block;
    // The limit is a multiple of B, 32768 blocks, so a long stream stops exactly at it.
    while (read.samples.size() < kMaxRecordingBytes && reader->next(block, {})) {
        read.samples.insert(read.samples.end(), block.begin(), block.end());
    }
    return read;
}

namespace {

// Appends the low `bytes` bytes of `v`, lowest first: 4000 in four bytes becomes A0 0F 00 00.
void PutLe(std::string& out, std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) {
        out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    }
}

}  // namespace

bool WriteWav8(const std::string& path, const std::vector<std::uint8_t>& samples) {
    const auto dataSize = static_cast<std::uint32_t>(samples.size());
    std::string header = "RIFF";
    // Counts all that follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of the data
    // head, the samples and their pad byte. Five samples give 36 + 5 + 1 = 42, while the data
    // chunk's own size stays 5.
    PutLe(header, 36 + dataSize + (dataSize & 1), 4);
    header += "WAVEfmt ";
    PutLe(header, 16, 4);
    PutLe(header, 1, 2);            // PCM
    PutLe(header, 1, 2);            // mono
    PutLe(header, kSampleRate, 4);  // samples per second
    PutLe(header, kSampleRate, 4);  // bytes per second
    PutLe(header, 1, 2);            // bytes per frame
    PutLe(header, 8, 2);            // bits per sample
    header += "data";
    PutLe(header, dataSize, 4);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size()));
    if (dataSize & 1) {
        out.put('\0');
    }
    // Closing flushes what is still buffered, so the check must come after it. A failed open or
    // write leaves the stream failed, so this one test covers them all.
    out.close();
    return !out.fail();
}

}  // namespace vtx
