#pragma once

// The rules the estimator verbs apply around their computations: which options are refused,
// which fit or plateau is taken and what is said of it. The command line and the Python module
// both call these, so the two refuse and warn alike.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "corrsum.h"
#include "maxlyap.h"
#include "neighbours.h"
#include "surrogates.h"

namespace kov {

// What a rule leaves: a refusal (nothing is reported), or a warning to report beside the
// result (empty when there is none).
struct RuleOutcome {
    std::string refusal;
    std::string warning;
};

// A range "first:last" given by the user.
using GivenRange = std::optional<std::pair<double, double>>;

// lyapmax: a Theiler window or a step count given below its least value.
std::string MaxLyapOptionsRefusal(const MaxLyapParams& params, bool theilerGiven, bool stepsGiven);

// lyapmax: fits the given range of whole steps, or keeps the automatic fit. Refuses a range
// that is not whole steps from 0 or holds fewer than two steps, and a curve without an automatic
// range; the warning of a given range that is not straight or not rising is kept.
RuleOutcome FitMaxLyapRange(MaxLyapResult& result, const GivenRange& fit, double tolerance);

// d2: a Theiler window given below 0.
std::string CorrSumOptionsRefusal(const CorrSumParams& params, bool theilerGiven);

// d2: sets the given plateau or keeps the automatic one. Refuses a plateau without a slope and
// sums without a plateau; the warning of a plateau whose D2 is not to be trusted is kept.
RuleOutcome ChooseCorrSumPlateau(CorrSumResult& result, const GivenRange& plateau);

// surrogate: "phase" or "iaaft"; empty for another name.
std::optional<SurrogateMethod> SurrogateMethodNamed(std::string_view name);
// surrogate: "asymmetry" or "prediction"; empty for another name.
std::optional<SurrogateStatistic::Kind> SurrogateStatisticNamed(std::string_view name);

// surrogate: a column the series does not have, a test of fewer than one surrogate (`count`
// when a test was asked for) or a statistic's delay or dimension below 1.
std::string SurrogateOptionsRefusal(int column, int columns, std::optional<int> count,
                                    const SurrogateStatistic& statistic);

// rqa: "max" or "euclid"; empty for another name.
std::optional<Norm> RqaNormNamed(std::string_view name);

// rqa: a column the series does not have; for a cross or joint matrix against another column
// of the series (`crossColumn`), a cross column it does not have.
std::string RqaColumnRefusal(int column, int columns, std::optional<int> crossColumn);

// rqa: the column is compared with the same column of another series `name`, which has
// `columns` columns.
std::string RqaOtherColumnRefusal(int column, int columns, const std::string& name);

}  // namespace kov
