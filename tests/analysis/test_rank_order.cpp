// The placing of values by their ranks: afresh by buckets, or by insertion from the last ranks,
// block by block; both must give the order of a plain sort exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "rank_order.h"

namespace kov {
namespace {

// More than two blocks and a short last one; every value shared by a few positions.
constexpr std::size_t kN = 2 * RankPlacer::kBlock + 1000;

std::vector<double> tiedValues() {
    std::vector<double> v(kN);
    for (std::size_t i = 0; i < kN; ++i) {
        v[i] = static_cast<double>((i * 7919) % (kN / 3));
    }
    return v;
}

// The positions by value, ties by position, from a plain sort.
std::vector<std::uint32_t> sortedOrder(const std::vector<double>& v) {
    std::vector<std::uint32_t> order(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        order[i] = static_cast<std::uint32_t>(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return v[a] < v[b]; });
    return order;
}

// Every position of `placed` holds the sorted value of its rank in `order`.
void expectPlaced(const std::vector<double>& placed, const std::vector<double>& sorted,
                  const std::vector<std::uint32_t>& order) {
    for (std::size_t r = 0; r < order.size(); ++r) {
        ASSERT_EQ(placed[order[r]], sorted[r]) << r;
    }
}

// Afresh in the steps that share out, here on one thread.
void placeInSteps(RankPlacer& placer, std::vector<double>& v) {
    for (std::size_t b = 0; b < placer.spreadBlocks(); ++b) {
        placer.boundBlock(v, b);
    }
    placer.settleBounds();
    for (std::size_t b = 0; b < placer.spreadBlocks(); ++b) {
        placer.countBlock(v, b);
    }
    placer.settleCounts();
    for (std::size_t b = 0; b < placer.spreadBlocks(); ++b) {
        placer.spreadBlock(v, b);
    }
    for (std::size_t g = 0; g < placer.bucketGroups(); ++g) {
        placer.placeGroup(v, g);
    }
}

TEST(RankPlacer, AfreshGivesThePlainOrderBothWays) {
    for (const bool steps : {false, true}) {
        SCOPED_TRACE(steps);
        std::vector<double> v = tiedValues();
        v[3] = -1e300;  // one bucket for nearly all values
        std::vector<double> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        RankPlacer placer(sorted);
        std::vector<double> placed = v;
        if (steps) {
            placeInSteps(placer, placed);
        } else {
            placer.place(placed);
        }
        const std::vector<std::uint32_t> order = sortedOrder(v);
        for (std::size_t rank = 0; rank < kN; ++rank) {
            ASSERT_EQ(placer.positionAt(rank), order[rank]) << rank;
        }
        expectPlaced(placed, sorted, order);
    }
}

struct Rerank {
    std::optional<std::size_t> moves;
    std::vector<double> placed;
};

// Places `first`, then re-ranks `next` by insertion with the budget.
Rerank rerank(RankPlacer& placer, std::vector<double> first, std::vector<double> next,
              std::size_t budget) {
    placer.place(first);
    for (std::size_t b = 0; b < placer.blocks(); ++b) {
        placer.rankBlock(next, b, budget);
    }
    Rerank r{placer.join(budget), std::move(next)};
    if (r.moves) {
        for (std::size_t b = 0; b < placer.blocks(); ++b) {
            placer.placeBlock(r.placed, b);
        }
    }
    return r;
}

TEST(RankPlacer, InsertionFromTheLastRanksGivesTheCountingOrder) {
    const std::vector<double> before = tiedValues();
    std::vector<double> sorted = before;
    std::sort(sorted.begin(), sorted.end());
    // Small moves everywhere, new ties, and a few values that cross blocks.
    std::vector<double> after = before;
    for (std::size_t i = 0; i < kN; i += 5) {
        after[i] += (i % 3 == 0) ? 0.5 : -1.0;
    }
    after[10] = -1e9;
    after[kN - 3] = 1e9;
    after[RankPlacer::kBlock + 5] = after[17];
    RankPlacer placer(sorted);
    const Rerank r = rerank(placer, before, after, 8 * kN);
    ASSERT_TRUE(r.moves);
    EXPECT_GT(*r.moves, 0u);
    const std::vector<std::uint32_t> order = sortedOrder(after);
    for (std::size_t rank = 0; rank < kN; ++rank) {
        ASSERT_EQ(placer.positionAt(rank), order[rank]) << rank;
    }
    expectPlaced(r.placed, sorted, order);
    // The same values again need no move.
    std::vector<double> again = after;
    for (std::size_t b = 0; b < placer.blocks(); ++b) {
        placer.rankBlock(again, b, kN);
    }
    EXPECT_EQ(placer.join(kN), std::size_t{0});
    for (std::size_t b = 0; b < placer.blocks(); ++b) {
        placer.placeBlock(again, b);
    }
    EXPECT_EQ(again, r.placed);
}

TEST(RankPlacer, TooManyMovesGiveTheValuesBack) {
    const std::vector<double> before = tiedValues();
    std::vector<double> sorted = before;
    std::sort(sorted.begin(), sorted.end());
    RankPlacer placer(sorted);
    // Within the blocks' shares, but one value crosses nearly all of the series.
    std::vector<double> far = before;
    far[sortedOrder(before)[kN - 1]] = -1.0;
    const Rerank crossing = rerank(placer, before, far, kN / 4);
    EXPECT_FALSE(crossing.moves);
    EXPECT_EQ(crossing.placed, far);
    // Reversed: every block over its share.
    std::vector<double> reversed(kN);
    for (std::size_t i = 0; i < kN; ++i) {
        reversed[i] = -before[i];
    }
    const Rerank over = rerank(placer, before, reversed, kN);
    EXPECT_FALSE(over.moves);
    EXPECT_EQ(over.placed, reversed);
    std::vector<double> placed = reversed;
    placer.place(placed);
    expectPlaced(placed, sorted, sortedOrder(reversed));
}

}  // namespace
}  // namespace kov
