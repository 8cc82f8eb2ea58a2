#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kov {

// The positions of n values from the smallest up, ties by position, by counting sorts: each
// value's place between the smallest and the largest value, scaled to 32 bits (a rising
// function of the value, so it keeps the order), is sorted with its position by three stable
// counting sorts of 11-bit digits; the rare values that share a place are then ordered by
// value. Linear in n and streaming through memory, where a comparison sort jumps about.
class RankSorter {
public:
    explicit RankSorter(std::size_t n);

    // Writes the positions into `order` (n of them).
    void order(std::span<const double> v, std::span<std::uint32_t> order);

private:
    static constexpr int kDigitBits = 11;
    static constexpr int kDigits = 3;  // of the 32 bits of the place
    static constexpr std::size_t kDigitValues = std::size_t{1} << kDigitBits;
    static constexpr std::uint64_t kDigitMask = kDigitValues - 1;

    static int shiftOf(int d) { return 32 + d * kDigitBits; }
    static std::size_t digit(std::uint64_t w, int d) { return (w >> shiftOf(d)) & kDigitMask; }
    void pass(int d);
    void orderSharedPlaces(std::span<const double> v);

    std::vector<std::uint64_t> m_words;  // place << 32 | position
    std::vector<std::uint64_t> m_spare;
    std::vector<std::uint32_t> m_counts = std::vector<std::uint32_t>(kDigits * kDigitValues);
};

// The ranks of n values that change a little at a time, in the order of RankSorter: ranked
// afresh by rank(), or re-ranked from the last ranks by insertion, linear in n plus the moves
// needed, in two steps: the blocks of kBlock ranks are sorted on their own (blocks may be
// sorted on different threads at once), then joined.
class RankTracker {
public:
    static constexpr std::size_t kBlock = std::size_t{1} << 14;

    explicit RankTracker(std::size_t n);

    void rank(std::span<const double> v);

    std::size_t blocks() const { return m_blockMoves.size(); }
    // Each block takes its share of the budget of moves.
    void sortBlock(std::span<const double> v, std::size_t block, std::size_t budget);
    // The moves made, 0 when the ranks are the last ones; empty (and the ranks unspecified
    // until the next rank()) when more than `budget` would be needed.
    std::optional<std::size_t> join(std::size_t budget);

    std::uint32_t rankOf(std::size_t position) const { return m_ranks[position]; }
    std::uint32_t positionAt(std::size_t rank) const { return m_entries[rank].position; }

private:
    struct Entry {
        double value;
        std::uint32_t position;
    };

    static bool before(const Entry& a, const Entry& b) {
        return a.value < b.value || (a.value == b.value && a.position < b.position);
    }
    // Inserts the entries first ... last-1, each after taking its value from v when v is not
    // empty, into the sorted run from `from`; the moves, stopping once more than `budget`.
    std::size_t insert(std::span<const double> v, std::size_t from, std::size_t first,
                       std::size_t last, std::size_t budget);

    RankSorter m_sorter;
    std::vector<std::uint32_t> m_order;  // of rank()
    std::vector<Entry> m_entries;        // by rank
    std::vector<std::uint32_t> m_ranks;  // by position
    std::vector<std::size_t> m_blockMoves;  // of each block, more than the budget when over
};

}  // namespace kov
