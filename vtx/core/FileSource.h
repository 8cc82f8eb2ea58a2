#pragma once

// A recording as capture source: it delivers the recording's blocks exactly as a capture would.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BlockSource.h"

namespace vtx {

class FileSource : public BlockSource {
public:
    enum class Pace {
        // Block k at start + (k + 1) · 0.512 s, looping at the end of the recording.
        RealTime,
        // The next block once the previous notice was handled; once through, then captureEnded.
        Fast,
    };

    // Whole blocks of 8-bit samples (a shorter tail is dropped).
    FileSource(std::vector<std::uint8_t> samples, Pace pace, SourceClock& clock = SystemClock());
    ~FileSource() override;

    // Reads the recording (see ReadRecording); nothing, with `reason` set, when it is refused.
    static std::unique_ptr<FileSource> open(const std::string& path, Pace pace, std::string& reason,
                                            SourceClock& clock = SystemClock());

    BlockRing& ring() override { return m_ring; }
    void start(BlockSink& sink) override;
    void stop() override;
    void noticeHandled(std::uint64_t sequence) override;

    int blockCount() const { return static_cast<int>(m_samples.size() / B); }

private:
    void runRealTime(std::stop_token stop, BlockSink& sink);
    void runFast(std::stop_token stop, BlockSink& sink);
    BlockNotice fillBlock(std::uint64_t k);
    bool waitHandled(std::stop_token stop, std::uint64_t count);

    std::vector<std::uint8_t> m_samples;
    Pace m_pace;
    SourceClock& m_clock;
    BlockRing m_ring;
    std::mutex m_mutex;
    std::condition_variable_any m_handledChanged;
    std::uint64_t m_handled = 0;  // notices handled so far
    std::jthread m_thread;
};

}  // namespace vtx
