/*
 * Checks the table Calc_ACF_2 builds from an autocorrelation series. The first test compares the
 * cells with RawQ, a plain sum written out here, and does so exactly, so the order of the
 * floating-point steps in RawQ matters. The other tests cover noise, a very short series, a
 * stopped run, too few values and an all-zero input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Acf_2.h"
#include "StatsFixtures.h"

namespace kov {
namespace {

constexpr int kN = 1024;
constexpr int kD = 2;

// An autocorrelation-like column 0 with rho(0) = 2 (so normalised and raw rows differ) and a
// column 1 the job must not read.
std::vector<double> Rho() {
    return test::MakeSeries(kN, kD, [](int L, int c) {
        return c == 0 ? 2.0 * std::cos(0.05 * L) * std::exp(-L / 300.0) : 1e9;
    });
}

// For d = 3 this is sqrt(2 * rho(tau)^2 + rho(2 * tau)^2). The caller must keep tau * (d - 1)
// below kN, and the factor kD steps along column 0.
double RawQ(const std::vector<double>& rho, int d, int tau) {
    double s = 0.0;
    for (int k = 1; k <= d - 1; ++k) {
        const double r = rho[static_cast<std::size_t>(tau * k * kD)];
        s += (d - k) * (r * r);
    }
    return std::sqrt(s);
}

TEST(Calc_ACF_2, TableFollowsTheDefinition) {
    const std::vector<double> rho = Rho();
    std::vector<int> progress;
    SqAcfResult r = Calc_ACF_2(rho, kN, kD, [&](int p) { progress.push_back(p); }, {});
    ASSERT_TRUE(r.SQACFMatrix);
    EXPECT_TRUE(r.SQACFMatrix->isReadOnly());
    const MatrixBlock& q = *r.SQACFMatrix;
    ASSERT_EQ(q.size(), static_cast<std::size_t>(kN) * 10);
    // 1024 / 9 gives 113, the last lag whose rows are divided by their lag-zero value.
    const int T = kN / 9;
    for (int tau = 0; tau < kN; ++tau) {
        // Dimensions 2 to 10 fill nine of the ten columns, and the last stays zero.
        EXPECT_EQ(q[tau * 10 + 9], 0.0) << tau;
        for (int d = 2; d <= 10; ++d) {
            const double v = q[tau * 10 + d - 2];
            // For d = 10 the limit is 113, so lag 113 is already zero although 9 * 113 = 1017
            // still lies inside the series.
            if (tau >= kN / (d - 1)) {
                EXPECT_EQ(v, 0.0) << d << " " << tau;
            } else if (tau <= T) {
                EXPECT_EQ(v, RawQ(rho, d, tau) / RawQ(rho, d, 0)) << d << " " << tau;
            } else {
                EXPECT_EQ(v, RawQ(rho, d, tau)) << d << " " << tau;
            }
        }
    }
    for (int d = 2; d <= 10; ++d) {
        EXPECT_EQ(q[d - 2], 1.0);
    }
    // Above N/9 the d = 2 column is the raw |rho(tau)|.
    EXPECT_EQ(q[(T + 1) * 10], std::fabs(rho[(T + 1) * kD]));
    ASSERT_EQ(progress.size(), static_cast<std::size_t>(T + 1));
    EXPECT_EQ(progress.front(), 10 * 100 / T);
    // With T = 113 the reports run from 8 to 108, so the last one passes 100.
    EXPECT_EQ(progress.back(), (T + 10) * 100 / T);
}

TEST(Calc_ACF_2, WhiteNoiseIsNearZeroBeyondLagZero) {
    constexpr int n = 4096;
    std::vector<double> rho = test::NoiseValues(n, 7);
    for (double& v : rho) {
        v *= 0.01;
    }
    // With rho(0) = 1 and the other values at most 0.01 in size, the weights cancel in the
    // quotient and no entry exceeds about 0.01.
    rho[0] = 1.0;
    SqAcfResult r = Calc_ACF_2(rho, n, 1, {}, {});
    ASSERT_TRUE(r.SQACFMatrix);
    for (int tau = 1; tau <= n / 9; ++tau) {
        for (int c = 0; c < 9; ++c) {
            EXPECT_LT((*r.SQACFMatrix)[tau * 10 + c], 0.02);
        }
    }
}

TEST(Calc_ACF_2, ShortSeriesAndStopAndBadInput) {
    const std::vector<double> rho = {1.0, 0.5, 0.25, 0.125};
    std::vector<int> progress;
    SqAcfResult shortRun = Calc_ACF_2(rho, 4, 1, [&](int p) { progress.push_back(p); }, {});
    ASSERT_TRUE(shortRun.SQACFMatrix);
    // Here 4 / 9 is 0, so a percentage of T would divide by zero; a single report of 100 is
    // expected.
    EXPECT_EQ(progress, std::vector<int>{100});
    EXPECT_EQ((*shortRun.SQACFMatrix)[0], 1.0);

    std::stop_source stop;
    stop.request_stop();
    SqAcfResult stopped = Calc_ACF_2(rho, 4, 1, {}, stop.get_token());
    EXPECT_FALSE(stopped.SQACFMatrix);
    // A null matrix with an empty refusal means stopped; with a text it means refused.
    EXPECT_TRUE(stopped.refusal.empty());

    SqAcfResult tooShort = Calc_ACF_2(rho, 8, 1, {}, {});
    EXPECT_FALSE(tooShort.SQACFMatrix);
    EXPECT_FALSE(tooShort.refusal.empty());
}

// Dividing by the zero lag would give NaN, which EXPECT_EQ never accepts.
TEST(Calc_ACF_2, ZeroLagZeroKeepsRawValues) {
    const std::vector<double> rho(64, 0.0);
    SqAcfResult r = Calc_ACF_2(rho, 64, 1, {}, {});
    ASSERT_TRUE(r.SQACFMatrix);
    for (double v : r.SQACFMatrix->values()) {
        EXPECT_EQ(v, 0.0);
    }
}

}  // namespace
}  // namespace kov
