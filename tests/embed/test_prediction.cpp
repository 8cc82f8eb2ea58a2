#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <numeric>

#include "Prediction.h"
#include "Series.h"

namespace kov {
namespace {

// Circular autocorrelation of a sine of the given period: cos(2 pi i / period), one column.
std::vector<double> cosineAcf(int n, double period) {
    std::vector<double> a(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) a[i] = std::cos(2.0 * M_PI * i / period);
    return a;
}

std::vector<double> oneBased(const std::vector<double>& x) {
    std::vector<double> t(x.size() + 1, 0.0);
    std::copy(x.begin(), x.end(), t.begin() + 1);
    return t;
}

TEST(AcfDelay, SineTakesTheFirstLagBelowOneOverE) {
    for (double period : {16.0, 37.0, 100.0, 256.0, 1000.0}) {
        const std::vector<double> a = cosineAcf(4096, period);
        int expected = 1;
        while (std::cos(2.0 * M_PI * expected / period) >= 1.0 / std::exp(1.0)) ++expected;
        EXPECT_EQ(AcfDelay(a), expected) << period;
        EXPECT_GT(expected, 0.19 * period);
    }
}

TEST(AcfDelay, CriteriaInTheirOrder) {
    struct Case {
        std::vector<double> a;
        int delay;
    };
    const Case cases[] = {
        {{1, 0.9, 0.0, 0.5, 0.5, 0.5}, 2},     // exactly zero
        {{1, 0.9, 0.8, -0.5, 0.5, 0.5}, 2},    // sign change to the next lag
        {{1, 0.9, 0.5, 0.6, 0.7, 0.8}, 2},     // local minimum
        {{1, 0.9, 0.8, 0.3, 0.31, 0.32}, 3},   // minimum at 3 and below 1/e at 3
        {{1, 0.95, 0.9, 0.85, 0.8, 0.75}, 1},  // none: 1
        {{1, 0.5}, 1},                         // too short to test
    };
    for (const Case& c : cases) EXPECT_EQ(AcfDelay(c.a), c.delay);
}

TEST(FindDistance, HalfAPeriodAroundTheMiddle) {
    // A cosine with its maximum at the middle row: the distance from it grows for half a period
    // on either side.
    for (int period : {10, 40, 64}) {
        const int n = 1024;
        std::vector<double> x(n);
        for (int i = 0; i < n; ++i) x[i] = std::cos(2.0 * M_PI * (i - n / 2) / period);
        EXPECT_EQ(find_distance(x), period / 2) << period;
    }
    EXPECT_EQ(find_distance(std::vector<double>(11, 1.0)), 0);
}

// Smallest maximum-norm distance from point i to any admissible point, by brute force.
double bruteNearest(const std::vector<double>& t, int npts, int ndim, int ndelay, int ncor, int i) {
    double best = 1e10;
    for (int j = 1; j <= npts; ++j) {
        if (std::abs(i - j) <= ncor) continue;
        double d = 0.0;
        for (int m = 0; m < ndim; ++m)
            d = std::max(d, std::abs(t[i + m * ndelay] - t[j + m * ndelay]));
        best = std::min(best, d);
    }
    return best;
}

TEST(NearnNew, FindsTheNearestPointOutsideTheTimeWindow) {
    const std::vector<double> t = oneBased(test::henonX(700));
    for (int ndim : {1, 2, 4}) {
        for (int ncor : {0, 3, 25}) {
            const int ndelay = 2;
            const int npts = 700 - ndelay * ndim;
            const std::vector<std::uint32_t> nn = nearn_new(t, npts, ndim, ndelay, ncor);
            ASSERT_EQ(nn.size(), static_cast<std::size_t>(npts) + 1);
            for (int i = 1; i <= npts; ++i) {
                const int j = static_cast<int>(nn[i]);
                ASSERT_GE(j, 1);
                ASSERT_LE(j, npts);
                ASSERT_GT(std::abs(i - j), ncor) << ndim << " " << ncor << " " << i;
                double d = 0.0;
                for (int m = 0; m < ndim; ++m)
                    d = std::max(d, std::abs(t[i + m * ndelay] - t[j + m * ndelay]));
                ASSERT_EQ(d, bruteNearest(t, npts, ndim, ndelay, ncor, i));
            }
        }
    }
}

TEST(NearnNew, ParallelSearchEqualsSingleThreadedSearch) {
    const int n = 20000;
    // Rounded values: many equal first coordinates, whose order decides between equal distances.
    std::vector<double> x = test::henonX(n);
    for (double& v : x) v = std::round(v * 64.0) / 64.0;
    const std::vector<double> t = oneBased(x);
    for (int ndim : {1, 3, 6}) {
        const int npts = n - 3 * ndim;
        const auto single = nearn_new(t, npts, ndim, 3, 4, {}, 1);
        EXPECT_EQ(nearn_new(t, npts, ndim, 3, 4, {}, 5), single) << ndim;
        EXPECT_EQ(nearn_new(t, npts, ndim, 3, 4, {}, 0), single) << ndim;
        // The order of the whole series serves a search over a prefix of it.
        const std::vector<std::uint32_t> order = FirstCoordinateOrder(t, n);
        EXPECT_EQ(nearn_new(t, npts, ndim, 3, 4, {}, 0, order), single) << ndim;
    }
}

TEST(NearnNew, PointWithoutAdmissibleNeighbourIsItsOwn) {
    const std::vector<double> t = oneBased({0.5, 0.1, 0.9, 0.3});
    const std::vector<std::uint32_t> nn = nearn_new(t, 4, 1, 1, 2);
    // Only points 1 and 4 are farther apart than 2 rows.
    EXPECT_EQ(nn[1], 4u);
    EXPECT_EQ(nn[4], 1u);
    EXPECT_EQ(nn[2], 2u);
    EXPECT_EQ(nn[3], 3u);
}

TEST(FnbSummary, FirstLocalMinimumAsDimension) {
    struct Case {
        std::vector<double> errors;  // the trailing 0 included
        int dim;
    };
    const Case cases[] = {
        {{5, 4, 3, 2, 1, 0}, 0},  // decreasing all the way into the trailing 0
        {{5, 3, 4, 2, 1, 0}, 2},  // first minimum wins over a lower later one
        {{5, 4, 2, 2, 3, 0}, 3},  // a plateau counts as a minimum
        {{1, 2, 3, 4, 5, 0}, 0},  // increasing: none
        {{5, 4, 3, 0, 0}, 4},     // zero at the last dimension: mMax
        {{2, 0}, 0},              // one dimension: nothing to compare
    };
    for (const Case& c : cases) {
        FnbTable table;
        table.errors = c.errors;
        FnbSummary(table);
        EXPECT_EQ(table.final_dim_E, c.dim);
        EXPECT_LE(table.final_dim_E, static_cast<int>(c.errors.size()) - 1);
    }
}

TEST(FnbMain, HenonTableOfElevenElements) {
    const int n = 4096;
    const std::vector<double> x = test::henonX(n);
    // Any autocorrelation whose lag 1 lies below 1/e gives the delay 1.
    std::vector<double> acf(n, 0.1);
    acf[0] = 1.0;
    std::vector<int> percents;
    int announced = -1;
    const FnbResult r =
        Fnb_main(x, n, 1, 10, acf,
                 {[&](int d) { announced = d; }, [&](int p) { percents.push_back(p); }}, {});
    ASSERT_TRUE(r.refusal.empty()) << r.refusal;
    ASSERT_TRUE(r.FNBMatrix);
    ASSERT_EQ(r.FNBMatrix->size(), 11u);
    EXPECT_TRUE(r.FNBMatrix->isReadOnly());
    EXPECT_EQ((*r.FNBMatrix)[10], 0.0);
    EXPECT_EQ(r.final_delay, 1);
    EXPECT_EQ(r.greater_delay, 1);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(percents, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    double sum = 0.0;
    for (int k = 0; k < 10; ++k) {
        EXPECT_GT((*r.FNBMatrix)[k], 0.0);
        sum += (*r.FNBMatrix)[k];
    }
    EXPECT_EQ(r.Mean, static_cast<float>(sum / 11));
    // The map is two-dimensional: one coordinate predicts poorly, two almost perfectly.
    EXPECT_EQ(r.final_dim_E, 2);
    EXPECT_LT((*r.FNBMatrix)[1], 0.1 * (*r.FNBMatrix)[0]);
}

TEST(FnbMain, SineUsesTheAutocorrelationDelayBound) {
    const int n = 4096;
    const double period = 64.0;
    const std::vector<double> x = test::sine(n, period);
    // Two columns: only column 0 of the series and of the autocorrelation counts.
    std::vector<double> ts(2 * n), acf(2 * n);
    const std::vector<double> a = cosineAcf(n, period);
    for (int i = 0; i < n; ++i) {
        ts[2 * i] = x[i];
        ts[2 * i + 1] = 1e6 * (i % 7);
        acf[2 * i] = a[i];
        acf[2 * i + 1] = -1.0;
    }
    const FnbResult r = Fnb_main(ts, n, 2, 10, acf, {}, {});
    ASSERT_TRUE(r.FNBMatrix);
    EXPECT_EQ(r.greater_delay, AcfDelay(a));
    EXPECT_LE(r.final_delay, r.greater_delay);
    EXPECT_EQ(r.final_delay, std::min(AcfDelay(a), test_neighbors(x, 10, AcfDelay(a))));
}

TEST(FnbMain, RefusesASeriesTooShortForTheDelay) {
    // Delay 1 with ten dimensions needs more than 11 rows.
    const int n = 8;
    const std::vector<double> x = test::sine(n, 4.0);
    const FnbResult r = Fnb_main(x, n, 1, 10, std::vector<double>(n, 0.9), {}, {});
    EXPECT_FALSE(r.FNBMatrix);
    EXPECT_FALSE(r.refusal.empty());
    const FnbResult none = Fnb_main(x, n, 1, 10, std::vector<double>(3, 1.0), {}, {});
    EXPECT_FALSE(none.FNBMatrix);
    EXPECT_FALSE(none.refusal.empty());
}

TEST(FnbMain, StoppedRunLeavesNoTable) {
    const int n = 4096;
    const std::vector<double> x = test::henonX(n);
    std::vector<double> acf(n, 0.1);
    std::stop_source source;
    const FnbResult r = Fnb_main(x, n, 1, 10, acf,
                                 {nullptr,
                                  [&](int p) {
                                      if (p >= 30) source.request_stop();
                                  }},
                                 source.get_token());
    EXPECT_FALSE(r.FNBMatrix);
    EXPECT_TRUE(r.refusal.empty());
}

}  // namespace
}  // namespace kov
