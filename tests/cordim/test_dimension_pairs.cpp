/*
 * Holds the fast pair counting of the correlation integral to independent references. plainBin and
 * plainCounts give the expected bins and counts, a k-d tree gives the expected smallest distance,
 * and BudgetFixture turns one full count into the cumulative sums that budgeted counting must
 * reproduce or come close to. Counts and distances are compared for exact equality, except where
 * sampled sums are only estimates, so a change in rounding, in the kernel or in the split over
 * threads fails a test. The generators have fixed seeds, so repeated runs of one build see the
 * same series.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <algorithm>
#include <random>

#include "PlainPairs.h"
#include "dimension_pairs.h"

namespace kov {
namespace {

// Smallest float distance that the plain loop puts into bin b or above.
float edgeOfBin(int b, const CorrBinScale& scale) {
    // The search needs lo below bin b and hi in bin b or above, so b must be at least 1: distance
    // 0 lies in bin 0.
    float lo = 0.0f;
    float hi = std::numeric_limits<float>::max();
    // Ends when lo and hi are neighbouring floats, which leaves hi as the first float of the bin.
    while (std::nextafter(lo, hi) < hi) {
        // For non-negative floats the bit patterns rise with the values, so halving the sum of the
        // patterns halves the number of floats left, and the search takes about 31 steps. The sum
        // of two finite patterns still fits 32 bits. Squaring mid in double is exact, so the
        // square root in plainBin gives mid back.
        const float mid = std::bit_cast<float>(
            (std::bit_cast<std::uint32_t>(lo) + std::bit_cast<std::uint32_t>(hi)) / 2);
        (plainBin(static_cast<double>(mid) * mid, scale) >= b ? hi : lo) = mid;
    }
    return hi;
}

TEST(CorrBinTable, MatchesTheLogarithmAtEveryEdgeAndInBetween) {
    // Ranges from just above the smallest radius to far above it.
    for (double range : {1.22071e-4, 1.2208e-4, 1.3e-4, 2e-4, 0.01, 1.0, 40.0, 3e5, 1e18}) {
        for (int dims : {1, 10}) {
            const CorrBinScale scale = scaleFor(range, dims);
            // A range that rounds down to the smallest radius would leave bins of no width, for
            // which no thresholds exist.
            if (!(scale.delta > 0) || !std::isfinite(scale.delta)) {
                continue;
            }
            const CorrBinTable table(scale);
            for (int b = 1; b < kCorrBins; ++b) {
                // The two assertions below pin the threshold as the smallest double squared
                // distance of bin b: it is in the bin, and the next double down is not.
                double s = table.threshold(b);
                ASSERT_GE(plainBin(s, scale), b) << range;
                ASSERT_LT(plainBin(std::nextafter(s, 0.0), scale), b) << range;
                // Steps back four doubles, so that the eight checks that follow run from four
                // below the threshold to three above it.
                for (int step = 0; step < 4; ++step) {
                    s = std::nextafter(s, 0.0);
                }
                for (int step = 0; step < 8; ++step, s = std::nextafter(s, 1e300)) {
                    ASSERT_EQ(table.bin(s), plainBin(s, scale)) << range << " " << b;
                }
                // The threshold is a double, but plainBin rounds the distance to float first; the
                // square of the first float of the bin must agree as well.
                const double edge = static_cast<double>(edgeOfBin(b, scale));
                ASSERT_EQ(table.bin(edge * edge), plainBin(edge * edge, scale));
            }
            std::mt19937_64 gen(7);
            // Four times the largest squared distance of the range, so the random values also
            // cover distances beyond the scale, which belong in the last bin. Drawing the
            // logarithm evenly gives tiny distances as much weight as large ones.
            const double top = 4.0 * range * range * dims;
            std::uniform_real_distribution<double> logs(-40.0, std::log10(top));
            for (int i = 0; i < 200000; ++i) {
                const double s = std::pow(10.0, logs(gen));
                ASSERT_EQ(table.bin(s), plainBin(s, scale)) << s;
            }
            EXPECT_EQ(table.bin(0.0), 0);
            EXPECT_EQ(table.bin(std::numeric_limits<double>::max()), kCorrBins - 1);
        }
    }
}

void expectSameCounts(const CorrPairCounts& a, const CorrPairCounts& b) {
    // The counts are integers, and maxSquared is also compared without tolerance, so the fast
    // kernels have to form the sum or maximum of squares with the same rounding as the plain loop.
    EXPECT_EQ(a.all, b.all);
    EXPECT_EQ(a.far, b.far);
    EXPECT_EQ(a.maxSquared, b.maxSquared);
}

// One series with its embedding; pairs at most `window` rows apart count in `all` but not in
// `far`.
struct PairCase {
    const char* name;
    std::vector<double> x;
    int delay;
    int dims;
    std::int64_t window;
};

std::vector<PairCase> pairCases() {
    std::vector<PairCase> cases;
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> uni(-3.0, 5.0);
    std::vector<double> noise(900);
    for (double& v : noise) {
        v = uni(gen);
    }
    cases.push_back({"random", noise, 3, 6, 15});

    // Few distinct values: many zero distances and many pairs at the same distance.
    std::uniform_int_distribution<int> level(0, 2);
    std::vector<double> levels(700);
    for (double& v : levels) {
        v = level(gen);
    }
    cases.push_back({"three levels", levels, 2, 4, 0});

    // Differences that are exactly the edges of every bin and the floats beside them.
    const CorrBinScale scale = scaleFor(1.0, 1);
    // Each edge value follows a 0, so with delay 1 and one dimension the neighbouring rows differ
    // by exactly that float and no rounding in the subtraction moves it off the edge.
    std::vector<double> edges = {0.0, 1.0};
    for (int b = 1; b < kCorrBins; ++b) {
        const float e = edgeOfBin(b, scale);
        edges.insert(edges.end(),
                     {0.0, e, 0.0, std::nextafter(e, 0.0f), 0.0, std::nextafter(e, 2.0f)});
    }
    cases.push_back({"bin edges", edges, 1, 1, 3});

    // Bins narrower than a float step of the distance: several thresholds share a cell.
    std::uniform_real_distribution<double> narrow(0.0, 1.2208e-4);
    std::vector<double> tiny(600);
    for (double& v : tiny) {
        v = narrow(gen);
    }
    cases.push_back({"narrow bins", tiny, 1, 1, 2});

    // Each pair has distance 0 and falls into bin 0. As j - k is at least 1, the negative window
    // excludes nothing and `far` must equal `all`.
    cases.push_back({"constant", std::vector<double>(300, 2.5), 1, 3, -5});
    return cases;
}

TEST(CountCorrPairs, EqualsThePlainLoopInBothNormsKernelsAndThreadCounts) {
    for (const PairCase& c : pairCases()) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        // The edge and narrow series only hit their bins with the scale they were built for. The
        // others use 8, the width of the random values' interval from -3 to 5.
        const CorrBinScale scale = name == "bin edges"     ? scaleFor(1.0, 1)
                                   : name == "narrow bins" ? scaleFor(1.2208e-4, 1)
                                                           : scaleFor(8.0, c.dims);
        const CorrBinTable table(scale);
        CorrPairSet set;
        set.x = c.x;
        // Keeps the last delayed value inside the series: for the random case n is 900 - 3 * 6 =
        // 882, and the highest index read is 881 + 5 * 3 = 896.
        set.n = static_cast<std::int64_t>(c.x.size()) - c.delay * c.dims;
        set.delay = c.delay;
        set.dims = c.dims;
        set.window = c.window;
        for (Norm norm : {Norm::Euclidean, Norm::Maximum}) {
            set.norm = norm;
            // The slow reference runs once per norm and serves all six combinations of kernel and
            // thread number.
            const CorrPairCounts plain =
                plainCounts(c.x, set.n, c.delay, c.dims, c.window, scale, norm);
            for (CorrPairKernel kernel : {CorrPairKernel::Fastest, CorrPairKernel::Portable}) {
                set.kernel = kernel;
                for (unsigned threads : {1u, 3u, 0u}) {
                    const auto fast = CountCorrPairs(set, table, threads, {}, std::stop_token{});
                    ASSERT_TRUE(fast);
                    expectSameCounts(*fast, plain);
                }
            }
        }
    }
}

TEST(CountCorrPairs, CountsTheShareOfEachDiagonal) {
    std::mt19937_64 gen(5);
    std::normal_distribution<double> normal;
    std::vector<double> x(5000);
    for (double& v : x) {
        v = normal(gen);
    }
    const CorrBinScale scale = scaleFor(8.0, 4);
    CorrPairSet set;
    set.x = x;
    set.n = 4980;
    set.delay = 5;
    set.dims = 4;
    set.window = 7;
    set.norm = Norm::Maximum;
    set.share = 0.3;
    // The reference takes its segments from CorrSampledSegment with the same set, so the equality
    // below shows that the same pairs are counted, not that their number is right; the last check
    // covers that.
    const CorrPairCounts plain =
        plainCounts(x, set.n, set.delay, set.dims, set.window, scale, set.norm, &set);
    const auto fast = CountCorrPairs(set, CorrBinTable(scale), 4, {}, std::stop_token{});
    ASSERT_TRUE(fast);
    expectSameCounts(*fast, plain);
    std::uint64_t far = 0;
    // Counts are stored by bin and then dimension, so stepping by dims sums dimension 1 over the
    // bins. Each far pair adds one there, which makes the sum the number of far pairs.
    for (std::size_t i = 0; i < plain.far.size(); i += static_cast<std::size_t>(set.dims)) {
        far += plain.far[i];
    }
    EXPECT_EQ(CorrFarPairs(set), far);
    // Diagonals 8 to 4979 hold 4972 + 4971 + ... + 1 = 4972 * 4973 / 2 pairs, of which 0.3 are
    // wanted. The tolerance allows about one pair of rounding per diagonal.
    EXPECT_NEAR(static_cast<double>(far), 0.3 * (4980.0 - 8) * (4980.0 - 7) / 2, 4980.0);
}

TEST(CountCorrPairs, ReportsRisingPercentagesEndingAtHundred) {
    std::vector<double> x(500);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = std::sin(0.1 * static_cast<double>(i));
    }
    const CorrBinScale scale = scaleFor(2.0, 2);
    std::vector<int> seen;
    const auto counts = CountCorrPairs(
        x, 480, 5, 2, 5, CorrBinTable(scale), 2, [&](int p) { seen.push_back(p); },
        std::stop_token{});
    ASSERT_TRUE(counts);
    ASSERT_FALSE(seen.empty());
    // Repeated percentages pass; only a step backwards fails.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
}

TEST(CountCorrPairs, StopsWithoutCounts) {
    std::vector<double> x(2000, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<double>(i % 17);
    }
    std::stop_source source;
    // The first progress report asks for the stop, so the count is interrupted while it runs. It
    // must then return nothing rather than partial counts.
    const auto counts = CountCorrPairs(
        x, 1990, 1, 3, 2, CorrBinTable(scaleFor(17.0, 3)), 2, [&](int) { source.request_stop(); },
        source.get_token());
    EXPECT_FALSE(counts);
}

// The correlation sums' counts of a noisy Henon series, in both norms.
struct BudgetFixture {
    std::vector<double> x;
    CorrPairSet set;
    CorrBinScale scale;
    std::vector<std::uint64_t> exactWithin;  // every pair, cumulative, [k * kCorrBins + b]

    explicit BudgetFixture(Norm norm) {
        std::mt19937_64 gen(3);
        std::normal_distribution<double> noise(0.0, 1e-3);
        double a = 0.1;
        double b = 0.1;
        for (int i = 0; i < 6100; ++i) {
            const double next = 1.0 - 1.4 * a * a + b;
            b = 0.3 * a;
            a = next;
            // The first 100 iterations are dropped to let the map settle on its attractor, leaving
            // 6000 values. The noise goes only into the stored value, not back into the map.
            if (i >= 100) {
                x.push_back(a + noise(gen));
            }
        }
        set.x = x;
        set.n = 5990;
        set.delay = 2;
        set.dims = 4;
        set.window = 5;
        set.norm = norm;
        // The scale ends at distance 4 whatever dims is; a larger Euclidean distance counts in the
        // last bin.
        scale = scaleFor(4.0, 1);
        const auto all = CountCorrPairs(set, CorrBinTable(scale), 2, {}, std::stop_token{});
        exactWithin.assign(static_cast<std::size_t>(set.dims) * kCorrBins, 0);
        for (int k = 0; k < set.dims; ++k) {
            std::uint64_t running = 0;
            for (int bin = 0; bin < kCorrBins; ++bin) {
                // Goes from counts per bin, ordered by bin and then dimension, to running sums
                // ordered by dimension and then bin, the layout of CorrSums' `within`.
                running += all->far[static_cast<std::size_t>(bin) * set.dims + k];
                exactWithin[static_cast<std::size_t>(k) * kCorrBins + bin] = running;
            }
        }
    }
};

TEST(CountCorrSums, EveryPairWhenTheBudgetCoversThem) {
    const BudgetFixture f(Norm::Maximum);
    const double all = static_cast<double>(CorrFarPairs(f.set));
    // A budget of 0 and one of half the pairs must also lead to the full count, shown by
    // sampledFrom standing past the last bin.
    for (double budget : {0.0, all / 2, all}) {
        const auto c = CountCorrSums(f.set, CorrBinTable(f.scale), budget, 3, {}, std::stop_token{});
        ASSERT_TRUE(c);
        EXPECT_EQ(c->within, f.exactWithin);
        EXPECT_EQ(c->sampledFrom, kCorrBins);
        EXPECT_TRUE(std::all_of(c->among.begin(), c->among.end(), [&](double v) { return v == all; }));
    }
}

TEST(CountCorrSums, ExactBelowTheLimitAndCloseAboveOnAnyThreadCount) {
    for (Norm norm : {Norm::Maximum, Norm::Euclidean}) {
        const BudgetFixture f(norm);
        const CorrBinTable table(f.scale);
        const double all = static_cast<double>(CorrFarPairs(f.set));
        // The budget of a tenth of the pairs forces sampling. The choice of sample may not depend
        // on the threads, so both runs must agree exactly.
        const auto one = CountCorrSums(f.set, table, all / 10, 1, {}, std::stop_token{});
        const auto many = CountCorrSums(f.set, table, all / 10, 0, {}, std::stop_token{});
        ASSERT_TRUE(one && many);
        EXPECT_EQ(one->within, many->within);
        EXPECT_EQ(one->among, many->among);
        // Makes sure both branches below are reached: some bins are counted in full and some are
        // sampled.
        ASSERT_GT(one->sampledFrom, 10);
        ASSERT_LT(one->sampledFrom, kCorrBins);
        for (int k = 0; k < f.set.dims; ++k) {
            for (int b = 0; b < kCorrBins; ++b) {
                const std::size_t at = static_cast<std::size_t>(k) * kCorrBins + b;
                const double exact = static_cast<double>(f.exactWithin[at]) / all;
                // Sampled and full entries rest on different numbers of pairs, so each count is
                // divided by its own `among` before the shares are compared.
                const double counted = static_cast<double>(one->within[at]) / one->among[at];
                if (k == 0 || b < one->sampledFrom) {
                    ASSERT_EQ(one->within[at], f.exactWithin[at]) << k << " " << b;
                    ASSERT_EQ(one->among[at], all);
                } else if (one->within[at] >= 1000) {
                    // A tenth of the pairs, from reference rows spread over the series.
                    ASSERT_NEAR(counted, exact, 0.1 * exact) << k << " " << b;
                }
            }
        }
    }
}

TEST(CorrSmallestDistance, EqualsTheKdTreesNearestNeighbours) {
    const BudgetFixture f(Norm::Maximum);
    std::vector<double> levels(3000);
    std::mt19937_64 gen(9);
    std::uniform_int_distribution<int> level(0, 4);
    for (double& v : levels) {
        v = 0.5 * level(gen);  // many pairs at distance 0, which the floor skips
    }
    const std::vector<double>* series[] = {&f.x, &levels};
    for (const std::vector<double>* x : series) {
        for (Norm norm : {Norm::Maximum, Norm::Euclidean}) {
            for (int dims : {1, 2, 5}) {
                CorrPairSet set;
                set.x = *x;
                set.n = static_cast<std::int64_t>(x->size()) - 3 * dims;
                set.delay = 3;
                set.dims = dims;
                set.window = 4;
                set.norm = norm;
                const DelayVectors v{*x, set.delay, dims, set.n};
                const KdTree tree(v, norm);
                // Far below the 0.5 between neighbouring levels, so it removes the zero distances
                // without touching a real one.
                const double floor = 1e-12;
                double expected = std::numeric_limits<double>::infinity();
                for (std::int64_t i = 0; i < set.n; ++i) {
                    // The smallest distance over all pairs is the least of the rows'
                    // nearest-neighbour distances, with the same window and floor applied to each
                    // search.
                    expected = std::min(expected, tree.nearest(i, set.window, floor).distance);
                }
                for (unsigned threads : {1u, 4u}) {
                    EXPECT_EQ(CorrSmallestDistance(set, floor, threads, {}), expected)
                        << dims << " " << static_cast<int>(norm);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kov
