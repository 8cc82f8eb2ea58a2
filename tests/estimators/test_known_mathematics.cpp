// The reference estimators against the invariants of the textbook systems, with the defaults
// unchanged between systems.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stop_token>

#include "Systems.h"
#include "corrsum.h"
#include "fnn.h"
#include "maxlyap.h"
#include "mutual_hist.h"
#include "neighbours.h"
#include "surrogates.h"

namespace kov {
namespace {

using namespace kov::test;

// A power of two, 16384, because the correlation sums and surrogates of these tests share their
// series with transforms that need one.
constexpr int kN = 1 << 14;

// Sets only delay and dimension and leaves the rest at the defaults. An empty optional means a
// stopped run, a non-empty refusal means unusable input; neither may occur here.
MaxLyapResult maxLyap(const std::vector<double>& x, double t_sec, int delay, int dim) {
    MaxLyapParams p;
    p.delay = delay;
    p.dim = dim;
    std::optional<MaxLyapResult> r =
        CalcMaxLyapunov(x, static_cast<int>(x.size()), 1, t_sec, p, {}, {});
    EXPECT_TRUE(r.has_value());
    EXPECT_EQ(r->refusal, "");
    return *r;
}

// Estimates come from the embeddings up to dimMax; apart from it and the delay the defaults hold.
CorrSumResult corrSum(const std::vector<double>& x, double t_sec, int delay, int dimMax) {
    CorrSumParams p;
    p.delay = delay;
    p.dimMax = dimMax;
    std::optional<CorrSumResult> r =
        CalcCorrSum(x, static_cast<int>(x.size()), 1, t_sec, p, {}, {});
    EXPECT_TRUE(r.has_value());
    EXPECT_EQ(r->refusal, "");
    return *r;
}

// The default highest dimension applies, so the search is not told where the answer lies.
FnnResult fnn(const std::vector<double>& x, int delay) {
    FnnParams p;
    p.delay = delay;
    std::optional<FnnResult> r = CalcFnn(x, static_cast<int>(x.size()), 1, p, {}, {});
    EXPECT_TRUE(r.has_value());
    EXPECT_EQ(r->refusal, "");
    return *r;
}

struct LyapCase {
    const char* name;
    // A plain function pointer, which the lambdas without captures convert to; the series is built
    // when its case runs, not when the program starts.
    std::vector<double> (*series)();
    double t_sec;
    int delay;
    int dim;
    double expected;  // per time unit
    double share;     // allowed relative deviation
};

// Lorenz x rises at about 2.3 per time unit over its first 0.5 time units (the separations
// turning into the unstable direction) before the straight stretch at lambda_1; the rule takes
// the longer one. With 20 % noise the estimate must stay within 25 %.
const LyapCase kLyapCases[] = {
    {"Henon", [] { return HenonX(kN); }, 1.0, 1, 2, 0.419, 0.05},
    {"logistic", [] { return LogisticX(kN); }, 1.0, 1, 1, std::numbers::ln2, 0.03},
    {"Lorenz", [] { return LorenzX(kN); }, 0.01, 10, 3, 0.906, 0.10},
    {"Lorenz t 0.05", [] { return LorenzX(kN, 0.05); }, 0.05, 2, 3, 0.906, 0.10},
    {"noisy Lorenz", [] { return WithNoise(LorenzX(kN), 0.2); }, 0.01, 10, 3, 0.906, 0.25},
    // The divergence curve of Roessler x bends: 0.075 per time unit over its first 60 steps,
    // then straight at 0.057 up to step 580 (m 3 ... 5, tau 8 or 15, 2^15 ... 2^17 points at
    // 0.1). The longest straight range is the second part, so the method gives 0.057 for 0.071.
    {"Roessler", [] { return RosslerX(1 << 16); }, 0.1, 15, 3, 0.057, 0.05},
};

TEST(MaxLyapunov, ReproducesTheLargestExponentOfChaoticSystems) {
    for (const LyapCase& c : kLyapCases) {
        SCOPED_TRACE(c.name);
        const MaxLyapResult r = maxLyap(c.series(), c.t_sec, c.delay, c.dim);
        EXPECT_TRUE(r.straight);
        EXPECT_TRUE(r.rising);
        EXPECT_EQ(r.warning, "");
        EXPECT_NEAR(r.lambdaNats, c.expected, c.share * c.expected);
        EXPECT_NEAR(r.lambdaBits, r.lambdaNats / std::numbers::ln2, 1e-12);
        EXPECT_LT(r.lambdaError, kMaxLyapSlopeErrorShare * r.lambdaNats);
    }
}

// A positive kantzRadius averages over the neighbours within that distance instead of following a
// single nearest one; both ways must give the same exponent.
TEST(MaxLyapunov, KantzNeighbourhoodAverageAgrees) {
    MaxLyapParams p;
    p.delay = 1;
    p.dim = 2;
    p.kantzRadius = 0.01;
    const std::vector<double> x = HenonX(kN);
    const std::optional<MaxLyapResult> r = CalcMaxLyapunov(x, kN, 1, 1.0, p, {}, {});
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->straight);
    EXPECT_NEAR(r->lambdaNats, 0.419, 0.05 * 0.419);
}

TEST(MaxLyapunov, AutomaticRangeSkipsTheInitialTransientOfAFlow) {
    const MaxLyapResult r = maxLyap(LorenzX(kN), 0.01, 10, 3);
    // In steps of 0.01: the fit begins later than 0.1 time units, when the neighbours have turned
    // towards the expanding direction.
    EXPECT_GT(r.fitFirst, 10);
    // A range forced to start at k = 0 takes in the transient and is no straight line.
    MaxLyapResult forced = r;
    // Refits in place, hence the copy above; only the range changes, the divergence curve stays as
    // calculated.
    FitMaxLyapunov(forced, 0, r.fitLast, 0.1);
    EXPECT_FALSE(forced.straight);
}

TEST(MaxLyapunov, FitRangeSetterRecomputesTheSlope) {
    MaxLyapResult r = maxLyap(HenonX(kN), 1.0, 1, 2);
    const double automatic = r.lambdaNats;
    FitMaxLyapunov(r, 2, 8, 0.1);
    EXPECT_EQ(r.fitFirst, 2);
    EXPECT_EQ(r.fitLast, 8);
    EXPECT_NEAR(r.lambdaNats, automatic, 0.05);
    EXPECT_EQ(r.warning, "");
    FitMaxLyapunov(r, 40, 60, 0.1);  // saturated: no divergence left, obeyed with a warning
    EXPECT_EQ(r.fitFirst, 40);
    EXPECT_NEAR(r.lambdaNats, 0.0, 0.02);
    EXPECT_FALSE(r.rising);
    EXPECT_FALSE(r.warning.empty());
    FitMaxLyapunov(r, 5, 5, 0.1);  // a single point fits no line
    EXPECT_EQ(r.fitFirst, -1);
}

TEST(MaxLyapunov, SineIsNearZeroAndNoiseHasNoRisingRange) {
    const MaxLyapResult sine = maxLyap(SineX(kN), 1.0, 12, 2);
    EXPECT_NEAR(sine.lambdaNats, 0.0, 0.005);
    for (int n : {kN, 100}) {
        const MaxLyapResult noise = maxLyap(WhiteNoise(n), 1.0, 1, 2);
        EXPECT_FALSE(noise.straight);
        EXPECT_EQ(noise.fitFirst, -1);
        EXPECT_EQ(noise.warning, kMaxLyapNoRise);
    }
}

// The curve of 100 Henon points saturates after about ten steps; the range must be the rise,
// never the plateau after it.
TEST(MaxLyapunov, FewPointsFitTheRiseNotTheSaturation) {
    const MaxLyapResult r = maxLyap(HenonX(100), 1.0, 1, 2);
    ASSERT_GE(r.fitFirst, 0);
    EXPECT_LE(r.fitLast, r.searchLast);
    EXPECT_TRUE(r.rising);
    EXPECT_NEAR(r.lambdaNats, 0.419, 0.15);
}

// Compares D2 and K2 with known values: a sine traces a closed curve of dimension 1, and the
// logistic map at r = 4 has the entropy ln 2.
TEST(CorrSum, CorrelationDimensionAndEntropy) {
    const CorrSumResult henon = corrSum(HenonX(kN), 1.0, 1, 6);
    EXPECT_NEAR(henon.d2, 1.22, 0.04);
    // K2 at m_max 6 lies above its limit 0.325, which it approaches only as m grows.
    EXPECT_GE(henon.k2, 0.30);
    EXPECT_LE(henon.k2, 0.42);

    const CorrSumResult logistic = corrSum(LogisticX(kN), 1.0, 1, 6);
    EXPECT_NEAR(logistic.k2, std::numbers::ln2, 0.1 * std::numbers::ln2);

    const CorrSumResult sine = corrSum(SineX(kN), 1.0, 12, 6);
    EXPECT_NEAR(sine.d2, 1.0, 0.05);
}

// 2^16 points: at 2^14 the slopes of Lorenz x still fall with the radius (D2 2.14).
TEST(CorrSum, CorrelationDimensionOfLorenz) {
    const CorrSumResult lorenz = corrSum(LorenzX(1 << 16), 0.01, 10, 6);
    EXPECT_NEAR(lorenz.d2, 2.05, 0.06);
}

// Scaling the data only shifts the curve along the logarithmic radius axis, so slopes and
// entropies must stay while the radii grow by the factor. A radius fixed in absolute units would
// fail here.
TEST(CorrSum, EstimatesDoNotDependOnTheUnits) {
    const CorrSumResult unit = corrSum(HenonX(kN), 1.0, 1, 6);
    for (double factor : {1e-3, 1e3}) {
        SCOPED_TRACE(factor);
        const CorrSumResult scaled = corrSum(Scaled(HenonX(kN), factor), 1.0, 1, 6);
        EXPECT_NEAR(scaled.d2, unit.d2, 1e-3);
        EXPECT_NEAR(scaled.k2, unit.k2, 1e-3);
        // The tolerance is relative, one part in a thousand of the expected radius, since the
        // factors lie a million apart.
        EXPECT_NEAR(scaled.eps[static_cast<std::size_t>(scaled.plateauFirst)],
                    factor * unit.eps[static_cast<std::size_t>(unit.plateauFirst)],
                    1e-3 * factor * unit.eps[static_cast<std::size_t>(unit.plateauFirst)]);
    }
}

// White noise has no plateau; 500 Henon points at m_max 60 give slopes that agree but a D2
// far above what 440 vectors can resolve.
TEST(CorrSum, RefusesWhatThePointsCannotResolve) {
    CorrSumParams p;
    p.delay = 1;
    p.dimMax = 20;
    const std::vector<double> noise = WhiteNoise(kN);
    const std::optional<CorrSumResult> n = CalcCorrSum(noise, kN, 1, 1.0, p, {}, {});
    ASSERT_TRUE(n);
    EXPECT_EQ(n->plateauFirst, -1);
    EXPECT_FALSE(n->warning.empty());

    p.dimMax = 60;
    const std::vector<double> few = HenonX(500);
    std::optional<CorrSumResult> h = CalcCorrSum(few, 500, 1, 1.0, p, {}, {});
    ASSERT_TRUE(h);
    EXPECT_EQ(h->plateauFirst, -1);
    EXPECT_NE(h->warning.find("cannot be resolved with 440 points"), std::string::npos)
        << h->warning;
    // A plateau the user sets is kept, with the same warning.
    ASSERT_TRUE(SetCorrSumPlateau(*h, h->eps[40], h->eps[60]));
    EXPECT_GT(h->d2, h->resolvable());
    EXPECT_NE(h->warning.find("cannot be resolved"), std::string::npos);
}

TEST(CorrSum, PlateauSetterRecomputesTheEstimates) {
    CorrSumResult r = corrSum(HenonX(kN), 1.0, 1, 6);
    const double d2 = r.d2;
    const double lo = r.eps[static_cast<std::size_t>(r.plateauFirst)];
    const double hi = r.eps[static_cast<std::size_t>(r.plateauLast)];
    // Setting the range the search itself found must reproduce its D2, so both paths have to
    // average in the same way.
    ASSERT_TRUE(SetCorrSumPlateau(r, lo, hi));
    EXPECT_DOUBLE_EQ(r.d2, d2);
    // A dragged range: D2 and K2 follow as the means over the grid points inside it.
    ASSERT_TRUE(SetCorrSumPlateau(r, r.eps[60], r.eps[64]));
    EXPECT_EQ(r.plateauFirst, 60);
    EXPECT_EQ(r.plateauLast, 64);
    double slope = 0.0;
    double k2 = 0.0;
    for (int b = 60; b <= 64; ++b) {
        // Indices 60 to 64 are five grid points, hence the division by 5; the dimension is 6, the
        // highest calculated.
        slope += r.slope(6, b) / 5;
        k2 += r.k2At(6, b) / 5;
    }
    EXPECT_DOUBLE_EQ(r.d2, slope);
    EXPECT_DOUBLE_EQ(r.k2, k2);
    // No radius of the grid lies in this interval: the setter reports false and clears the plateau
    // instead of keeping 60 to 64.
    EXPECT_FALSE(SetCorrSumPlateau(r, 1e6, 1e7));
    EXPECT_EQ(r.plateauFirst, -1);
}

TEST(MutualHist, NoiseCarriesOnlyTheBinBiasAndLorenzHasItsMinimum) {
    MutualHistParams p;
    const std::vector<double> noise = WhiteNoise(kN);
    const std::optional<MutualHistResult> n = CalcMutualHist(noise, kN, 1, p, {}, {});
    ASSERT_TRUE(n);
    EXPECT_NEAR(n->information[0], std::log(16.0), 0.01);
    const double bias = (p.bins - 1) * (p.bins - 1) / (2.0 * kN);
    for (std::size_t tau = 1; tau < n->information.size(); ++tau) {
        EXPECT_LT(n->information[tau], 2.0 * bias) << tau;
    }
    // The shuffled copies' floor is that bias.
    EXPECT_NEAR(n->floor, bias, 0.2 * bias);
    EXPECT_GT(n->floorSpread, 0.0);
    EXPECT_EQ(n->firstMinimum, -1);
    EXPECT_EQ(n->decayDelay, 1);
    const std::vector<double> lorenz = LorenzX(kN);
    const std::optional<MutualHistResult> l = CalcMutualHist(lorenz, kN, 1, p, {}, {});
    ASSERT_TRUE(l);
    EXPECT_GE(l->firstMinimum, 16);
    EXPECT_LE(l->firstMinimum, 20);
    EXPECT_EQ(l->warning, "");
}

// Maps: the curve falls into the floor, where its wiggles are no minimum; the delay reported
// is where it reaches the floor.
TEST(MutualHist, MapsDecayIntoTheNoiseFloor) {
    for (const std::vector<double>& x : {HenonX(kN), LogisticX(kN)}) {
        const std::optional<MutualHistResult> r = CalcMutualHist(x, kN, 1, {}, {}, {});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->firstMinimum, -1);
        ASSERT_GE(r->decayDelay, 1);
        EXPECT_LE(r->information[static_cast<std::size_t>(r->decayDelay)], r->floorLimit());
        EXPECT_GT(r->information[static_cast<std::size_t>(r->decayDelay) - 1], r->floorLimit());
        EXPECT_FALSE(r->warning.empty());
        // The floor is seeded: a second run gives the same.
        EXPECT_EQ(CalcMutualHist(x, kN, 1, {}, {}, {})->floor, r->floor);
    }
}

struct FnnCase {
    const char* name;
    std::vector<double> (*series)();
    int delay;
    int dim;     // FNN; 0: never below 1 %
    int caoDim;  // 0: none
};

// The logistic map's E1(1) is 0.887, just below 0.9, so Cao's rule takes m = 2.
const FnnCase kFnnCases[] = {
    {"Henon", [] { return HenonX(kN); }, 1, 2, 2},
    {"Lorenz", [] { return LorenzX(kN); }, 17, 3, 3},
    {"logistic", [] { return LogisticX(kN); }, 1, 1, 2},
    {"noise", [] { return WhiteNoise(1 << 12); }, 1, 0, 0},
    // E1 = 0.0006, 0.08, 0.52, 0.97, 1.00: still changing little while near 0.
    {"Ikeda", [] { return IkedaX(kN); }, 1, 4, 4},
};

TEST(Fnn, FalseNeighboursAndCaoFindTheEmbeddingDimension) {
    for (const FnnCase& c : kFnnCases) {
        SCOPED_TRACE(c.name);
        const FnnResult r = fnn(c.series(), c.delay);
        EXPECT_EQ(r.fnnDim, c.dim);
        EXPECT_EQ(r.caoDim, c.caoDim);
        EXPECT_EQ(r.caoE2Min, *std::min_element(r.E2.begin(), r.E2.end()));
        // Only a random-looking series (E2 within 0.1 of 1 throughout) carries the warning.
        EXPECT_EQ(r.warning.empty(), c.caoDim > 0);
    }
}

// Brute force at dimension m over the vectors shared by every dimension of a run up to
// m_max: the share failing Kennel's criteria (Euclidean neighbours) and Cao's E(m) (maximum
// norm), the nearest neighbour leaving out only the vector itself and equal vectors.
struct BruteFnn {
    double falseShare;
    double E;
};

BruteFnn bruteFnn(const std::vector<double>& x, int m, int dimMax, const FnnParams& p) {
    const int n = static_cast<int>(x.size()) - (dimMax + 1);
    const double floor = kRoundingShare * ColumnRange(x);
    const double size = std::sqrt(ColumnVariance(x));
    const auto nearest = [&](int i, bool euclidean) {
        int best = -1;
        double bestDistance = HUGE_VAL;
        for (int j = 0; j < n; ++j) {
            double d = 0.0;
            for (int k = 0; k < m && j != i; ++k) {
                const double diff =
                    x[static_cast<std::size_t>(i + k)] - x[static_cast<std::size_t>(j + k)];
                d = euclidean ? d + diff * diff : std::max(d, std::fabs(diff));
            }
            d = euclidean ? std::sqrt(d) : d;
            if (j != i && d > floor && d < bestDistance) {
                best = j;
                bestDistance = d;
            }
        }
        return std::make_pair(bestDistance, std::fabs(x[static_cast<std::size_t>(i + m)] -
                                                      x[static_cast<std::size_t>(best + m)]));
    };
    double falseCount = 0.0;
    double e = 0.0;
    for (int i = 0; i < n; ++i) {
        const auto [d, added] = nearest(i, true);
        falseCount += added / d > p.rtol || std::sqrt(d * d + added * added) / size > p.atol;
        const auto [dm, addedm] = nearest(i, false);
        e += std::max(dm, addedm) / dm;
    }
    return {falseCount / n, e / n};
}

// Above kFnnTreeDimensions the neighbours come from the sweep over all pairs; both searches
// must find the same neighbours as comparing every pair.
TEST(Fnn, PairSweepFindsTheNeighboursOfEveryPairComparison) {
    const int dimMax = kFnnTreeDimensions + 2;
    const std::vector<double> x = HenonX(400);
    FnnParams p;
    p.delay = 1;
    p.dimMax = dimMax;
    const std::optional<FnnResult> r = CalcFnn(x, 400, 1, p, {}, {});
    ASSERT_TRUE(r);
    for (int m = kFnnTreeDimensions - 1; m <= dimMax; ++m) {
        SCOPED_TRACE(m);
        const BruteFnn now = bruteFnn(x, m, dimMax, p);
        EXPECT_DOUBLE_EQ(r->falseShare[static_cast<std::size_t>(m - 1)], now.falseShare);
        if (m < dimMax) {
            const BruteFnn next = bruteFnn(x, m + 1, dimMax, p);
            EXPECT_NEAR(r->E1[static_cast<std::size_t>(m - 1)], next.E / now.E, 1e-12);
        }
    }
}

// The two methods keep different things: IAAFT the exact values in a new order, the phase method
// the spectrum, checked through the sum of squares.
TEST(Surrogates, KeepTheSpectrumOrTheValuesAndFollowTheSeed) {
    const std::vector<double> x = HenonX(1 << 10);
    std::string why;
    const auto phase = MakeSurrogate(x, SurrogateMethod::Phase, 5, why);
    const auto iaaft = MakeSurrogate(x, SurrogateMethod::Iaaft, 5, why);
    ASSERT_TRUE(phase && iaaft);
    // Equal to the last bit: the same seed has to repeat the whole iteration.
    EXPECT_EQ(*MakeSurrogate(x, SurrogateMethod::Iaaft, 5, why), *iaaft);
    EXPECT_NE(*MakeSurrogate(x, SurrogateMethod::Iaaft, 6, why), *iaaft);
    std::vector<double> sortedX = x;
    std::vector<double> sortedS = *iaaft;
    std::sort(sortedX.begin(), sortedX.end());
    std::sort(sortedS.begin(), sortedS.end());
    // Exact comparison is right here, since the surrogate reuses the original values and does not
    // recompute them.
    EXPECT_EQ(sortedS, sortedX);
    // Parseval: the phase surrogate keeps the power, hence the sum of squares.
    double px = 0.0;
    double ps = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        px += x[i] * x[i];
        ps += (*phase)[i] * (*phase)[i];
    }
    // A relative tolerance, because the phase surrogate passes through the transform and back and
    // picks up rounding.
    EXPECT_NEAR(ps, px, 1e-9 * px);
    // 1000 is no power of two; the call returns nothing and puts the reason into `why`.
    EXPECT_FALSE(MakeSurrogate(HenonX(1000), SurrogateMethod::Phase, 1, why));
    EXPECT_FALSE(why.empty());
}

// The null hypothesis is a linear Gaussian process. Ar1 is one and must survive; Henon is
// nonlinear and must be rejected, with both statistics and both methods.
TEST(Surrogates, RankTestRejectsHenonButNotALinearGaussianProcess) {
    SurrogateStatistic prediction;
    prediction.kind = SurrogateStatistic::PredictionError;
    prediction.delay = 1;
    prediction.dim = 2;
    for (const SurrogateStatistic& statistic : {SurrogateStatistic{}, prediction}) {
        for (SurrogateMethod method : {SurrogateMethod::Phase, SurrogateMethod::Iaaft}) {
            // Packs the case into one number: tens for the method, units for the statistic.
            SCOPED_TRACE(static_cast<int>(method) * 10 + statistic.kind);
            const auto ar = SurrogateRankTest(Ar1(1 << 12), method, statistic, 39, 1, {}, {});
            const auto henon = SurrogateRankTest(HenonX(1 << 12), method, statistic, 39, 1, {}, {});
            ASSERT_TRUE(ar && henon);
            EXPECT_FALSE(ar->rejected(0.05));
            EXPECT_TRUE(henon->rejected(0.05));
            // 39 surrogates and the series make 40 ranks; an extreme rank on either side gives 2 /
            // 40 = 0.05.
            EXPECT_DOUBLE_EQ(henon->significance, 0.05);
        }
    }
    // Henon is predictable from two values, the linear process hardly.
    EXPECT_LT(PredictionError(HenonX(1 << 12), 1, 2), 0.1);
    // With a = 0.9 the noise makes up sqrt(1 - 0.81), about 0.44, of the standard deviation, and
    // no predictor can remove it.
    EXPECT_GT(PredictionError(Ar1(1 << 12), 1, 2), 0.3);
}

// Separates the two ways to end without numbers: unusable input returns a result that carries a
// refusal, a stop returns an empty optional.
TEST(Estimators, RefuseBadInputAndHonourTheStopToken) {
    const std::vector<double> flat(4096, 1.0);
    const std::vector<double> two = HenonX(4096);  // read as 2048 rows of 2 columns
    MaxLyapParams lp;
    // A constant series has no spread, so all its points coincide and no divergence can be
    // measured.
    EXPECT_FALSE(CalcMaxLyapunov(flat, 4096, 1, 1.0, lp, {}, {})->refusal.empty());
    lp.column = 2;
    EXPECT_FALSE(CalcMaxLyapunov(two, 2048, 2, 1.0, lp, {}, {})->refusal.empty());
    // Resets the column first, so the next refusal is due to the length: ten coordinates at delay
    // 100 span 900 of the 1000 rows.
    lp = {};
    lp.delay = 100;
    lp.dim = 10;
    EXPECT_FALSE(CalcMaxLyapunov(two, 1000, 2, 1.0, lp, {}, {})->refusal.empty());
    CorrSumParams cp;
    EXPECT_FALSE(CalcCorrSum(flat, 4096, 1, 1.0, cp, {}, {})->refusal.empty());
    MutualHistParams mp;
    mp.bins = 1;
    EXPECT_FALSE(CalcMutualHist(two, 2048, 2, mp, {}, {})->refusal.empty());
    FnnParams fp;
    fp.delay = 1000;
    // At delay 1000 three coordinates already span 2000 of the 2048 rows.
    EXPECT_FALSE(CalcFnn(two, 2048, 2, fp, {}, {})->refusal.empty());

    std::stop_source source;
    source.request_stop();
    // Back to the defaults, so the missing results below are due to the stop and not to bad
    // parameters.
    lp = {};
    EXPECT_FALSE(CalcMaxLyapunov(two, 2048, 2, 1.0, lp, {}, source.get_token()));
    EXPECT_FALSE(CalcCorrSum(two, 2048, 2, 1.0, cp, {}, source.get_token()));
    EXPECT_FALSE(CalcFnn(two, 2048, 2, {}, {}, source.get_token()));
    EXPECT_FALSE(SurrogateRankTest(two, SurrogateMethod::Iaaft, SurrogateStatistic{}, 19, 1, {},
                                   source.get_token()));
}

}  // namespace
}  // namespace kov
