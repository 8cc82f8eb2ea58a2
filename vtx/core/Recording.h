#pragma once

// Recordings of a heart signal: PCM WAV files (8 or 16 bits, any channel count, exactly 4000
// samples per second) or raw unsigned bytes, read as 8-bit unsigned mono samples.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "Qrs.h"

namespace vtx {

// Samples per second of every signal the monitor reads.
inline constexpr int kSampleRate = 4000;

struct RecordingRead {
    std::vector<std::uint8_t> samples;  // whole blocks only; a shorter tail is dropped
    std::string error;                  // why the file was refused; empty when it was read
    bool ok() const { return error.empty(); }
};

// The most ReadRecording reads (about four and a half hours of 8-bit samples); a larger file is
// refused before it is read, and a FIFO or device is read no further. The monitor itself streams
// its recording through a RecordingStream, whatever its size.
inline constexpr std::size_t kMaxRecordingBytes = std::size_t{64} << 20;

// The blocks of a recording, one after the other.
class BlockReader {
public:
    virtual ~BlockReader() = default;
    // The next whole block; false at the end (a shorter tail is dropped), after a stream stayed
    // silent too long, or once `stop` is requested.
    virtual bool next(std::span<std::uint8_t, B> block, std::stop_token stop) = 0;
    // Back to the first block; false when the source cannot go back (a FIFO or a device).
    virtual bool rewind() = 0;
    // Blocks in the recording; 0 when they are not known before its end (a FIFO or a device).
    virtual std::uint64_t blockCount() const = 0;
};

// Whole blocks of samples held in memory (a shorter tail is dropped).
class MemoryBlocks : public BlockReader {
public:
    explicit MemoryBlocks(std::vector<std::uint8_t> samples);
    bool next(std::span<std::uint8_t, B> block, std::stop_token stop) override;
    bool rewind() override;
    std::uint64_t blockCount() const override { return m_samples.size() / B; }

private:
    std::vector<std::uint8_t> m_samples;
    std::size_t m_next = 0;  // the first sample of the next block
};

// A recording read from its file, FIFO or device block by block, in the formats ReadRecording
// reads: whatever the size of the file, the reader holds one read buffer (heldBytes) and one
// block. A FIFO or device that delivers nothing for `silence` ends the recording (a FIFO that
// never delivers is refused when it is opened).
class RecordingStream : public BlockReader {
public:
    // Opens the recording and reads its header and first block; nothing, with `error` set, when
    // it is refused (as ReadRecording refuses it, except for its size).
    static std::unique_ptr<RecordingStream> open(
        const std::string& path, std::string& error,
        std::chrono::milliseconds silence = std::chrono::seconds(5));
    ~RecordingStream() override;

    bool next(std::span<std::uint8_t, B> block, std::stop_token stop) override;
    bool rewind() override;
    std::uint64_t blockCount() const override { return m_blocks; }
    // The memory the reader holds for the file's data.
    std::size_t heldBytes() const;
    // Why the last read ended early (a read failure); empty at a plain end.
    const std::string& error() const;

private:
    struct Input;  // the descriptor and its read buffer

    RecordingStream();
    std::optional<std::string> readHeader(std::uint64_t fileBytes);
    bool nextSample(std::uint8_t& sample, std::stop_token stop);

    std::unique_ptr<Input> m_in;
    std::uint16_t m_channels = 1;
    std::uint16_t m_bits = 8;
    std::uint64_t m_dataStart = 0;  // where the samples begin in the file
    std::uint64_t m_dataBytes = 0;  // the data's size as the header gives it (raw: unbounded)
    std::uint64_t m_dataLeft = 0;   // of it, not read yet
    std::uint64_t m_blocks = 0;
    std::optional<Block> m_first;  // the first block, read by open and not delivered yet
};

// Reads a recording. A file starting with "RIFF" must be a PCM WAV file (plain or extensible) at
// 4000 samples per second; 8-bit samples are taken as they are, 16-bit ones v as
// (v + 32768) >> 8, and only the first channel is kept. A data size past the end of the file is
// cut to the file. Any other file is raw unsigned bytes. Besides regular files a FIFO or a
// device is read, in blocks, until its end, kMaxRecordingBytes or `silence` without data (a FIFO
// that never delivers is refused then); anything else (a folder) is refused.
RecordingRead ReadRecording(const std::string& path,
                            std::chrono::milliseconds silence = std::chrono::seconds(5));

// Writes 8-bit unsigned mono samples as a PCM WAV file at 4000 samples per second. False when
// the file could not be written completely.
bool WriteWav8(const std::string& path, const std::vector<std::uint8_t>& samples);

}  // namespace vtx
