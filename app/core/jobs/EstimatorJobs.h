#pragma once

#include <optional>
#include <span>

#include "CommandTable.h"
#include "DialogInput.h"
#include "EstimatorIds.h"
#include "EstimatorRecords.h"

namespace kov {

// The plots' range setters: a dragged fit range (steps, inclusive) or plateau (data units)
// recomputes the stored estimate. False when the estimator has no result.
bool SetMaxLyapFitRange(ESTIMATORS& estimators, int first, int last);
bool SetCorrSumPlateauRange(ESTIMATORS& estimators, double lo, double hi);

// A surrogate of column `column` of ts (N rows x D columns) and its rank test. Empty when
// stopped.
std::optional<SurrogateResult> CalcSurrogate(std::span<const double> ts, int N, int D,
                                             const SurrogateParams& params,
                                             const EstimatorProgress& progress,
                                             std::stop_token stop);

// The recurrence quantification of column `column` of ts: the whole series, then the windows
// when params.window > 0, the progress shared between the two. Empty when stopped.
std::optional<RqaRunResult> CalcRqaRun(std::span<const double> ts, int N, int D, double t_sec,
                                       const RqaRunParams& params,
                                       const EstimatorProgress& progress, std::stop_token stop);

// The plot commands, disabled until their result is in.
std::span<const int> EstimatorPlotCommands();

// The rules of the parameter windows: the refusal of values the run cannot use on a series
// of `rows` rows and `columns` columns, or nothing.
std::optional<DialogRefusal> CheckMaxLyapParams(const MaxLyapParams& p, int rows, int columns);
std::optional<DialogRefusal> CheckCorrSumParams(const CorrSumParams& p, int rows, int columns);
std::optional<DialogRefusal> CheckMutualHistParams(const MutualHistParams& p, int rows,
                                                   int columns);
std::optional<DialogRefusal> CheckFnnParams(const FnnParams& p, int rows, int columns);
std::optional<DialogRefusal> CheckSurrogateParams(const SurrogateParams& p, int rows, int columns);
std::optional<DialogRefusal> CheckRqaParams(const RqaRunParams& p, int rows, int columns);

// The estimator jobs: commands, thread-control windows with progress and "Stop",
// completion rules and resets.
void RegisterEstimators(Registry& registry);

}  // namespace kov
