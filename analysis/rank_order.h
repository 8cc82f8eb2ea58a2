#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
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

// Gives each position of a series the value of its rank among `sorted` (n rising values); the
// ranks order the values from the smallest up, ties by position. For a series that changed a
// little since the last placing, the ranks follow from the last ones by insertion, linear in
// n plus the moves needed, in three steps: rankBlock() re-ranks the blocks of kBlock ranks on
// their own, join() joins them, and placeBlock() gives the blocks' positions their values; the
// series is read only until the join, so no thread writes where another reads. Afresh, place()
// takes RankSorter's order on one thread; in steps that share out, the positions are spread by
// value into buckets (bounds, counts, spreading), then each bucket is sorted and placed: more
// work, but on every worker. Each step's blocks or groups may run on different threads at
// once; the steps run one after another. Both ways give the same ranks.
class RankPlacer {
public:
    static constexpr std::size_t kBlock = std::size_t{1} << 12;

    // `sorted` is read only when values are placed: it may be filled after construction.
    explicit RankPlacer(std::span<const double> sorted);

    // Afresh, on this thread; rank() only ranks, leaving the values.
    void place(std::span<double> v);
    void rank(std::span<const double> v);

    // The steps afresh, over blocks of positions, then groups of buckets.
    std::size_t spreadBlocks() const { return m_spreadBlocks; }
    void boundBlock(std::span<const double> v, std::size_t block);
    void settleBounds();
    void countBlock(std::span<const double> v, std::size_t block);
    void settleCounts();
    void spreadBlock(std::span<const double> v, std::size_t block);
    std::size_t bucketGroups() const { return kBuckets / kBucketGroup; }
    void placeGroup(std::span<double> v, std::size_t group);

    // The steps by insertion. Each block takes its share of the budget of moves.
    std::size_t blocks() const { return m_blockMoves.size(); }
    void rankBlock(std::span<const double> v, std::size_t block, std::size_t budget);
    // The moves made, 0 when the ranks are the last ones; empty when more than `budget` would
    // be needed: the values are then to be placed afresh.
    std::optional<std::size_t> join(std::size_t budget);
    void placeBlock(std::span<double> v, std::size_t block) const;
    std::uint32_t positionAt(std::size_t rank) const { return m_entries[rank].position; }

private:
    static constexpr std::size_t kBuckets = std::size_t{1} << 15;
    static constexpr std::size_t kBucketGroup = 1024;
    static constexpr std::size_t kMaxSpreadBlocks = 8;

    struct Entry {
        double value;
        std::uint32_t position;
    };
    static bool before(const Entry& a, const Entry& b) {
        return a.value < b.value || (a.value == b.value && a.position < b.position);
    }
    std::pair<std::size_t, std::size_t> spreadRange(std::size_t block) const;
    std::size_t bucketOf(double value) const;
    // Inserts the entries first ... last-1 into the sorted run from `from`, each taking its
    // value from v first when `fresh` (else stopping at the first entry that stays); the
    // entries done and the moves, stopping once more than `budget`.
    std::pair<std::size_t, std::size_t> insert(std::span<const double> v, bool fresh,
                                               std::size_t from,
                                               std::size_t first, std::size_t last,
                                               std::size_t budget);

    std::span<const double> m_sorted;
    RankSorter m_sorter;
    std::vector<std::uint32_t> m_order;  // of place()
    std::vector<Entry> m_entries;        // by rank
    std::vector<std::size_t> m_blockMoves;  // more than the budget when over its share
    std::size_t m_spreadBlocks;
    std::size_t m_spreadBlock;
    std::vector<std::pair<double, double>> m_bounds;  // of each spread block
    double m_low = 0.0;
    double m_scale = 0.0;
    std::vector<std::uint32_t> m_counts;        // of block b's bucket k at b kBuckets + k
    std::vector<std::uint32_t> m_bucketStarts;  // kBuckets + 1
};

}  // namespace kov
