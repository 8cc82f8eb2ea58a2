#pragma once

// The capture ring: one buffer of ten blocks filled in turn by a capture thread and read by the
// user-interface thread after each block's notice.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>

#include "Qrs.h"

namespace vtx {

// Blocks in the ring.
inline constexpr int kRingBlocks = 10;

// Where a filled block lies and which block it was: the slot 0 … 9 and the running sequence
// number (0 for the first block ever filled).
struct BlockNotice {
    int slot = 0;
    std::uint64_t sequence = 0;
};

class BlockRing {
public:
    // Copies a whole block into the next slot (0, 1, …, 9, 0, …) and returns its notice.
    BlockNotice fill(std::span<const std::uint8_t, B> block);

    // CopyBlock of the announced block into Samples, under the same lock as fill, so a block is
    // never read half-written. False (and counted) when the slot was refilled since the notice.
    bool copyBlock(const BlockNotice& notice, int Polarity, Block& Samples);

    // Blocks refilled before they were copied.
    std::uint64_t skipped() const { return m_skipped.load(); }
    // Address of a slot in the one buffer (the buffer is 10 · 2048 contiguous bytes).
    const std::uint8_t* slotAddress(int slot) const { return m_buffer.data() + slot * B; }

private:
    std::mutex m_mutex;
    std::array<std::uint8_t, kRingBlocks * B> m_buffer{};
    std::array<std::uint64_t, kRingBlocks> m_slotSequence{};
    std::uint64_t m_next = 0;
    std::atomic<std::uint64_t> m_skipped{0};
};

}  // namespace vtx
