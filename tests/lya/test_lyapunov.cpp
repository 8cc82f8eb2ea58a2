/*
 * Checks the Lyapunov exponent computation from its building blocks up to whole runs. The first
 * tests call the neighbour counts, the radius search and the neighbour lists directly; the later
 * ones mostly go through RunLya, which wraps a vector in a LyapunovInput and calls Lyapunov_main.
 * A result is a row-major block of Size rows with dim values each, followed by one summary row
 * that Summary reads. Expected values come from published exponents of the Henon, Lorenz and
 * logistic systems, from counts worked out by hand, or from comparing the linear scan with the
 * indexed one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "LyaSeries.h"
#include "lyapunov.h"

namespace kov {
namespace {

using lyatest::HenonX;
using lyatest::LogisticX;
using lyatest::LorenzX;

// Results are in bits while the literature quotes nats; bits times kLn2 gives nats.
constexpr double kLn2 = 0.69314718055994531;

// Passes no progress callback and a default stop token, so such a run reports nothing and cannot
// be stopped. Tests of those two paths call Lyapunov_main themselves.
LyapunovResult RunLya(const std::vector<double>& x, int delay, int dim, double t_sec,
                      NeighbourScan scan = NeighbourScan::Indexed) {
    const LyapunovInput in{x, static_cast<int>(x.size()), 1, delay, dim, t_sec};
    return Lyapunov_main(in, {}, {}, scan);
}

// The summary row sits directly behind the Size ordinary rows: with Size 1816 and dim 2, exponent
// 0 is element 3632. Needs a non-null LYAMatrix and i below dim. The cast makes the product 64-bit
// on common platforms instead of int.
double Summary(const LyapunovResult& r, int dim, int i) {
    return (*r.LYAMatrix)[static_cast<std::size_t>(r.Size) * dim + i];
}

TEST(LyapunovCounts, NeighboursAndPointLimitFollowTheLength) {
    struct Case {
        int N, n, jmax;
    };
    // The expected n follows N / 128 held between 32 and 64: 6400 gives 50, 1000 would give 7 and
    // is raised to 32, 16384 would give 128 and is cut to 64. jmax is half the length.
    for (const Case& c : {Case{4096, 32, 2048}, Case{8192, 64, 4096}, Case{16384, 64, 8192},
                          Case{1000, 32, 500}, Case{6400, 50, 3200}}) {
        const LyapunovCounts counts = LyapunovNeighbourCounts(c.N);
        EXPECT_EQ(counts.n, c.n) << c.N;
        EXPECT_EQ(counts.jmax, c.jmax) << c.N;
    }
}

// Counts of values within the radius of the bottom and the top of the grid, as the search
// defines them.
std::pair<int, int> EdgeCounts(const std::vector<double>& x, double amin, double amax,
                               double proz) {
    int c1 = 0;
    int c2 = 0;
    for (double v : x) {
        // Maps amin to -4095 and amax to 4095, rounding down to whole grid units.
        const double y = std::floor(((v - amin) * 2 / (amax - amin) - 1) * 4095);
        // The grid is 8190 units wide, so 81.9 units are one percent of it and proz is a
        // percentage: 0.5 reaches 40.95 units.
        c1 += std::abs(-4095 - y) < proz * 81.9;
        c2 += std::abs(4095 - y) < proz * 81.9;
    }
    // Sorted, so callers can ask whether the target lies between the two counts without caring
    // which edge is denser.
    return {std::min(c1, c2), std::max(c1, c2)};
}

TEST(GetScalmx, StopsAtTheFirstRadiusThatBracketsTheTarget) {
    std::vector<double> ramp(4096);
    for (int i = 0; i < 4096; ++i) {
        // The square root crowds the values towards the top. Within one percent of the range the
        // bottom edge has only the value 0 while the top edge has about 80, so the two counts can
        // lie on either side of the target.
        ramp[i] = std::sqrt(static_cast<double>(i));
    }
    const double amax = ramp.back();
    const double proz = Get_scalmx(ramp, 0.0, amax, 32);
    // One and a half times the 32 neighbours passed to Get_scalmx.
    const int target = 48;
    const auto [lo, hi] = EdgeCounts(ramp, 0.0, amax, proz);
    EXPECT_LE(lo, target);
    EXPECT_GE(hi, target);
    // One step of 0.2 earlier, both counts must still lie on the same side of the target;
    // otherwise the search went past a radius that already bracketed it. If proz is the floor of
    // 0.1, the radius here is negative, both counts are 0 and the check holds.
    const auto [lo0, hi0] = EdgeCounts(ramp, 0.0, amax, proz - 0.2);
    EXPECT_TRUE(hi0 < target || lo0 > target);
}

TEST(GetScalmx, AlternatingSearchIsBounded) {
    // 40 values on each edge and 20 more 50 grid units inside each edge: at 0.5 % both counts
    // are 40 (below 48), at 0.7 % both are 60 (above), so the search swings between the two.
    std::vector<double> x;
    x.insert(x.end(), 40, 0.0);
    x.insert(x.end(), 40, 1.0);
    // The half units keep rounding from moving a value into the next cell: 50.5 lands on -4045 and
    // 49.5 below the top lands on 4045, both exactly 50 units from their edge. The radius is 40.95
    // units at 0.5 % and 57.33 at 0.7 %.
    x.insert(x.end(), 20, 50.5 / 8190.0);
    x.insert(x.end(), 20, 1.0 - 49.5 / 8190.0);
    const double proz = Get_scalmx(x, 0.0, 1.0, 32);
    EXPECT_TRUE(std::abs(proz - 0.5) < 1e-9 || std::abs(proz - 0.7) < 1e-9) << proz;
}

TEST(GetScalmx, LeavingTheRangeGivesTheFloor) {
    // Fewer values than the target: the radius grows past 100 % and falls back to 0.1 %.
    const std::vector<double> x = {0.0, 0.5, 1.0};
    EXPECT_DOUBLE_EQ(Get_scalmx(x, 0.0, 1.0, 32), 0.1);
}

// Grid of a series as the job builds it.
std::vector<std::int32_t> GridOf(const std::vector<double>& x, int m, int dim) {
    // Each vector gets dim + 1 coordinates, one more than the fitted dimension, so callers divide
    // the grid size by dim + 1 to get the number of vectors.
    return LyapunovGrid<double>(x, m, dim + 1, LyapunovValueRange<double>(x));
}

TEST(LyapunovNeighbours, IndexedSearchGivesThePlainScansListsInOrder) {
    struct Case {
        std::vector<double> x;
        int m, dim;
    };
    // A fixed seed makes a failing reference point and radius repeatable.
    std::mt19937 rng(7);
    std::vector<double> noise(3000);
    for (double& v : noise) {
        v = std::uniform_real_distribution<double>(-1.0, 1.0)(rng);
    }
    const Case cases[] = {
        {HenonX(3000), 1, 2}, {LorenzX(3000), 10, 3}, {LogisticX(3000), 1, 1}, {noise, 2, 4}};
    for (const Case& c : cases) {
        const std::vector<std::int32_t> grid = GridOf(c.x, c.m, c.dim);
        const int vectors = static_cast<int>(grid.size()) / (c.dim + 1);
        LyapunovNeighbours plain(grid, vectors, c.dim, 32, 40, NeighbourScan::Linear);
        LyapunovNeighbours fast(grid, vectors, c.dim, 32, 40, NeighbourScan::Indexed);
        // Reference points count from 1 and stop one short of the last vector. The step of 37
        // samples the series instead of trying every point.
        for (int j = 1; j + 1 <= vectors; j += 37) {
            for (int radius : {8, 40, 200, 1500, 9000}) {
                // The start value selects the list a search begins with, so both scans are
                // compared from each possible beginning.
                for (int start = plain.lowest(); start <= c.dim + 1; ++start) {
                    int idPlain = start;
                    int idFast = start;
                    plain.clearAll();
                    fast.clearAll();
                    plain.search(j, radius, idPlain);
                    fast.search(j, radius, idFast);
                    // search takes the index by reference, so the value it leaves behind has to
                    // agree as well as the lists.
                    ASSERT_EQ(idPlain, idFast) << j << " " << radius;
                    for (int D = plain.lowest(); D <= c.dim + 1; ++D) {
                        ASSERT_EQ(plain.list(D), fast.list(D)) << j << " " << radius << " " << D;
                    }
                }
            }
        }
    }
}

TEST(LyapunovNeighbours, ListsHoldOnlyDistantSamplesWithinTheRadius) {
    const std::vector<double> x = LorenzX(3000);
    const std::vector<std::int32_t> grid = GridOf(x, 10, 3);
    // Dimension 3 plus the extra coordinate gives four per vector.
    const int vectors = static_cast<int>(grid.size()) / 4;
    LyapunovNeighbours nb(grid, vectors, 3, 32, 100, NeighbourScan::Indexed);
    for (int j : {1, 500, 1499, vectors - 1}) {
        int idstore = 2;
        nb.clearAll();
        nb.search(j, 300, idstore);
        for (int D = 2; D <= 4; ++D) {
            const std::vector<int>& list = nb.list(D);
            EXPECT_FALSE(list.empty());
            EXPECT_LE(list.size(), 32u);
            for (std::size_t t = 0; t < list.size(); ++t) {
                const int kk = list[t];
                // 30 samples are the delay of 10 times the dimension of 3; closer ones are near in
                // time rather than in state.
                EXPECT_GE(std::abs(kk - j), 30) << "temporal neighbour kept";
                EXPECT_GE(kk, 2);
                // Each neighbour must have a successor in the grid, just as the reference points
                // do.
                EXPECT_LE(kk + 1, vectors);
                if (t > 0) {
                    // Strictly ascending order also rules out duplicates.
                    EXPECT_LT(list[t - 1], kk);
                }
                // List D is bound in its first D coordinates only, each on its own, so the
                // distance is the largest coordinate difference in grid units.
                for (int c = 0; c < D; ++c) {
                    EXPECT_LE(std::abs(nb.vectorAt(kk)[c] - nb.vectorAt(j)[c]), 300);
                }
            }
        }
    }
}

TEST(Lyapunov, IndexedAndPlainScansGiveIdenticalResults) {
    struct Case {
        std::vector<double> x;
        int m, dim;
        double t_sec;
    };
    std::mt19937 rng(3);
    std::vector<double> noise(4096);
    for (double& v : noise) {
        v = std::normal_distribution<double>()(rng);
    }
    const Case cases[] = {{HenonX(4096), 1, 2, 1.0},
                          {LorenzX(4096), 10, 3, 0.01},
                          {LogisticX(4096), 1, 1, 1.0},
                          {noise, 3, 4, 0.5}};
    for (const Case& c : cases) {
        const LyapunovResult fast = RunLya(c.x, c.m, c.dim, c.t_sec, NeighbourScan::Indexed);
        const LyapunovResult plain = RunLya(c.x, c.m, c.dim, c.t_sec, NeighbourScan::Linear);
        ASSERT_TRUE(fast.LYAMatrix && plain.LYAMatrix);
        EXPECT_EQ(fast.Size, plain.Size);
        EXPECT_EQ(fast.counted, plain.counted);
        EXPECT_EQ(fast.beeps, plain.beeps);
        // Compares bytes, not values, so a different last bit or a different sign of zero also
        // fails.
        EXPECT_EQ(0, std::memcmp(fast.LYAMatrix->data(), plain.LYAMatrix->data(),
                                 fast.LYAMatrix->size() * sizeof(double)));
    }
}

TEST(Lyapunov, HenonLargestExponentInBits) {
    const std::vector<double> x = HenonX(4096);
    const LyapunovResult r = RunLya(x, 1, 2, 1.0);
    ASSERT_TRUE(r.refusal.empty());
    ASSERT_GT(r.Size, 0);
    // Literature: 0.42 nats = 0.606 bits per iteration.
    EXPECT_NEAR(Summary(r, 2, 0), 0.42 / kLn2, 0.1 * 0.42 / kLn2);
    EXPECT_NEAR(Summary(r, 2, 0) * kLn2, 0.42, 0.042);
    // The Henon map contracts areas, so the second exponent has to be negative.
    EXPECT_LT(Summary(r, 2, 1), 0.0);
    EXPECT_TRUE(r.LYAMatrix->isReadOnly());
}

TEST(Lyapunov, RowsStartAfterTheTransientAndTheSilentFits) {
    // Every point of this run is counted: 25 transient points, then jmax points; the first
    // 257 fits give no row, so the rows are jmax + 25 - 257.
    const std::vector<double> x = HenonX(4096);
    const LyapunovResult r = RunLya(x, 1, 2, 1.0);
    EXPECT_EQ(r.counted, 2048);
    EXPECT_EQ(r.Size, 2048 + 25 - 257);
    EXPECT_TRUE(r.beeps.empty());
}

TEST(Lyapunov, SummaryIsTheMeanOfTheLastQuarter) {
    const std::vector<double> x = HenonX(4096);
    const LyapunovResult r = RunLya(x, 1, 2, 1.0);
    // With 1816 rows the mean starts at row 1362 and covers the last 454.
    const int first = 3 * r.Size / 4;
    for (int i = 0; i < 2; ++i) {
        double sum = 0.0;
        for (int row = first; row < r.Size; ++row) {
            sum += (*r.LYAMatrix)[static_cast<std::size_t>(row) * 2 + i];
        }
        EXPECT_DOUBLE_EQ(Summary(r, 2, i), sum / (r.Size - first));
    }
}

TEST(Lyapunov, ExponentsArePerTimeUnitOfTheSamplingStep) {
    const std::vector<double> x = HenonX(4096);
    const LyapunovResult one = RunLya(x, 1, 2, 1.0);
    const LyapunovResult two = RunLya(x, 1, 2, 2.0);
    ASSERT_EQ(one.Size, two.Size);
    for (std::size_t i = 0; i < one.LYAMatrix->size(); ++i) {
        // Halving a double is exact here, so equality is demanded without a tolerance. The loop
        // runs over the whole block and so includes the summary row.
        EXPECT_EQ((*two.LYAMatrix)[i], (*one.LYAMatrix)[i] / 2) << i;
    }
}

TEST(Lyapunov, LorenzHasAPositiveAndAZeroExponent) {
    const std::vector<double> x = LorenzX(1 << 16);
    const LyapunovResult r = RunLya(x, 10, 3, 0.01);
    ASSERT_GT(r.Size, 0);
    const double first = Summary(r, 3, 0);
    const double second = Summary(r, 3, 1);
    // Literature: 0.9 nats per time unit; this method gives about 0.7 (bits: 1.0).
    EXPECT_GT(first * kLn2, 0.5);
    EXPECT_LT(first * kLn2, 1.1);
    // A flow has a zero exponent along its own trajectory. An estimate only comes near zero, so
    // the bound is relative to the first exponent.
    EXPECT_LT(std::abs(second), 0.15 * first);
    EXPECT_LT(Summary(r, 3, 2), -1.0);
}

TEST(Lyapunov, DimensionOneHasItsOwnNeighbourList) {
    // The logistic map 4x(1 - x) has the exponent ln 2, one bit per iteration.
    const std::vector<double> x = LogisticX(16384);
    const LyapunovResult r = RunLya(x, 1, 1, 1.0);
    ASSERT_GT(r.Size, 0);
    EXPECT_NEAR(Summary(r, 1, 0), 1.0, 0.1);
}

TEST(Lyapunov, DegenerateSeriesEndWithAnEmptyResult) {
    // A constant series, and one whose single spike is followed by a constant: in the second
    // every fit around the first point fails its QR step at every radius, which without the
    // widening limit would search forever.
    std::vector<double> spike(4096, 0.0);
    spike[0] = 1.0;
    for (const std::vector<double>& x : {std::vector<double>(4096, 3.5), spike}) {
        const LyapunovResult r = RunLya(x, 1, 1, 1.0);
        ASSERT_TRUE(r.refusal.empty());
        EXPECT_EQ(r.Size, 0);
        EXPECT_EQ(r.counted, 0);
        // One short beep for too few counted points, then three long ones for a run without a
        // result.
        const std::vector<Beep> beeps = {{100, 100}, {100, 1000}, {100, 1000}, {100, 1000}};
        EXPECT_EQ(r.beeps, beeps);
        ASSERT_TRUE(r.LYAMatrix);
    }
}

TEST(Lyapunov, ValuesBeyondTenToTheTenKeepTheirGrid) {
    const std::vector<double> x = HenonX(4096);
    const double plain = Summary(RunLya(x, 1, 2, 1.0), 2, 0);
    // Near 1e12 neighbouring doubles are about 0.00012 apart, so a Henon range of roughly 2.5
    // still has some 20000 distinct steps, more than the 8190 units of the grid. Scaling leaves
    // the exponents unchanged because the grid is relative to the range.
    for (auto [scale, offset] : {std::pair{1.0, 1e12}, std::pair{1.0, -1e12}, std::pair{1e11, 0.0},
                                 std::pair{1e-12, 0.0}}) {
        std::vector<double> y(x);
        for (double& v : y) {
            v = v * scale + offset;
        }
        const LyapunovResult r = RunLya(y, 1, 2, 1.0);
        ASSERT_GT(r.Size, 0) << scale << " " << offset;
        EXPECT_NEAR(Summary(r, 2, 0), plain, 0.05 * plain) << scale << " " << offset;
    }
}

TEST(Lyapunov, SingularFitAtTwoPointsGivesAllZeros) {
    // Dimension 1 with delay 200: the first coordinate of the samples 32 ... 99 is 0.5, the
    // same as that of reference point 3, while the second coordinates vary. Points 1 and 2 fit;
    // point 3 finds only displacements of zero in its one-dimensional fit.
    std::vector<double> x = LogisticX(4096);
    for (int i = 31; i < 100; ++i) {
        x[i] = 0.5;
    }
    // Points 1 and 2 lie 0.002 to either side of the 0.5 plateau: close to it, yet with
    // displacements that are not zero. Point 3 lies exactly on it.
    x[0] = 0.502;
    x[1] = 0.498;
    x[2] = 0.5;
    const LyapunovResult r = RunLya(x, 200, 1, 1.0);
    ASSERT_TRUE(r.singularFit);
    // Here Size is the length of the input, not a number of fitted rows, and the zeros fill the
    // summary row too.
    EXPECT_EQ(r.Size, 4096);
    EXPECT_EQ(r.counted, 2);
    for (std::size_t i = 0; i < r.LYAMatrix->size(); ++i) {
        ASSERT_EQ((*r.LYAMatrix)[i], 0.0);
    }
    // Too few points counted, then the three long beeps of a run without a result.
    EXPECT_EQ(r.beeps, (std::vector<Beep>{Beep{100, 100}, Beep{100, 1000}, Beep{100, 1000},
                                          Beep{100, 1000}}));
}

TEST(Lyapunov, RefusesWhatItCannotCompute) {
    const std::vector<double> x = HenonX(1024);
    std::vector<double> withNan(x);
    withNan[10] = std::nan("");
    std::vector<double> withInf(x);
    withInf[10] = INFINITY;
    EXPECT_FALSE(RunLya(x, 0, 2, 1.0).refusal.empty());
    EXPECT_FALSE(RunLya(x, 1, 0, 1.0).refusal.empty());
    EXPECT_FALSE(RunLya(withNan, 1, 2, 1.0).refusal.empty());
    EXPECT_FALSE(RunLya(withInf, 1, 2, 1.0).refusal.empty());
    // A range of about 1e-310: 2 / (amax - amin) overflows, so the grid cannot be formed.
    std::vector<double> tiny(x);
    for (double& v : tiny) {
        // The products are subnormal but still differ, so this is not the constant series, which
        // is accepted. 2 / 2.5e-310 would be about 8e309, beyond the largest double of about
        // 1.8e308.
        v *= 1e-310;
    }
    EXPECT_FALSE(RunLya(tiny, 1, 2, 1.0).refusal.empty());
    EXPECT_FALSE(Lyapunov_main(LyapunovInput{}, {}, {}).refusal.empty());
}

TEST(Lyapunov, ShortSeriesGiveNoRows) {
    const std::vector<double> x = HenonX(200);
    const LyapunovResult r = RunLya(x, 1, 2, 1.0);
    // 200 rows reach the point limit of 100 but never the 258th fit.
    EXPECT_EQ(r.Size, 0);
    EXPECT_EQ(r.counted, 100);
    // No short beep comes first, because the point limit was reached; only the rows are absent.
    EXPECT_EQ(r.beeps, (std::vector<Beep>(3, Beep{100, 1000})));
}

TEST(Lyapunov, ProgressAndStop) {
    const std::vector<double> x = HenonX(4096);
    const LyapunovInput in{x, 4096, 1, 1, 2, 1.0};
    std::vector<int> seen;
    const LyapunovResult r = Lyapunov_main(in, [&](int p) { seen.push_back(p); }, {});
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
    // Percentages may repeat but must not fall.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(seen.back(), 100);
    std::stop_source source;
    const LyapunovResult stopped = Lyapunov_main(
        in,
        [&](int p) {
            // The stop is requested from inside the progress callback, while the computation is
            // under way.
            if (p >= 10) source.request_stop();
        },
        source.get_token());
    EXPECT_TRUE(stopped.stopped);
    // A stopped run has no block at all, unlike a degenerate series, which returns one with Size
    // 0.
    EXPECT_FALSE(stopped.LYAMatrix);
}

TEST(Lyapunov, ReadsTheFirstColumnOfTheRecordsSeries) {
    const std::vector<double> x = HenonX(4096);
    PTSSTR pts;
    pts.TSMatrix = AllocateBlock(x.size() * 2);
    for (std::size_t i = 0; i < x.size(); ++i) {
        (*pts.TSMatrix)[2 * i] = x[i];
        (*pts.TSMatrix)[2 * i + 1] = -7.0;
    }
    HEADER header;
    header.Size = 4096;
    header.ndim = 2;
    header.t_sec = 1.0;
    LYASTRUCT record;
    // The record holds plain pointers to locals, so pts and header must outlive the call that
    // reads them. The second column is a constant -7; reading it instead of the first would give
    // no rows.
    record.pTs = &pts;
    record.pHeader = &header;
    record.delay = 1;
    record.dim_E = 2;
    const LyapunovResult r = Lyapunov_main(LyapunovInputFrom(record), {}, {});
    const LyapunovResult direct = RunLya(x, 1, 2, 1.0);
    ASSERT_EQ(r.Size, direct.Size);
    EXPECT_EQ(Summary(r, 2, 0), Summary(direct, 2, 0));
}

}  // namespace
}  // namespace kov
