#include "Recording.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <thread>

#include "Qrs.h"

namespace vtx {

namespace {

std::uint32_t Le32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) {
        v = (v << 8) | static_cast<std::uint8_t>(bytes[at + k]);
    }
    return v;
}

std::uint16_t Le16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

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
    if (f.channels == 0) {
        return "the WAV file holds no channel";
    }
    if (f.rate != kSampleRate) {
        return "the WAV file holds " + std::to_string(f.rate) + " samples per second, not " +
               std::to_string(kSampleRate);
    }
    return std::nullopt;
}

// The first channel of the frames of `data` as unsigned bytes.
std::vector<std::uint8_t> FirstChannel(std::string_view data, const WavFormat& f) {
    const std::size_t bytesPerSample = f.bits / 8;
    const std::size_t frame = bytesPerSample * f.channels;
    std::vector<std::uint8_t> samples(data.size() / frame);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t at = i * frame;
        if (f.bits == 8) {
            samples[i] = static_cast<std::uint8_t>(data[at]);
        } else {
            const auto v = static_cast<std::int16_t>(Le16(data, at));
            samples[i] = static_cast<std::uint8_t>((v + 32768) >> 8);
        }
    }
    return samples;
}

RecordingRead ReadWav(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(8, 4) != "WAVE") {
        return Refused("the RIFF file is not a WAV file");
    }
    std::optional<WavFormat> format;
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const std::string_view id = bytes.substr(pos, 4);
        const std::size_t size = Le32(bytes, pos + 4);
        const std::size_t body = pos + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > bytes.size()) {
                return Refused("the WAV format chunk is too short");
            }
            format = WavFormat{Le16(bytes, body), Le16(bytes, body + 2), Le32(bytes, body + 4),
                               Le16(bytes, body + 14)};
            // The extensible format names its sample format in the first word of a GUID.
            constexpr std::uint16_t kExtensible = 0xFFFE;
            if (format->formatTag == kExtensible && size >= 40 && body + 26 <= bytes.size()) {
                format->formatTag = Le16(bytes, body + 24);
            }
        } else if (id == "data") {
            if (!format) {
                return Refused("the WAV data come before their format");
            }
            if (const auto problem = FormatProblem(*format)) {
                return Refused(*problem);
            }
            const std::size_t available = bytes.size() - body;
            RecordingRead read;
            read.samples = FirstChannel(bytes.substr(body, std::min(size, available)), *format);
            return read;
        }
        pos = body + size + (size & 1);
    }
    return Refused(format ? "the WAV file has no data chunk" : "the WAV file has no format chunk");
}

}  // namespace

namespace {

// Closes a descriptor at the end of its scope.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// What kind of source a path names; a refusal for anything the monitor cannot stream.
std::optional<std::string> SourceRefusal(const std::string& path, bool& stream) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return "the file cannot be opened";
    }
    stream = S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !stream) {
        return "it is not a regular file, a FIFO or a device";
    }
    if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > kMaxRecordingBytes) {
        return "it is larger than the " + std::to_string(kMaxRecordingBytes >> 20) +
               " MiB a recording may hold";
    }
    return std::nullopt;
}

// Reads the source block by block up to kMaxRecordingBytes. A FIFO or device that delivers
// nothing for `silence` ends the read: with what it gave, or refused when it gave nothing.
std::optional<std::string> ReadSource(const std::string& path, bool stream,
                                      std::chrono::milliseconds silence, std::string& refusal) {
    const Descriptor in{::open(path.c_str(), O_RDONLY | O_CLOEXEC | (stream ? O_NONBLOCK : 0))};
    if (in.fd < 0) {
        refusal = "the file cannot be opened";
        return std::nullopt;
    }
    std::string bytes;
    std::vector<char> chunk(std::size_t{1} << 16);
    auto quietSince = std::chrono::steady_clock::now();
    while (bytes.size() < kMaxRecordingBytes) {
        const std::size_t want = std::min(chunk.size(), kMaxRecordingBytes - bytes.size());
        const ssize_t n = ::read(in.fd, chunk.data(), want);
        if (n > 0) {
            bytes.append(chunk.data(), static_cast<std::size_t>(n));
            quietSince = std::chrono::steady_clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            refusal = "the file cannot be read";
            return std::nullopt;
        }
        // The end of a file, or of a FIFO whose writer has gone after writing.
        if (!stream || (n == 0 && !bytes.empty())) {
            break;
        }
        if (std::chrono::steady_clock::now() - quietSince > silence) {
            if (bytes.empty()) {
                refusal = "nothing came from it for " + std::to_string(silence.count()) + " ms";
                return std::nullopt;
            }
            break;
        }
        pollfd p{in.fd, POLLIN, 0};
        ::poll(&p, 1, 20);
        if (n == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // no writer yet
        }
    }
    return bytes;
}

}  // namespace

RecordingRead ReadRecording(const std::string& path, std::chrono::milliseconds silence) {
    bool stream = false;
    if (const std::optional<std::string> why = SourceRefusal(path, stream)) {
        return Refused(*why);
    }
    std::string refusal;
    const std::optional<std::string> source = ReadSource(path, stream, silence, refusal);
    if (!source) {
        return Refused(refusal);
    }
    const std::string& bytes = *source;
    RecordingRead read =
        std::string_view(bytes).starts_with("RIFF")
            ? ReadWav(bytes)
            : RecordingRead{std::vector<std::uint8_t>(bytes.begin(), bytes.end()), {}};
    if (!read.ok()) {
        return read;
    }
    read.samples.resize(read.samples.size() / B * B);
    if (read.samples.empty()) {
        return Refused("it holds no whole block of " + std::to_string(B) + " samples");
    }
    return read;
}

namespace {

void PutLe(std::string& out, std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) {
        out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    }
}

}  // namespace

bool WriteWav8(const std::string& path, const std::vector<std::uint8_t>& samples) {
    const auto dataSize = static_cast<std::uint32_t>(samples.size());
    std::string header = "RIFF";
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
    out.close();
    return !out.fail();
}

}  // namespace vtx
