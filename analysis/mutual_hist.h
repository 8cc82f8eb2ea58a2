#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "maxlyap.h"

namespace kov {

// Parameters of the time-delayed mutual information from a two-dimensional histogram.
struct MutualHistParams {
    int column = 0;        // from 0
    int maxDelay = 100;    // delays 0 ... maxDelay
    int bins = 16;         // equal bins over the column's range, per axis
    unsigned threads = 0;  // 0 = every core; the result does not depend on it

    bool operator==(const MutualHistParams&) const = default;
};

// The noise floor: the information between the series and shuffled copies of it (seeded, so
// the same series gives the same floor), which is what the histogram's bias alone yields; a
// minimum counts only where I lies this many standard deviations of the shuffles above it.
inline constexpr int kMutualHistShuffles = 8;
inline constexpr std::uint64_t kMutualHistShuffleSeed = 1;
inline constexpr double kMutualHistFloorMargin = 3.0;

struct MutualHistResult {
    std::vector<double> information;  // I(tau) in nats, tau = 0 ... maxDelay
    int firstMinimum = -1;     // FirstMinimum of the curve if I there clears the floor; else -1
    double floor = 0.0;        // mean information of the shuffled copies, nats
    double floorSpread = 0.0;  // their standard deviation
    int decayDelay = -1;       // the first tau >= 1 with I within the floor's margin; -1 when none
    std::string warning;       // why there is no first minimum; or empty
    std::string refusal;

    // The level a minimum must clear: floor + kMutualHistFloorMargin * floorSpread.
    double floorLimit() const { return floor + kMutualHistFloorMargin * floorSpread; }
};

// I(tau) = sum p_ij ln(p_ij / (p_i q_j)) of the pairs (x_t, x_(t+tau)), t = 0 ... N-1-tau, of
// column `column` of ts (N rows x D columns), with the marginals p, q of the same pairs. Empty
// when stopped.
std::optional<MutualHistResult> CalcMutualHist(std::span<const double> ts, int N, int D,
                                               const MutualHistParams& params,
                                               const EstimatorProgress& progress,
                                               std::stop_token stop);

// The first tau in 1 ... size-2 with curve[tau-1] > curve[tau] <= curve[tau+1]; -1 when there is
// none (the curve falls or rises throughout).
int FirstMinimum(std::span<const double> curve);

}  // namespace kov
