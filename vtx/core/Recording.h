#pragma once

// Recordings of a heart signal: PCM WAV files (8 or 16 bits, any channel count, exactly 4000
// samples per second) or raw unsigned bytes, read as 8-bit unsigned mono samples.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vtx {

// Samples per second of every signal the monitor reads.
inline constexpr int kSampleRate = 4000;

struct RecordingRead {
    std::vector<std::uint8_t> samples;  // whole blocks only; a shorter tail is dropped
    std::string error;                  // why the file was refused; empty when it was read
    bool ok() const { return error.empty(); }
};

// The most a recording may hold (about four and a half hours of 8-bit samples); a larger file is
// refused before it is read, and a FIFO or device is read no further.
inline constexpr std::size_t kMaxRecordingBytes = std::size_t{64} << 20;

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
