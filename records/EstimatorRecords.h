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
#include "rqa.h"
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

// Parameters of a recurrence quantification of column `column`: the measures of the whole
// series and, with window > 0, of the windows of `window` vectors every `step` vectors.
struct RqaRunParams {
    int column = 0;
    int delay = 1;
    int dim = 3;
    RqaRadius radiusMode = RqaRadius::Rate;
    double radius = 0.05;  // epsilon, the rate or the fraction, after radiusMode
    int theiler = 1;
    int lmin = 2;
    int vmin = 2;
    Norm norm = Norm::Maximum;
    int window = 0;
    int step = 0;

    bool operator==(const RqaRunParams&) const = default;
};

struct RqaRunResult {
    RqaResult whole;
    RqaWindowResult windows;  // no centres without windows
    double t_sec = 1.0;       // the series' sampling interval: the windows' time axis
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
    EstimatorSlot<RqaRunParams, RqaRunResult> Rqa;
    int RqaShown = 1;  // the measure the plot over time draws (index into kRqaMeasureNames)
};

}  // namespace kov
