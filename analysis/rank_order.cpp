#include "rank_order.h"

#include <algorithm>

namespace kov {

RankSorter::RankSorter(std::size_t n) : m_words(n), m_spare(n) {}

void RankSorter::order(std::span<const double> v, std::span<std::uint32_t> order) {
    const std::size_t n = v.size();
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const double low = *lo;
    constexpr double kTop = 4294967295.0;
    const double scale = *hi > low ? kTop / (*hi - low) : 0.0;
    // The words and the counts of every digit in one pass.
    std::fill(m_counts.begin(), m_counts.end(), 0);
    std::uint64_t all = ~std::uint64_t{0};
    std::uint64_t any = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double place = std::min(kTop, (v[i] - low) * scale);
        const std::uint64_t w = (static_cast<std::uint64_t>(place) << 32) | i;
        m_words[i] = w;
        all &= w;
        any |= w;
        for (int d = 0; d < kDigits; ++d) {
            ++m_counts[static_cast<std::size_t>(d) * kDigitValues + digit(w, d)];
        }
    }
    const std::uint64_t varying = all ^ any;
    for (int d = 0; d < kDigits; ++d) {
        if (((varying >> shiftOf(d)) & kDigitMask) != 0) {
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
            for (; j > first && value(w) < value(m_words[j - 1]); --j) {
                m_words[j] = m_words[j - 1];
            }
            m_words[j] = w;
        }
        first = last;
    }
}

RankTracker::RankTracker(std::size_t n)
    : m_sorter(n), m_order(n), m_entries(n), m_ranks(n), m_blockMoves((n + kBlock - 1) / kBlock) {}

void RankTracker::rank(std::span<const double> v) {
    m_sorter.order(v, m_order);
    for (std::size_t r = 0; r < v.size(); ++r) {
        m_entries[r] = Entry{v[m_order[r]], m_order[r]};
        m_ranks[m_order[r]] = static_cast<std::uint32_t>(r);
    }
}

std::size_t RankTracker::insert(std::span<const double> v, std::size_t from, std::size_t first,
                                std::size_t last, std::size_t budget) {
    std::size_t moves = 0;
    for (std::size_t r = first; r < last && moves <= budget; ++r) {
        Entry e = m_entries[r];
        if (!v.empty()) {
            e.value = v[e.position];
        }
        std::size_t j = r;
        for (; j > from && before(e, m_entries[j - 1]); --j) {
            m_entries[j] = m_entries[j - 1];
            m_ranks[m_entries[j].position] = static_cast<std::uint32_t>(j);
        }
        m_entries[j] = e;
        if (j != r) {
            m_ranks[e.position] = static_cast<std::uint32_t>(j);
            moves += r - j;
        }
    }
    return moves;
}

void RankTracker::sortBlock(std::span<const double> v, std::size_t block, std::size_t budget) {
    const std::size_t n = m_entries.size();
    const std::size_t first = block * kBlock;
    const std::size_t last = std::min(n, first + kBlock);
    const std::size_t share = budget * (last - first) / n;
    const std::size_t moves = insert(v, first, first, last, share);
    // A block over its share is left part sorted: the join must then fail.
    m_blockMoves[block] = moves <= share ? moves : budget + 1;
}

std::optional<std::size_t> RankTracker::join(std::size_t budget) {
    std::size_t moves = 0;
    for (const std::size_t m : m_blockMoves) {
        moves += m;
    }
    if (moves > budget) {
        return std::nullopt;
    }
    // Every block is sorted: the entries before the first block that starts below its
    // predecessor's end are in place, the rest are inserted.
    std::size_t b = 1;
    while (b < blocks() && !before(m_entries[b * kBlock], m_entries[b * kBlock - 1])) {
        ++b;
    }
    if (b < blocks()) {
        moves += insert({}, 0, b * kBlock, m_entries.size(), budget - moves);
    }
    return moves <= budget ? std::optional<std::size_t>(moves) : std::nullopt;
}

}  // namespace kov
