#pragma once

// Shared pieces of the heartbeat-monitor tests: a host that records what the monitor asks, and
// blocks with QRS-like dips at chosen positions.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BlockRing.h"
#include "Monitor.h"
#include "Qrs.h"

namespace vtx::test {

class RecordingHost : public MonitorHost {
public:
    void beep(int frequencyHz, int durationMs) override {
        beeps.emplace_back(frequencyHz, durationMs);
    }
    std::optional<std::string> askFilePrefix(const std::string& shown) override {
        askedWith = shown;
        return prefixAnswer;
    }
    void reportError(const std::string& text) override { errors.push_back(text); }
    double seconds() override { return now; }

    std::vector<std::pair<int, int>> beeps;
    std::vector<std::string> errors;
    std::optional<std::string> prefixAnswer;
    std::string askedWith;
    double now = 100.0;
};

// A block at level 128 with a one-sample dip to 20 at each position: each dip is a mark.
inline Block BlockWithDips(const std::vector<int>& positions) {
    Block block;
    block.fill(128);
    for (const int p : positions) {
        block[p] = 20;
    }
    return block;
}

// Fills the block into the ring and hands its notice to the monitor.
inline bool Feed(Monitor& monitor, BlockRing& ring, const Block& block) {
    return monitor.blockNotice(ring, ring.fill(block));
}

}  // namespace vtx::test
