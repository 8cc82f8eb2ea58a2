#pragma once

// A capture source: it fills the blocks of its ring on a thread of its own and announces each
// one to a sink. The sink's calls come on that thread; a window sink forwards them to the
// user-interface thread.

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>

#include "BlockRing.h"

namespace vtx {

class BlockSink {
public:
    virtual ~BlockSink() = default;
    // A block was filled.
    virtual void blockFilled(BlockNotice notice) = 0;
    // Capture stopped for good (the device was lost); `reason` says why.
    virtual void captureFailed(const std::string& reason) = 0;
    // A source that runs once through its data delivered its last block and saw it handled.
    virtual void captureEnded() = 0;
};

class BlockSource {
public:
    virtual ~BlockSource() = default;
    virtual BlockRing& ring() = 0;
    // Starts delivering blocks to the sink, which must outlive the capture.
    virtual void start(BlockSink& sink) = 0;
    // Stops the capture; no sink call follows its return.
    virtual void stop() = 0;
    // Tells the source that the user-interface thread has handled the notice of `sequence`.
    virtual void noticeHandled(std::uint64_t /*sequence*/) {}
};

// Time as a source paces its blocks; tests put in a clock of their own.
class SourceClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~SourceClock() = default;
    virtual TimePoint now() = 0;
    // Waits until `t`; false when a stop was requested first.
    virtual bool sleepUntil(TimePoint t, std::stop_token stop) = 0;
};

// The steady clock of the system.
SourceClock& SystemClock();

}  // namespace vtx
