/*
 * Ranks the values of a series and overwrites each with the value of the same rank from a sorted
 * table. The ranking lives in m_entries, pairs of value and position in rank order, which the
 * three routes fill or repair and the placing loops read. A fresh ranking comes either from word
 * sorting on one thread, or from bounds, counts and spreading into buckets that are sorted group
 * by group. The insertion route repairs the entries left by the previous ranking, so a fresh
 * ranking must have succeeded before it. In the stepped routes the settle and join calls combine
 * what the blocks left, so they run alone, after all blocks of the step before.
 */
#include "rank_order.h"

#include <algorithm>

namespace kov {

namespace {

// Entries ahead whose values are fetched while one is inserted: the positions jump about.
constexpr std::size_t kAhead = 16;

}  // namespace

RankSorter::RankSorter(std::size_t n) : m_words(n), m_spare(n) {}

// The span v must hold exactly as many values as the sorter was built for, since the passes run
// over all of m_words.
void RankSorter::order(std::span<const double> v, std::span<std::uint32_t> order) {
    const std::size_t n = v.size();
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const double low = *lo;
    constexpr double kTop = 4294967295.0;
    // When all values are equal, scale 0 gives them one shared place, and they keep their position
    // order.
    const double scale = *hi > low ? kTop / (*hi - low) : 0.0;
    // The words and the counts of every digit in one pass.
    std::fill(m_counts.begin(), m_counts.end(), 0);
    std::uint64_t all = ~std::uint64_t{0};
    std::uint64_t any = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Rounding can lift the product above kTop; without the cap the shifted place would lose
        // its top bit.
        const double place = std::min(kTop, (v[i] - low) * scale);
        const std::uint64_t w = (static_cast<std::uint64_t>(place) << 32) | i;
        m_words[i] = w;
        all &= w;
        any |= w;
        for (int d = 0; d < kDigits; ++d) {
            ++m_counts[static_cast<std::size_t>(d) * kDigitValues + digit(w, d)];
        }
    }
    // A bit set here differs between at least two words. A digit without such bits is the same in
    // every word, so its stable pass would change nothing and is skipped.
    const std::uint64_t varying = all ^ any;
    for (int d = 0; d < kDigits; ++d) {
        if (((varying >> shiftOf(d)) & kDigitMask) != 0) {
            // Passes run from the lowest digit up, each keeping the order of the ones before. The
            // counts taken at the start stay valid because a pass only reorders the words.
            pass(d);
        }
    }
    orderSharedPlaces(v);
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = static_cast<std::uint32_t>(m_words[i]);
    }
}

// A stable counting sort of the words by digit d.
void RankSorter::pass(int d) {
    std::uint32_t* start = m_counts.data() + static_cast<std::size_t>(d) * kDigitValues;
    std::uint32_t sum = 0;
    for (std::size_t v = 0; v < kDigitValues; ++v) {
        const std::uint32_t c = start[v];
        // Counts become first slots: 2, 0, 3 turn into 0, 2, 2.
        start[v] = sum;
        sum += c;
    }
    for (const std::uint64_t w : m_words) {
        m_spare[start[digit(w, d)]++] = w;
    }
    m_words.swap(m_spare);
}

// Runs of one place, already in rising position, sorted by value (ties keep position).
void RankSorter::orderSharedPlaces(std::span<const double> v) {
    const auto place = [](std::uint64_t w) { return w >> 32; };
    const auto value = [&](std::uint64_t w) { return v[static_cast<std::uint32_t>(w)]; };
    for (std::size_t first = 0; first < m_words.size();) {
        std::size_t last = first + 1;
        while (last < m_words.size() && place(m_words[last]) == place(m_words[first])) {
            ++last;
        }
        for (std::size_t i = first + 1; i < last; ++i) {
            const std::uint64_t w = m_words[i];
            std::size_t j = i;
            // The strict comparison stops at an equal value, which keeps ties in position order.
            for (; j > first && value(w) < value(m_words[j - 1]); --j) {
                m_words[j] = m_words[j - 1];
            }
            m_words[j] = w;
        }
        first = last;
    }
}

// The later sizes read m_blockMoves, m_spreadBlocks and m_spreadBlock, so these must stay declared
// in this order. For 10000 values there are 3 blocks of ranks and 3 spread blocks of 3334
// positions, the last one holding 3332.
RankPlacer::RankPlacer(std::span<const double> sorted)
    : m_sorted(sorted),
      m_sorter(sorted.size()),
      m_order(sorted.size()),
      m_entries(sorted.size()),
      m_blockMoves((sorted.size() + kBlock - 1) / kBlock),
      m_spreadBlocks(std::min(kMaxSpreadBlocks, m_blockMoves.size())),
      m_spreadBlock((sorted.size() + m_spreadBlocks - 1) / m_spreadBlocks),
      m_bounds(m_spreadBlocks),
      m_counts(m_spreadBlocks * kBuckets),
      m_bucketStarts(kBuckets + 1) {}

void RankPlacer::rank(std::span<const double> v) {
    m_sorter.order(v, m_order);
    for (std::size_t r = 0; r < v.size(); ++r) {
        m_entries[r] = Entry{v[m_order[r]], m_order[r]};
    }
}

void RankPlacer::place(std::span<double> v) {
    rank(v);
    for (std::size_t r = 0; r < v.size(); ++r) {
        v[m_entries[r].position] = m_sorted[r];
    }
}

std::pair<std::size_t, std::size_t> RankPlacer::spreadRange(std::size_t block) const {
    const std::size_t first = std::min(m_entries.size(), block * m_spreadBlock);
    return {first, std::min(m_entries.size(), first + m_spreadBlock)};
}

void RankPlacer::boundBlock(std::span<const double> v, std::size_t block) {
    const auto [first, last] = spreadRange(block);
    const auto [lo, hi] = std::minmax_element(v.begin() + first, v.begin() + last);
    // An empty block reports v[0], a value of the series, so it cannot widen the overall bounds.
    m_bounds[block] = first < last ? std::pair{*lo, *hi} : std::pair{v[0], v[0]};
}

void RankPlacer::settleBounds() {
    m_low = m_bounds[0].first;
    double high = m_bounds[0].second;
    for (const auto& [lo, hi] : m_bounds) {
        m_low = std::min(m_low, lo);
        high = std::max(high, hi);
    }
    m_scale = high > m_low ? static_cast<double>(kBuckets) / (high - m_low) : 0.0;
}

// A rising function of the value, so the buckets keep the order.
std::size_t RankPlacer::bucketOf(double value) const {
    // The largest value scales to about kBuckets, one past the end, and the cap puts it into the
    // last bucket.
    return std::min(kBuckets - 1, static_cast<std::size_t>((value - m_low) * m_scale));
}

void RankPlacer::countBlock(std::span<const double> v, std::size_t block) {
    std::uint32_t* counts = m_counts.data() + block * kBuckets;
    std::fill(counts, counts + kBuckets, 0);
    const auto [first, last] = spreadRange(block);
    for (std::size_t i = first; i < last; ++i) {
        ++counts[bucketOf(v[i])];
    }
}

// Turns each count into the first slot for that block's entries in that bucket, going through the
// blocks within a bucket. If bucket 0 holds 2 entries of block 0 and 1 of block 1, their slots
// start at 0 and 2, and bucket 1 starts at 3. Blocks can then spread at once without sharing a
// slot.
void RankPlacer::settleCounts() {
    std::uint32_t start = 0;
    for (std::size_t k = 0; k < kBuckets; ++k) {
        m_bucketStarts[k] = start;
        for (std::size_t b = 0; b < spreadBlocks(); ++b) {
            const std::uint32_t count = m_counts[b * kBuckets + k];
            m_counts[b * kBuckets + k] = start;
            start += count;
        }
    }
    m_bucketStarts[kBuckets] = start;
}

void RankPlacer::spreadBlock(std::span<const double> v, std::size_t block) {
    std::uint32_t* next = m_counts.data() + block * kBuckets;
    const auto [first, last] = spreadRange(block);
    for (std::size_t i = first; i < last; ++i) {
        // Advancing the slot uses up the counts, so they must be taken anew before another
        // spreading, and v must not change between counting and spreading.
        m_entries[next[bucketOf(v[i])]++] = Entry{v[i], static_cast<std::uint32_t>(i)};
    }
}

void RankPlacer::placeGroup(std::span<double> v, std::size_t group) {
    for (std::size_t k = group * kBucketGroup; k < (group + 1) * kBucketGroup; ++k) {
        // Positions break ties, so no two entries compare equal and an unstable sort still gives
        // one definite order.
        std::sort(m_entries.begin() + m_bucketStarts[k], m_entries.begin() + m_bucketStarts[k + 1],
                  [](const Entry& a, const Entry& b) { return before(a, b); });
    }
    for (std::size_t r = m_bucketStarts[group * kBucketGroup];
         r < m_bucketStarts[(group + 1) * kBucketGroup]; ++r) {
        v[m_entries[r].position] = m_sorted[r];
    }
}

std::pair<std::size_t, std::size_t> RankPlacer::insert(std::span<const double> v, bool fresh,
                                                       std::size_t from, std::size_t first,
                                                       std::size_t last, std::size_t budget) {
    std::size_t moves = 0;
    std::size_t r = first;
    // The budget is checked between entries, so an entry once lifted is always put back, and the
    // moves may end above the budget by part of one shift.
    for (; r < last && moves <= budget; ++r) {
        Entry e = m_entries[r];
        if (fresh) {
            if (r + kAhead < last) {
                __builtin_prefetch(&v[m_entries[r + kAhead].position]);
            }
            // Values are refreshed as their turn comes; the entries compared against, from `from`
            // to r - 1, already hold current ones.
            e.value = v[e.position];
        }
        std::size_t j = r;
        for (; j > from && before(e, m_entries[j - 1]); --j) {
            m_entries[j] = m_entries[j - 1];
        }
        m_entries[j] = e;
        moves += r - j;
        if (!fresh && j == r) {
            break;  // the sorted rest of its block stays behind it
        }
    }
    return {r - first, moves};
}

void RankPlacer::rankBlock(std::span<const double> v, std::size_t block, std::size_t budget) {
    const std::size_t n = m_entries.size();
    const std::size_t first = block * kBlock;
    const std::size_t last = std::min(n, first + kBlock);
    // Rounding down keeps the sum of the shares within the budget: for 10000 entries and a budget
    // of 1000 the blocks get 409, 409 and 180.
    const std::size_t share = budget * (last - first) / n;
    const std::size_t moves = insert(v, true, first, first, last, share).second;
    // A block over its share is left part sorted: the join must then fail.
    m_blockMoves[block] = moves <= share ? moves : budget + 1;
}

std::optional<std::size_t> RankPlacer::join(std::size_t budget) {
    std::size_t moves = 0;
    for (const std::size_t m : m_blockMoves) {
        moves += m;
    }
    // Every block is sorted: where a block starts below its predecessor's end, its entries are
    // inserted until one stays in place.
    for (std::size_t b = 1; b < blocks() && moves <= budget; ++b) {
        if (before(m_entries[b * kBlock], m_entries[b * kBlock - 1])) {
            // Everything before this block is already one sorted run, so its entries may travel
            // back as far as rank 0. The loop condition keeps budget - moves from wrapping below
            // zero.
            moves += insert({}, false, 0, b * kBlock, m_entries.size(), budget - moves).second;
        }
    }
    if (moves <= budget) {
        return moves;
    }
    return std::nullopt;
}

// A block is a range of ranks, whose positions may lie anywhere in v. Each position occurs at one
// rank only, so blocks never write the same element. The values kept in m_entries are then out of
// date, which the next rankBlock() makes up for by reading v again.
void RankPlacer::placeBlock(std::span<double> v, std::size_t block) const {
    const std::size_t first = block * kBlock;
    const std::size_t last = std::min(m_entries.size(), first + kBlock);
    for (std::size_t r = first; r < last; ++r) {
        v[m_entries[r].position] = m_sorted[r];
    }
}

}  // namespace kov
