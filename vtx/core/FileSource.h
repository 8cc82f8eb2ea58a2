#pragma once

// A recording as capture source: it delivers the recording's blocks exactly as a capture would,
// reading them one by one as they are due.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BlockSource.h"
#include "Recording.h"

namespace vtx {

class FileSource : public BlockSource {
public:
    enum class Pace {
        // Block k at start + (k + 1) · 0.512 s, looping at the end of the recording (a FIFO or a
        // device, which cannot go back, ends there with captureEnded).
        RealTime,
        // The next block once the previous notice was handled; once through, then captureEnded.
        Fast,
    };

    // Whole blocks of 8-bit samples (a shorter tail is dropped).
    FileSource(std::vector<std::uint8_t> samples, Pace pace, SourceClock& clock = SystemClock());
    FileSource(std::unique_ptr<BlockReader> blocks, Pace pace, SourceClock& clock = SystemClock());
    ~FileSource() override;

    // Opens the recording as a RecordingStream; nothing, with `reason` set, when it is refused.
    static std::unique_ptr<FileSource> open(const std::string& path, Pace pace, std::string& reason,
                                            SourceClock& clock = SystemClock());

    BlockRing& ring() override { return m_ring; }
    void start(BlockSink& sink) override;
    void stop() override;
    void noticeHandled(std::uint64_t sequence) override;

    // Blocks in the recording; 0 for a FIFO or a device.
    std::uint64_t blockCount() const { return m_blocks->blockCount(); }

private:
    void runRealTime(std::stop_token stop, BlockSink& sink);
    void runFast(std::stop_token stop, BlockSink& sink);
    // Fills the ring with the next block (from the first again when `loop`); false at the end.
    bool fillBlock(std::stop_token stop, bool loop, BlockNotice& notice);
    bool waitHandled(std::stop_token stop, std::uint64_t count);

    std::unique_ptr<BlockReader> m_blocks;
    Pace m_pace;
    SourceClock& m_clock;
    BlockRing m_ring;
    std::mutex m_mutex;
    std::condition_variable_any m_handledChanged;
    std::uint64_t m_handled = 0;  // notices handled so far
    std::jthread m_thread;
};

}  // namespace vtx
