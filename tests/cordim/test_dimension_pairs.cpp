/*
 * Holds the fast pair counting to the plain loop of PlainPairs.h, with exact equality throughout.
 * First the table that turns a squared distance into a bin is compared with the logarithm, mostly
 * around the bin edges, where a rounding difference would show. Then whole counts are compared on
 * series chosen for awkward distances and for several thread counts. The last tests cover progress
 * reports and stopping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "PlainPairs.h"
#include "dimension_pairs.h"

namespace kov {
namespace {

// Smallest float distance that the plain loop puts into bin b or above.
float edgeOfBin(int b, const CorrBinScale& scale) {
    // Bisects over bit patterns instead of values: non-negative floats sort like their bits, so
    // about 31 halvings reach two neighbouring floats. `lo` stays below bin b and `hi` in b or
    // above, which needs b >= 1, since distance 0 is already in bin 0.
    float lo = 0.0f;
    float hi = std::numeric_limits<float>::max();
    while (std::nextafter(lo, hi) < hi) {
        // Neither pattern exceeds that of the largest float, so the sum fits in 32 bits. The
        // double product of two floats is exact, so plainBin gets `mid` back from the square root.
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
            // The negated comparison also catches NaN, for which a plain delta <= 0 would be
            // false.
            if (!(scale.delta > 0) || !std::isfinite(scale.delta)) {
                continue;
            }
            const CorrBinTable table(scale);
            for (int b = 1; b < kCorrBins; ++b) {
                double s = table.threshold(b);
                // Together these two checks pin the threshold down to one double: it is in bin b
                // or above, and the next double below it is not.
                ASSERT_GE(plainBin(s, scale), b) << range;
                ASSERT_LT(plainBin(std::nextafter(s, 0.0), scale), b) << range;
                for (int step = 0; step < 4; ++step) {
                    s = std::nextafter(s, 0.0);
                }
                // Starts four doubles below the threshold and walks eight in a row, up to three
                // above it.
                for (int step = 0; step < 8; ++step, s = std::nextafter(s, 1e300)) {
                    ASSERT_EQ(table.bin(s), plainBin(s, scale)) << range << " " << b;
                }
                // The square of the float edge is tested separately because the threshold lies
                // lower: distances just under the edge already round up to it when narrowed to
                // float.
                const double edge = static_cast<double>(edgeOfBin(b, scale));
                ASSERT_EQ(table.bin(edge * edge), plainBin(edge * edge, scale));
            }
            std::mt19937_64 gen(7);
            const double top = 4.0 * range * range * dims;
            // Drawing the exponent evenly gives tiny distances as many samples as large ones. The
            // top is four times the largest squared distance of the scale, so the clipping into
            // the last bin is tried too.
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

// The largest squared distance is compared without tolerance as well, so the fast loop has to
// arrive at the same double as the plain one.
void expectSameCounts(const CorrPairCounts& a, const CorrPairCounts& b) {
    EXPECT_EQ(a.all, b.all);
    EXPECT_EQ(a.far, b.far);
    EXPECT_EQ(a.maxSquared, b.maxSquared);
}

// The name is more than a label: the test picks the bin scale by it, so renaming "bin edges" or
// "narrow bins" has to be done there too.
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
    // With window 0 all pairs are also far pairs, as they are at least one row apart.
    cases.push_back({"three levels", levels, 2, 4, 0});

    // Differences that are exactly the edges of every bin and the floats beside them.
    const CorrBinScale scale = scaleFor(1.0, 1);
    std::vector<double> edges = {0.0, 1.0};
    for (int b = 1; b < kCorrBins; ++b) {
        const float e = edgeOfBin(b, scale);
        // The zeros make the differences exact: e - 0 is e itself, with no rounding.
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

    // All distances are 0 and fall into bin 0. The negative window excludes nothing, since j - k
    // is at least 1.
    cases.push_back({"constant", std::vector<double>(300, 2.5), 1, 3, -5});
    return cases;
}

TEST(CountCorrPairs, EqualsThePlainLoopOnOneAndOnManyThreads) {
    for (const PairCase& c : pairCases()) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        // The scale need not come from the data, as both counts use the same one. A constant
        // series has range 0 and could not supply a usable scale, while 8 is the full span of the
        // random values, -3 to 5.
        const CorrBinScale scale = name == "bin edges"     ? scaleFor(1.0, 1)
                                   : name == "narrow bins" ? scaleFor(1.2208e-4, 1)
                                                           : scaleFor(8.0, c.dims);
        const CorrBinTable table(scale);
        const std::int64_t n = static_cast<std::int64_t>(c.x.size()) - c.delay * c.dims;
        const CorrPairCounts plain = plainCounts(c.x, n, c.delay, c.dims, c.window, scale);
        // The counts must not depend on how the pairs are split among threads.
        for (unsigned threads : {1u, 3u, 0u}) {
            const auto fast = CountCorrPairs(c.x, n, c.delay, c.dims, c.window, table, threads, {},
                                             std::stop_token{});
            ASSERT_TRUE(fast);
            expectSameCounts(*fast, plain);
        }
    }
}

TEST(CountCorrPairs, ReportsRisingPercentagesEndingAtHundred) {
    std::vector<double> x(500);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = std::sin(0.1 * static_cast<double>(i));
    }
    const CorrBinScale scale = scaleFor(2.0, 2);
    std::vector<int> seen;
    // The highest row read is 479 + 5 = 484, within the 500 values. The callback fills the vector
    // without a lock, so the test relies on reports not overlapping.
    const auto counts = CountCorrPairs(
        x, 480, 5, 2, 5, CorrBinTable(scale), 2, [&](int p) { seen.push_back(p); },
        std::stop_token{});
    ASSERT_TRUE(counts);
    ASSERT_FALSE(seen.empty());
    // is_sorted lets equal neighbours pass, so a repeated percentage is allowed but a falling one
    // is not.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
}

TEST(CountCorrPairs, StopsWithoutCounts) {
    std::vector<double> x(2000, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<double>(i % 17);
    }
    std::stop_source source;
    const auto counts = CountCorrPairs(
        x, 1990, 1, 3, 2, CorrBinTable(scaleFor(17.0, 3)), 2, [&](int) { source.request_stop(); },
        source.get_token());
    // A stop has to give an empty result, not the counts gathered so far.
    EXPECT_FALSE(counts);
}

}  // namespace
}  // namespace kov
