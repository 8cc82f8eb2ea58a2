#pragma once

// The records of the reference estimators: for each, the job state word, the parameters of
// the next run and the last result, which the plots read and the fit-range setters change.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corrsum.h"
#include "fnn.h"
#include "maxlyap.h"
#include "mutual_hist.h"
#include "surrogates.h"

namespace kov {

// Parameters of a surrogate run: one surrogate of `column` and, with count > 0, the rank test
// of the time-reversal asymmetry over `count` more (seeds seed + 1 ...). A non-empty `file`
// receives the surrogate as a one-column NLD series when the run ends.
struct SurrogateParams {
    int column = 0;
    SurrogateMethod method = SurrogateMethod::Iaaft;
    std::uint64_t seed = 1;
    int count = 39;
    std::string file;

    bool operator==(const SurrogateParams&) const = default;
};

struct SurrogateResult {
    std::vector<double> series;  // the surrogate, Size values
    std::optional<SurrogateTest> test;
    std::string refusal;
};

// One estimator's slot. Crtl: 0 not calculated, 3 running, 2 calculated.
template <class Params, class Result>
struct EstimatorSlot {
    int Crtl = 0;
    Params params;
    std::optional<Result> result;
    float seconds = 0.0f;
    std::uint32_t tid = 0;
};

struct ESTIMATORS {
    EstimatorSlot<MaxLyapParams, MaxLyapResult> MaxLyap;
    EstimatorSlot<CorrSumParams, CorrSumResult> CorrSum;
    EstimatorSlot<MutualHistParams, MutualHistResult> MutualHist;
    EstimatorSlot<FnnParams, FnnResult> Fnn;
    EstimatorSlot<SurrogateParams, SurrogateResult> Surrogate;
};

}  // namespace kov
