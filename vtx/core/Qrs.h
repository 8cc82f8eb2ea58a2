#pragma once

// QRS marking and the RR history: the per-block steps CopyBlock, DetectQrs, SuppressMarks (with
// RunLength) and CollectRR, and the statistics shown beside the history.

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace vtx {

// Samples per capture block (0.512 s at 4000 samples per second).
inline constexpr int B = 2048;
// Bounds the delay of the RR delay plot and sizes the spare part of the history.
inline constexpr int Capacity = 10;
// Entries of the RR history: 3·B for the statistics plus 3·Capacity spare ones, so the delay
// triples (r_i, r_(i+d), r_(i+2d)) can be read for every i < 3·B.
inline constexpr int kHistoryLength = 3 * B + 3 * Capacity;
// Entries the statistics, the STAT panel and the delay plot look at.
inline constexpr int kStatLength = 3 * B;
// Neighbourhood half-width of the local-minimum test.
inline constexpr int Half = 3;
// Mid level of the unsigned samples; the "no mark" value of Marks.
inline constexpr std::uint8_t kLevel = 128;

using Block = std::array<std::uint8_t, B>;

// The circular RR history (distances between consecutive marks, in samples) and its write
// position. `Wrapped` tells whether every entry has been written since the last clear.
struct RRHISTORY {
    std::array<std::int16_t, kHistoryLength> RRHistory{};
    int RRCount = 0;
    bool Wrapped = false;

    // Entries written since the start or the last Clear All.
    int written() const { return Wrapped ? kHistoryLength : RRCount; }
    // "Clear All": every entry 0, write position 0.
    void clear();
};

// Truncated block mean and standard deviation, as bytes.
struct BLOCKMOMENTS {
    std::uint8_t mb = 0;
    std::uint8_t sb = 0;
};

// Samples[i] = block[i] · Polarity as a byte. With Polarity −1 a value v becomes 256 − v, and 0
// becomes 255, so the clipped bottom of an inverted signal stays at the top.
void CopyBlock(std::span<const std::uint8_t, B> block, int Polarity, Block& Samples);

// Marks every sample that is a minimum over Half samples on each side and lies more than one
// standard deviation below the block mean (Marks 0); every other sample gets 128, the edge
// samples included. Sets Level to 128 and returns the truncated mean and deviation.
BLOCKMOMENTS DetectQrs(const Block& Samples, Block& Marks, std::uint8_t& Level);

// The count of consecutive samples after i whose value is at least Level; the run stops at the
// first sample below Level or at the end of the block.
int RunLength(const Block& Samples, int i, std::uint8_t Level);

// For every mark in increasing order, clears the marks of the RunLength samples after it.
void SuppressMarks(const Block& Samples, Block& Marks, std::uint8_t Level);

// Appends the distances between consecutive marks of the block to the history. The search for
// a mark resumes 3 samples after the first mark and 4 samples after each later one; distances
// never span blocks. When the history is full, `onFull` runs (the file writing) and the write
// position returns to 0.
void CollectRR(const Block& Marks, RRHISTORY& history, const std::function<void()>& onFull);

// Statistics of the written entries among the first 3·B of the history (min and max start from
// the first of them); all 0 when there is none.
struct RRSTATS {
    float MaxRR = 0.0f;
    float MinRR = 0.0f;
    int AvgRR = 0;
    int count = 0;
};
RRSTATS RRStatistics(const RRHISTORY& history);

}  // namespace vtx
