/*
 * Tests indexx, which returns the order of a column as row numbers without moving the data, and
 * the ranking of series, which replaces values by their positions in that order. The sort is
 * compared with a stable library sort, then the rank operations are checked on small columns and
 * on a long one with ties. Generalize is tested as the step that swaps the ranked block into the
 * store and keeps the previous one. The last test covers the dialog that fills in the record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "Series.h"
#include "indexx.h"
#include "ranking.h"

namespace kov {
namespace {

// The index vector must already have one entry per value; its size is the only length passed to
// indexx. The stride 1 means the values lie next to each other.
std::vector<std::uint32_t> sorted(const std::vector<double>& v) {
    std::vector<std::uint32_t> idx(v.size());
    indexx(v.data(), 1, idx);
    return idx;
}

// The order indexx promises: by value, NaN last, equal values by position.
std::vector<std::uint32_t> reference(const std::vector<double>& v) {
    std::vector<std::uint32_t> idx(v.size());
    std::iota(idx.begin(), idx.end(), 0u);
    std::stable_sort(idx.begin(), idx.end(), [&](std::uint32_t a, std::uint32_t b) {
        // NaN compares false both ways, which would make it equal to every number and break the
        // ordering the library sort requires. Here a number goes before a NaN, and two NaNs count
        // as equal, so they keep their positions. The mixed input below, 1, NaN, -1, NaN, 0, 2, 7,
        // -3, 1, gives the order 7, 2, 4, 0, 8, 5, 6, 1, 3.
        if (std::isnan(v[a]) || std::isnan(v[b])) return !std::isnan(v[a]) && std::isnan(v[b]);
        return v[a] < v[b];
    });
    return idx;
}

TEST(Indexx, MatchesStableOrderOnShapesThatStressPartitioning) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::vector<double>> inputs = {{},
                                               {4.0},
                                               {2.0, 1.0},
                                               {3.0, 1.0, 2.0},
                                               {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
                                               {1.0, nan, -1.0, nan, 0.0, 2.0, 7.0, -3.0, 1.0}};
    for (int n : {6, 7, 8, 50, 1000, 4097}) {
        std::vector<double> up(n), down(n), few(n), organ(n);
        const std::vector<double> noise = test::uniform(n, 7 + n);
        for (int i = 0; i < n; ++i) {
            up[i] = i;
            down[i] = n - i;
            few[i] = std::floor(noise[i] * 3.0);
            // Rises to the middle and falls again, so most values occur twice, far apart: for n =
            // 6 it is 0, 1, 2, 3, 2, 1.
            organ[i] = std::min(i, n - i);
        }
        inputs.insert(inputs.end(), {up, down, few, organ, noise});
    }
    for (const auto& v : inputs) {
        EXPECT_EQ(sorted(v), reference(v)) << "n = " << v.size();
    }
}

TEST(Indexx, SortsAStridedColumnOfALongSeries) {
    const int n = 1 << 20;
    const std::vector<double> m = test::uniform(2 * n, 3);
    std::vector<std::uint32_t> idx(n);
    // Starts at the second of two columns. The indices are row numbers, not offsets into the data,
    // so the value of row r is found at 2 * r + 1.
    indexx(m.data() + 1, 2, idx);
    for (int k = 1; k < n; ++k) ASSERT_LE(m[2 * idx[k - 1] + 1], m[2 * idx[k] + 1]);
}

TEST(RankSeries, ExamplesOfTheOperations) {
    const std::vector<double> column = {3.0, 1.0, 2.0};
    struct Case {
        int operation;
        std::vector<double> expected;
    };
    // The ranks of 3, 1, 2 are 2, 0, 1. The rank is always the left operand: minus gives 2 - 3 =
    // -1 for the first value, and divide gives 2/3.
    const Case cases[] = {{kRankNone, {2, 0, 1}},
                          {kRankPlus, {5, 1, 3}},
                          {kRankMinus, {-1, -1, -1}},
                          {kRankTimes, {6, 0, 2}},
                          {kRankDivide, {2.0 / 3.0, 0, 0.5}}};
    for (const Case& c : cases) {
        BlockPtr r = RankSeries(column, 3, 1, c.operation);
        ASSERT_TRUE(r);
        EXPECT_EQ(std::vector<double>(r->values().begin(), r->values().end()), c.expected)
            << c.operation;
    }
    const std::vector<double> withZero = {0.0, 4.0, -2.0};
    BlockPtr r = RankSeries(withZero, 3, 1, kRankDivide);
    // The ranks of 0, 4, -2 are 1, 2, 0. Only the row whose value is zero skips the division.
    EXPECT_EQ((*r)[0], 1.0);  // the bare rank
    EXPECT_EQ((*r)[1], 2.0 / 4.0);
    EXPECT_EQ((*r)[2], 0.0 / -2.0);
}

TEST(RankSeries, RanksEachColumnOnItsOwnWithTiesInRowOrder) {
    const int n = 500;
    const std::vector<double> noise = test::uniform(2 * n, 11);
    std::vector<double> ts(2 * n);
    for (int i = 0; i < n; ++i) {
        ts[2 * i] = noise[2 * i];
        ts[2 * i + 1] = std::floor(noise[2 * i + 1] * 4.0);  // many ties
    }
    BlockPtr r = RankSeries(ts, n, 2, kRankNone);
    ASSERT_TRUE(r);
    for (int c = 0; c < 2; ++c) {
        std::vector<double> ranks;
        for (int i = 0; i < n; ++i) ranks.push_back((*r)[2 * i + c]);
        std::vector<double> all = ranks;
        std::sort(all.begin(), all.end());
        // The sorted ranks must be exactly 0 to n - 1, so tied values still get different ranks.
        for (int k = 0; k < n; ++k) ASSERT_EQ(all[k], k);
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                const double a = ts[2 * i + c];
                const double b = ts[2 * j + c];
                // Row i lies before row j, so for equal values i must have the smaller rank;
                // otherwise the values alone decide.
                ASSERT_EQ(ranks[i] < ranks[j], a < b || a == b) << c << " " << i << " " << j;
            }
        }
    }
}

TEST(Generalize, RankedSeriesReplacesTheSeriesWhichBecomesTheBackup) {
    HEADER header;
    header.Size = 3;
    header.ndim = 1;
    PTSSTR pts;
    pts.TSMatrix = AllocateBlock(3);
    (*pts.TSMatrix)[0] = 3.0;
    (*pts.TSMatrix)[1] = 1.0;
    (*pts.TSMatrix)[2] = 2.0;
    pts.BAKMatrix = pts.TSMatrix;
    const BlockPtr loaded = pts.TSMatrix;
    RANKSTRUCT rank;
    // The record only points to the store and the header, so both must outlive it, and Generalize
    // changes pts through the pointer.
    rank.pTs = &pts;
    rank.pHeader = &header;
    rank.Operation = kRankPlus;
    ASSERT_EQ(Generalize(rank), 0);
    // The replaced block itself moves to RANKMatrix. BAKMatrix keeps pointing at the loaded
    // series.
    EXPECT_EQ(pts.RANKMatrix, loaded);
    EXPECT_EQ(pts.BAKMatrix, loaded);
    EXPECT_EQ((*pts.TSMatrix)[0], 5.0);
    // A second run ranks the ranks; the backup then holds the first ranked series.
    const BlockPtr first = pts.TSMatrix;
    rank.Operation = kRankNone;
    ASSERT_EQ(Generalize(rank), 0);
    EXPECT_EQ(pts.RANKMatrix, first);
    // The first run left 5, 1, 3, whose ranks are 2, 0, 1.
    EXPECT_EQ((*pts.TSMatrix)[0], 2.0);
}

TEST(RankDialog, OpensOnTheRecordAndStoresTheSelection) {
    RANKSTRUCT rank;
    SetRankDefaults(rank);
    RankDialog dlg(rank);
    // The record holds list positions, so the default operation 4 must be the position of "None"
    // and the default scaling 1 that of "OFF". Reordering the items would change the meaning of
    // the stored numbers.
    EXPECT_EQ(RankDialog::kOperationItems[dlg.operation], std::string("None"));
    EXPECT_EQ(RankDialog::kScalingItems[dlg.scaling], std::string("OFF"));
    dlg.select(RankDialog::kOperationList, 3);
    dlg.select(RankDialog::kScalingList, 9);  // not an item: ignored
    dlg.select(RankDialog::kScalingList, 2);
    EXPECT_EQ(dlg.ok(rank), 1);
    EXPECT_EQ(rank.Operation, 3);
    EXPECT_EQ(rank.Scaling, 2);
}

}  // namespace
}  // namespace kov
