#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "maxlyap.h"

namespace kov {

// Phase-randomised Fourier-transform surrogates keep the power spectrum; iterative
// amplitude-adjusted ones (iAAFT) keep the values exactly and the spectrum nearly.
enum class SurrogateMethod { Phase, Iaaft };

inline constexpr int kIaaftMaxIterations = 200;

// The statistics the rank test compares: the time-reversal asymmetry at lag `delay`, or the
// one-step prediction error of the nearest neighbour in a `dim`-dimensional delay embedding.
struct SurrogateStatistic {
    enum Kind { TimeReversal, PredictionError };
    Kind kind = TimeReversal;
    int delay = 1;
    int dim = 3;
};

// A surrogate of the column x (length a power of two) drawn with generator seed `seed`; the same
// seed gives the same surrogate, on any number of threads (an iAAFT surrogate shares its work
// among `threads`, 0 = every core). Empty (and `refusal` set) for a length that is not a power of
// two of at least 4, or a constant column; empty when stopped.
std::optional<std::vector<double>> MakeSurrogate(std::span<const double> x, SurrogateMethod method,
                                                 std::uint64_t seed, std::string& refusal,
                                                 std::stop_token stop = {}, unsigned threads = 0);

// The time-reversal asymmetry <(x_(t+lag) - x_t)^3> / <(x_(t+lag) - x_t)^2>^(3/2).
double TimeReversalAsymmetry(std::span<const double> x, int lag = 1);

// The zeroth-order prediction error: each delay vector (dimension dim, delay `delay`) predicts
// the value one step after its end by the value one step after its nearest neighbour's (outside
// the Theiler window (dim - 1) delay + 1); the root-mean-square error over the standard
// deviation of x. 1 and more for unpredictable series, near 0 for low-dimensional determinism.
double PredictionError(std::span<const double> x, int delay, int dim);

struct SurrogateTest {
    double original = 0.0;           // the statistic of the series
    std::vector<double> surrogates;  // of each surrogate
    int rank = 0;                    // of the original among all, 1 = smallest
    double significance = 1.0;       // two-sided p: 2 min(rank, count + 2 - rank) / (count + 1)
    std::string refusal;

    // The hypothesis the surrogates stand for is rejected at level alpha.
    bool rejected(double alpha) const { return refusal.empty() && significance <= alpha; }
};

// The two-sided rank test of `statistic` over `count` surrogates (19 or 39 give the levels
// 0.1 and 0.05) drawn with seeds seed, seed + 1, ..., one surrogate per core at a time. Empty
// when stopped.
std::optional<SurrogateTest> SurrogateRankTest(std::span<const double> x, SurrogateMethod method,
                                               const SurrogateStatistic& statistic, int count,
                                               std::uint64_t seed,
                                               const EstimatorProgress& progress,
                                               std::stop_token stop);

}  // namespace kov
