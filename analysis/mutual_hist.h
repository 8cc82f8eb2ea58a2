#pragma once

#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "maxlyap.h"

namespace kov {

// Parameters of the time-delayed mutual information from a two-dimensional histogram.
struct MutualHistParams {
    int column = 0;      // from 0
    int maxDelay = 100;  // delays 0 ... maxDelay
    int bins = 16;       // equal bins over the column's range, per axis

    bool operator==(const MutualHistParams&) const = default;
};

struct MutualHistResult {
    std::vector<double> information;  // I(tau) in nats, tau = 0 ... maxDelay
    int firstMinimum = -1;            // FirstMinimum of the curve
    std::string refusal;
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
