/*
 * Plays blocks from a reader, in memory or from a recording, into the ring on a thread of its own
 * and announces each to the sink. Real-time pace follows the clock and loops over the data; the
 * fast pace runs through once, waiting for each notice to be handled. The handled count, guarded
 * by m_mutex, links noticeHandled to that wait.
 */
#include "FileSource.h"

namespace vtx {

namespace {

class SteadySourceClock : public SourceClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    bool sleepUntil(TimePoint t, std::stop_token stop) override {
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        // The predicate is never true, so the wait ends only at the time or on a stop; the second
        // test tells these apart.
        return !never.wait_until(lock, stop, t, [] { return false; }) && !stop.stop_requested();
    }
};

// One block lasts 2048 samples / 4000 per second = 0.512 s.
constexpr std::chrono::microseconds kBlockDuration{512000};

}  // namespace

SourceClock& SystemClock() {
    static SteadySourceClock clock;
    return clock;
}

FileSource::FileSource(std::vector<std::uint8_t> samples, Pace pace, SourceClock& clock)
    : FileSource(std::make_unique<MemoryBlocks>(std::move(samples)), pace, clock) {}

FileSource::FileSource(std::unique_ptr<BlockReader> blocks, Pace pace, SourceClock& clock)
    : m_blocks(std::move(blocks)), m_pace(pace), m_clock(clock) {}

FileSource::~FileSource() { stop(); }

std::unique_ptr<FileSource> FileSource::open(const std::string& path, Pace pace,
                                             std::string& reason, SourceClock& clock) {
    std::unique_ptr<RecordingStream> blocks = RecordingStream::open(path, reason);
    if (!blocks) {
        return nullptr;
    }
    return std::make_unique<FileSource>(std::move(blocks), pace, clock);
}

void FileSource::start(BlockSink& sink) {
    // The old thread must be joined before the count and the reader it uses are reset.
    stop();
    {
        const std::lock_guard lock(m_mutex);
        m_handled = 0;
    }
    m_blocks->rewind();
    m_thread = std::jthread([this, &sink](std::stop_token stop) {
        if (m_pace == Pace::RealTime) {
            runRealTime(stop, sink);
        } else {
            runFast(stop, sink);
        }
    });
}

void FileSource::stop() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        // Waits for a running sink call to return, so stop must not be called from inside one.
        m_thread.join();
    }
}

void FileSource::noticeHandled(std::uint64_t /*sequence*/) {
    {
        const std::lock_guard lock(m_mutex);
        // Only the number of calls counts, so each notice must be acknowledged exactly once.
        ++m_handled;
    }
    m_handledChanged.notify_all();
}

bool FileSource::fillBlock(std::stop_token stop, bool loop, BlockNotice& notice) {
    Block block;
    // Rewinds at most once per block, so a source with no data returns false instead of looping
    // forever.
    if (!m_blocks->next(block, stop) &&
        !(loop && !stop.stop_requested() && m_blocks->rewind() && m_blocks->next(block, stop))) {
        return false;
    }
    notice = m_ring.fill(block);
    return true;
}

void FileSource::runRealTime(std::stop_token stop, BlockSink& sink) {
    // Each time is taken from the start, so rounding in the waits never accumulates.
    const SourceClock::TimePoint start = m_clock.now();
    for (std::uint64_t k = 0; !stop.stop_requested(); ++k) {
        // Block 0 is due after 512 ms and block 1 after 1024 ms, each when its last sample would
        // have been captured.
        if (!m_clock.sleepUntil(start + static_cast<long long>(k + 1) * kBlockDuration, stop)) {
            return;
        }
        BlockNotice notice;
        if (!fillBlock(stop, true, notice)) {
            if (!stop.stop_requested()) {
                sink.captureEnded();
            }
            return;
        }
        sink.blockFilled(notice);
    }
}

bool FileSource::waitHandled(std::stop_token stop, std::uint64_t count) {
    std::unique_lock lock(m_mutex);
    // On a stop this returns the comparison's current value, so it can still be true.
    return m_handledChanged.wait(lock, stop, [&] { return m_handled >= count; });
}

void FileSource::runFast(std::stop_token stop, BlockSink& sink) {
    std::uint64_t delivered = 0;
    BlockNotice notice;
    // Passes at once for the first block; after that only one block is outstanding, so the ring
    // cannot overwrite an unhandled one.
    while (waitHandled(stop, delivered)) {
        if (!fillBlock(stop, false, notice)) {
            if (!stop.stop_requested() && waitHandled(stop, delivered)) {
                sink.captureEnded();
            }
            return;
        }
        sink.blockFilled(notice);
        ++delivered;
    }
}

}  // namespace vtx
