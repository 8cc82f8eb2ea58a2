#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace kov {

// Reports the share of an estimator's run done, in percent.
using EstimatorProgress = std::function<void(int percent)>;

// The loops over the steps: the fastest the processor runs (AVX-512, else AVX2), AVX2 at most,
// or the portable ones; all give the same curve.
enum class MaxLyapKernel { Fastest, Avx2, Portable };

// Parameters of the largest Lyapunov exponent from the divergence of nearest neighbours.
struct MaxLyapParams {
    int column = 0;            // from 0
    int delay = 1;             // tau in samples
    int dim = 2;               // embedding dimension m
    int theiler = -1;          // W; -1 = (m - 1) tau + 1
    int steps = -1;            // K; -1 = kMaxLyapDefaultSteps; at most kMaxLyapMaxSteps
    double kantzRadius = 0.0;  // > 0: average over the neighbourhood of this radius (data units)
    double tolerance = 0.1;    // largest deviation from the fitted line on a straight range, nats
    unsigned threads = 0;      // 0 = every core; the result does not depend on it
    MaxLyapKernel kernel = MaxLyapKernel::Fastest;

    bool operator==(const MaxLyapParams&) const = default;
};

inline constexpr int kMaxLyapDefaultSteps = 1000;
inline constexpr int kMaxLyapMaxSteps = 20000;  // K is also cut to half the delay vectors
inline constexpr int kMaxLyapMinFitPoints = 4;
// The automatic range ends where the curve has risen this share of the way to saturation.
inline constexpr double kMaxLyapRiseShare = 0.8;
// A slope rises significantly when its standard error is below this share of it.
inline constexpr double kMaxLyapSlopeErrorShare = 0.25;

// The divergence curve and the exponent fitted to it.
struct MaxLyapResult {
    std::vector<double> divergence;   // S(k), k = 0 ... K: mean ln distance after k steps
    std::vector<std::int64_t> pairs;  // pairs averaged at each k
    double t_sec = 1.0;               // time per step
    int fitFirst = -1;                // fitted range of k, inclusive; -1 when there is none
    int fitLast = -1;
    double slope = 0.0;       // nats per step over the range
    double intercept = 0.0;   // of the fitted line, nats
    double lambdaNats = 0.0;  // per time unit
    double lambdaBits = 0.0;
    bool straight = false;     // the range is straight within the tolerance
    bool rising = false;       // the slope's standard error is below kMaxLyapSlopeErrorShare of it
    double lambdaError = 0.0;  // standard error of lambdaNats from the least-squares fit
    double r2 = 0.0;           // coefficient of determination of the fit
    int searchFirst = 0;       // the steps the automatic range was sought in, inclusive
    int searchLast = -1;
    std::string warning;  // why the range (or the lack of one) should not be trusted; or empty
    std::string refusal;  // why nothing was computed; empty otherwise
};

inline constexpr const char* kMaxLyapNoRise =
    "the divergence does not rise linearly: noise or too few points";

// Rosenstein's mean logarithmic divergence of each delay vector's nearest neighbour outside
// the Theiler window (Kantz's neighbourhood average when kantzRadius > 0), followed for K
// steps, of column `column` of ts (N rows x D columns, row-major); then the automatic fit.
// Empty when stopped.
std::optional<MaxLyapResult> CalcMaxLyapunov(std::span<const double> ts, int N, int D, double t_sec,
                                             const MaxLyapParams& params,
                                             const EstimatorProgress& progress,
                                             std::stop_token stop);

// Fits the line over k = first ... last (clamped to the curve) and sets the exponent, its
// standard error and R^2; straight says whether the range stays within `tolerance` nats of its
// line, rising whether the slope is significantly above 0. A range that is not both gets a
// warning.
void FitMaxLyapunov(MaxLyapResult& result, int first, int last, double tolerance);

// The automatic range, sought in the steps from `transient` (the pairs followed there still
// share the values by which the neighbour was chosen) to where the curve has risen
// kMaxLyapRiseShare of the way from S(transient) to its saturation (the mean of the last
// quarter); a curve that rises less than the tolerance is searched whole. The range is the
// longest one, of at least kMaxLyapMinFitPoints steps, that stays within `tolerance` nats of its
// line and rises significantly. Without one the result keeps no fit (fitFirst -1, exponent 0)
// and its warning is kMaxLyapNoRise.
void AutoFitMaxLyapunov(MaxLyapResult& result, double tolerance, int transient);

}  // namespace kov
