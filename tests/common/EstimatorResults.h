#pragma once

// The reference estimators' results on a series, stored as a finished run stores them, for
// the plot tests.

#include <vector>

#include "corrsum.h"
#include "fnn.h"
#include "kov.h"
#include "maxlyap.h"
#include "mutual_hist.h"

namespace kov::test {

template <class Slot, class Result>
void StoreResult(Slot& slot, std::optional<Result> result) {
    slot.result = std::move(result);
    slot.Crtl = slot.result ? 2 : 0;
}

// Every curve estimator on the one-column series x (delay 1, dimension 2 for the exponent,
// m_max 5 for the correlation sums).
inline void StoreEstimatorResults(ESTIMATORS& e, const std::vector<double>& x, double t_sec = 1.0) {
    const int n = static_cast<int>(x.size());
    MaxLyapParams lyap;
    lyap.steps = 40;
    StoreResult(e.MaxLyap, CalcMaxLyapunov(x, n, 1, t_sec, lyap, {}, {}));
    CorrSumParams corr;
    corr.dimMax = 5;
    StoreResult(e.CorrSum, CalcCorrSum(x, n, 1, t_sec, corr, {}, {}));
    MutualHistParams mi;
    mi.maxDelay = 40;
    StoreResult(e.MutualHist, CalcMutualHist(x, n, 1, mi, {}, {}));
    FnnParams fnn;
    fnn.dimMax = 6;
    StoreResult(e.Fnn, CalcFnn(x, n, 1, fnn, {}, {}));
}

}  // namespace kov::test
