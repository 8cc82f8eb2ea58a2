// lyapmax: the largest Lyapunov exponent from the divergence of nearest neighbours.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "Bindings.h"
#include "EstimatorRules.h"
#include "Options.h"
#include "Results.h"
#include "Run.h"
#include "maxlyap.h"

namespace kovpy {

namespace {

// Gives Python the estimate of the largest Lyapunov exponent, which is made in two stages.
// CalcMaxLyapunov first computes the divergence curve inside RunReleased, then FitMaxLyapRange
// fits a line to it over the caller's range or an automatic one. Either stage, like the check of
// the options before them, can refuse with a text that is raised through Refuse. The defaults in
// the table and those in the function both come from a default-constructed MaxLyapParams, and
// kDefaults must stay above the table that reads it.
const kov::MaxLyapParams kDefaults;

const PyFunction kLyapmax{
    "lyapmax",
    "x: numpy.ndarray",
    "LyapmaxResult",
    "The largest Lyapunov exponent from the mean logarithmic divergence of nearest neighbours, "
    "fitted over the automatic straight range or the given one.",
    {{"delay", "int", kRequired, "delay tau in samples"},
     {"dim", "int", kRequired, "embedding dimension m"},
     {"theiler", "int", Literal(kDefaults.theiler), "Theiler window W; -1: (m - 1) tau + 1"},
     {"steps", "int", Literal(kDefaults.steps), "steps K followed; -1: 1000"},
     {"fit", "tuple[float, float] | None", kNone, "fit range of steps (first, last)"},
     {"column", "int", Literal(kDefaults.column), "column of the series, from 0"},
     {"radius", "float", Literal(kDefaults.kantzRadius),
      "> 0: average over the neighbourhood of this radius"},
     {"tolerance", "float", Literal(kDefaults.tolerance),
      "largest deviation from the fitted line, nats"},
     {"t_sec", "float", Literal(1.0), "sampling interval (the series file's t_sec)"},
     {"threads", "int", Literal(kDefaults.threads), "cores used; 0: every core"}}};

const ResultTable kLyapmaxResult{
    "LyapmaxResult",
    "The largest Lyapunov exponent (per time unit) over the fitted steps, the fit's R^2 and the "
    "exponent's standard error, and the divergence curve S(k).",
    {{"lambda_max_nats", "float"},
     {"lambda_max_bits", "float"},
     {"fit", "tuple[int, int]"},
     {"fit_r2", "float"},
     {"fit_slope_error", "float"},
     {"divergence", "numpy.ndarray"},
     {"pairs", "numpy.ndarray"},
     {"t_sec", "float"},
     {"warnings", "list[str]"}}};

// Options are checked before the series is looked at, so a bad option is reported first even when
// the array is unusable as well.
py::object lyapmax(const DoubleArray& x, const py::kwargs& kwargs) {
    const Keywords k(kLyapmax, kwargs);
    kov::MaxLyapParams p;
    // Stays empty unless the caller gives a range; the empty value asks for the automatic one. A
    // given pair needs its first number below its second, so fit=(10, 10) raises ValueError.
    std::optional<std::pair<double, double>> fit;
    k.read("delay", p.delay);
    k.read("dim", p.dim);
    k.read("theiler", p.theiler);
    k.read("steps", p.steps);
    k.read("column", p.column);
    k.read("radius", p.kantzRadius);
    k.read("tolerance", p.tolerance);
    k.read("fit", fit);
    k.read("threads", p.threads);
    // p alone cannot show whether theiler or steps was typed or is the default, so has() reports
    // that separately. A keyword passed as None counts as not given.
    if (const std::string why = kov::MaxLyapOptionsRefusal(p, k.has("theiler"), k.has("steps"));
        !why.empty()) {
        Refuse(why);
    }
    // The sampling interval is an argument of its own and not a member of p. This 1.0 repeats the
    // literal in the table; change both together.
    double t_sec = 1.0;
    k.read("t_sec", t_sec);
    const SeriesView s = Series(x);
    // Not const, unlike the results of the other analyses: the fit below works on this record.
    kov::MaxLyapResult r = *RunReleased([&](std::stop_token stop) {
        return kov::CalcMaxLyapunov(s.values, s.N, s.D, t_sec, p, {}, stop);
    });
    if (!r.refusal.empty()) {
        Refuse(r.refusal);
    }
    // Must run before the result is packed, as the exponent, the fitted steps, R^2 and the slope
    // error are read from r afterwards.
    const kov::RuleOutcome fitted = kov::FitMaxLyapRange(r, fit, p.tolerance);
    if (!fitted.refusal.empty()) {
        Refuse(fitted.refusal);
    }
    // The warning comes from the fit's outcome, while the numbers come from r. The fit is returned
    // as a tuple of the steps actually used, which may have been chosen automatically.
    return MakeResult("LyapmaxResult", py::arg("lambda_max_nats") = r.lambdaNats,
                      py::arg("lambda_max_bits") = r.lambdaBits,
                      py::arg("fit") = py::make_tuple(r.fitFirst, r.fitLast),
                      py::arg("fit_r2") = r.r2, py::arg("fit_slope_error") = r.lambdaError,
                      py::arg("divergence") = ToArray(r.divergence),
                      py::arg("pairs") = ToArray(r.pairs), py::arg("t_sec") = r.t_sec,
                      py::arg("warnings") = Warnings(fitted.warning));
}

}  // namespace

void BindLyapmax(py::module_& m) {
    DefineResult(m, kLyapmaxResult);
    Define(m, kLyapmax, lyapmax);
}

}  // namespace kovpy
