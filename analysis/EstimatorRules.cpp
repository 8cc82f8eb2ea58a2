/*
 * Decides which options of several estimators are refused, and which fit range or plateau a
 * computed result ends up with. An empty refusal means accepted, and an empty optional an unknown
 * name. The option checks only test their arguments, whereas FitMaxLyapRange and
 * ChooseCorrSumPlateau work on a finished result, may change it, and read a negative fitFirst or
 * plateauFirst as no usable choice.
 */
#include "EstimatorRules.h"

#include <cmath>

namespace kov {

std::string MaxLyapOptionsRefusal(const MaxLyapParams& params, bool theilerGiven, bool stepsGiven) {
    // A limit applies only to an option the user gave, so a default below it passes.
    if ((theilerGiven && params.theiler < 0) || (stepsGiven && params.steps < 1)) {
        return "the Theiler window must not be negative and the steps positive";
    }
    return {};
}

RuleOutcome FitMaxLyapRange(MaxLyapResult& result, const GivenRange& fit, double tolerance) {
    if (!fit) {
        // Without a given range the automatic fit stands; its absence is refused with the result's
        // own warning as the reason.
        if (result.fitFirst < 0) {
            return {result.warning + "; give a range with --fit", {}};
        }
        return {};
    }
    // Comparing with floor refuses fractions such as 2.5, and NaN too, since NaN differs from
    // itself; the casts to int below therefore drop no fraction.
    if (fit->first < 0 || fit->first != std::floor(fit->first) ||
        fit->second != std::floor(fit->second)) {
        return {"the fit range takes whole steps from 0", {}};
    }
    FitMaxLyapunov(result, static_cast<int>(fit->first), static_cast<int>(fit->second), tolerance);
    // Only meaningful after the refit above, which replaces the automatic choice.
    if (result.fitFirst < 0) {
        return {"the fit range holds fewer than two steps of the curve", {}};
    }
    return {{}, result.warning};
}

std::string CorrSumOptionsRefusal(const CorrSumParams& params, bool theilerGiven) {
    // The negated comparison also catches NaN, which a test for pairs < 0 would let through;
    // infinity needs the second test.
    if (!(params.pairs >= 0.0) || !std::isfinite(params.pairs)) {
        return "the budget of pairs must be 0 or more";
    }
    if (theilerGiven && params.theiler < 0) {
        return "the Theiler window must not be negative";
    }
    return {};
}

RuleOutcome ChooseCorrSumPlateau(CorrSumResult& result, const GivenRange& plateau) {
    // The setter runs only when a plateau was given; otherwise the automatic one goes on to the
    // check below.
    if (plateau && !SetCorrSumPlateau(result, plateau->first, plateau->second)) {
        return {"no radius of the plateau has a local slope", {}};
    }
    if (result.plateauFirst < 0) {
        return {result.warning + "; give one with --plateau", {}};
    }
    return {{}, result.warning};
}

// Names must match exactly, including case, so "Phase" gives no method.
std::optional<SurrogateMethod> SurrogateMethodNamed(std::string_view name) {
    if (name == "phase") {
        return SurrogateMethod::Phase;
    }
    if (name == "iaaft") {
        return SurrogateMethod::Iaaft;
    }
    return std::nullopt;
}

std::optional<SurrogateStatistic::Kind> SurrogateStatisticNamed(std::string_view name) {
    if (name == "asymmetry") {
        return SurrogateStatistic::TimeReversal;
    }
    if (name == "prediction") {
        return SurrogateStatistic::PredictionError;
    }
    return std::nullopt;
}

std::string SurrogateOptionsRefusal(int column, int columns, std::optional<int> count,
                                    const SurrogateStatistic& statistic) {
    if (column < 0 || column >= columns) {
        return "the column does not exist";
    }
    // An absent count means no test was asked for and is accepted; a given 0 is refused.
    if (count && *count < 1) {
        return "the test needs at least one surrogate";
    }
    if (statistic.delay < 1 || statistic.dim < 1) {
        return "the statistic's delay and dimension must be at least 1";
    }
    return {};
}

std::optional<Norm> RqaNormNamed(std::string_view name) {
    if (name == "max") {
        return Norm::Maximum;
    }
    if (name == "euclid") {
        return Norm::Euclidean;
    }
    return std::nullopt;
}

std::string RqaColumnRefusal(int column, int columns, std::optional<int> crossColumn) {
    // Columns count from 0 here, so a series of 3 columns accepts 0 to 2.
    if (column < 0 || column >= columns) {
        return "the column does not exist";
    }
    if (crossColumn && (*crossColumn < 0 || *crossColumn >= columns)) {
        return "the cross column does not exist";
    }
    return {};
}

std::string RqaOtherColumnRefusal(int column, int columns, const std::string& name) {
    // Tests only the upper end; a negative column is caught by RqaColumnRefusal.
    return column >= columns ? "the column does not exist in " + name : std::string();
}

}  // namespace kov
