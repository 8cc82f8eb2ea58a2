/*
 * Stamps each slot with its block's running number, so that copyBlock() can tell whether the
 * announced block is still there.
 */
#include "BlockRing.h"

#include <algorithm>

namespace vtx {

BlockNotice BlockRing::fill(std::span<const std::uint8_t, B> block) {
    const std::lock_guard lock(m_mutex);
    const BlockNotice notice{static_cast<int>(m_next % kRingBlocks), m_next};
    std::copy(block.begin(), block.end(), m_buffer.begin() + notice.slot * B);
    m_slotSequence[notice.slot] = notice.sequence;
    ++m_next;
    return notice;
}

bool BlockRing::copyBlock(const BlockNotice& notice, int Polarity, Block& Samples) {
    const std::lock_guard lock(m_mutex);
    // Block 13 overwrites block 3 in slot 3, so a late notice for block 3 finds stamp 13 and is
    // refused.
    if (notice.slot < 0 || notice.slot >= kRingBlocks || notice.sequence >= m_next ||
        m_slotSequence[notice.slot] != notice.sequence) {
        ++m_skipped;
        return false;
    }
    CopyBlock(std::span<const std::uint8_t, B>(m_buffer.data() + notice.slot * B, B), Polarity,
              Samples);
    return true;
}

}  // namespace vtx
