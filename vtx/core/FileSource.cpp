/*
 * Plays a recording to a sink, block by block, from a worker thread. start launches the worker,
 * which copies each block into the ring and announces it. At real-time pace it waits on the clock;
 * at fast pace it waits until noticeHandled has raised the shared m_handled count. stop requests
 * the end and joins the thread, and both waits are given its stop token.
 */
#include "FileSource.h"

#include "Recording.h"

namespace vtx {

namespace {

class SteadySourceClock : public SourceClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    bool sleepUntil(TimePoint t, std::stop_token stop) override {
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        // The predicate is constantly false, so a timeout and a stop both make wait_until return
        // false; the token tells them apart.
        return !never.wait_until(lock, stop, t, [] { return false; }) && !stop.stop_requested();
    }
};

constexpr std::chrono::microseconds kBlockDuration{512000};

}  // namespace

SourceClock& SystemClock() {
    static SteadySourceClock clock;
    return clock;
}

FileSource::FileSource(std::vector<std::uint8_t> samples, Pace pace, SourceClock& clock)
    : m_samples(std::move(samples)), m_pace(pace), m_clock(clock) {
    m_samples.resize(m_samples.size() / B * B);
}

FileSource::~FileSource() { stop(); }

std::unique_ptr<FileSource> FileSource::open(const std::string& path, Pace pace,
                                             std::string& reason, SourceClock& clock) {
    RecordingRead read = ReadRecording(path);
    if (!read.ok()) {
        reason = read.error;
        return nullptr;
    }
    return std::make_unique<FileSource>(std::move(read.samples), pace, clock);
}

void FileSource::start(BlockSink& sink) {
    stop();
    {
        const std::lock_guard lock(m_mutex);
        m_handled = 0;
    }
    if (blockCount() == 0) {
        return;
    }
    // The worker keeps a reference to the sink, so the sink must live until stop has returned.
    m_thread = std::jthread([this, &sink](std::stop_token stop) {
        if (m_pace == Pace::RealTime) {
            runRealTime(stop, sink);
        } else {
            runFast(stop, sink);
        }
    });
}

// Must not run on the worker, so not from within a sink callback there: a thread cannot join
// itself.
void FileSource::stop() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

// Notices are counted, not matched by sequence, so each must be reported exactly once.
void FileSource::noticeHandled(std::uint64_t /*sequence*/) {
    {
        const std::lock_guard lock(m_mutex);
        ++m_handled;
    }
    m_handledChanged.notify_all();
}

BlockNotice FileSource::fillBlock(std::uint64_t k) {
    // The modulo loops the recording: with 3 blocks, k = 4 gives block 1, starting at sample 2048.
    const std::size_t first = static_cast<std::size_t>(k % blockCount()) * B;
    return m_ring.fill(std::span<const std::uint8_t, B>(m_samples.data() + first, B));
}

void FileSource::runRealTime(std::stop_token stop, BlockSink& sink) {
    // Each time is taken from the start, so rounding in the waits never accumulates.
    const SourceClock::TimePoint start = m_clock.now();
    for (std::uint64_t k = 0; !stop.stop_requested(); ++k) {
        if (!m_clock.sleepUntil(start + static_cast<long long>(k + 1) * kBlockDuration, stop)) {
            return;
        }
        sink.blockFilled(fillBlock(k));
    }
}

bool FileSource::waitHandled(std::stop_token stop, std::uint64_t count) {
    std::unique_lock lock(m_mutex);
    return m_handledChanged.wait(lock, stop, [&] { return m_handled >= count; });
}

void FileSource::runFast(std::stop_token stop, BlockSink& sink) {
    const auto blocks = static_cast<std::uint64_t>(blockCount());
    for (std::uint64_t k = 0; k < blocks; ++k) {
        if (!waitHandled(stop, k)) {
            return;
        }
        sink.blockFilled(fillBlock(k));
    }
    // The last block must be handled too before the end is announced.
    if (waitHandled(stop, blocks)) {
        sink.captureEnded();
    }
}

}  // namespace vtx
