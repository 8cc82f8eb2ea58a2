// mi: time-delayed mutual information from a two-dimensional histogram.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "Bindings.h"
#include "Options.h"
#include "Results.h"
#include "Run.h"
#include "mutual_hist.h"

namespace kovpy {

namespace {

// Gives Python the mutual information between a series and its delayed copy, along with delays
// picked from that curve. The function mi reads its keywords into a MutualHistParams, runs
// CalcMutualHist through RunReleased and returns the outcome under the names in kMiResult. Every
// keyword is optional, and the documented defaults come from kDefaults, which therefore has to be
// defined before the table.
const kov::MutualHistParams kDefaults;

const PyFunction kMi{
    "mi",
    "x: numpy.ndarray",
    "MiResult",
    "Mutual information I(tau) in nats, tau = 0 ... max_delay, from a "
    "two-dimensional histogram, and its first minimum.",
    {{"max_delay", "int", Literal(kDefaults.maxDelay), "largest delay"},
     {"bins", "int", Literal(kDefaults.bins), "equal bins per axis"},
     {"column", "int", Literal(kDefaults.column), "column of the series, from 0"},
     {"threads", "int", Literal(kDefaults.threads), "cores used; 0: every core"}}};

const ResultTable kMiResult{
    "MiResult",
    "The first minimum of I(tau) that clears the noise floor (-1: none), the floor (the "
    "information of shuffled copies, nats), the first delay whose I lies within the floor's "
    "margin (-1: none) and the curve in nats.",
    {{"first_minimum", "int"},
     {"mi_floor", "float"},
     {"decay_delay", "int"},
     {"information", "numpy.ndarray"},
     {"warnings", "list[str]"}}};

// The record starts with its own defaults and only the keywords given replace them, so mi(x) alone
// is a complete call.
py::object mi(const DoubleArray& x, const py::kwargs& kwargs) {
    const Keywords k(kMi, kwargs);
    kov::MutualHistParams p;
    k.read("max_delay", p.maxDelay);
    k.read("bins", p.bins);
    k.read("column", p.column);
    // Read as unsigned or int according to the member's type; the unsigned reader would also
    // refuse negative values.
    k.read("threads", p.threads);
    const SeriesView s = Series(x);
    const kov::MutualHistResult r = *RunReleased(
        [&](std::stop_token stop) { return kov::CalcMutualHist(s.values, s.N, s.D, p, {}, stop); });
    if (!r.refusal.empty()) {
        Refuse(r.refusal);
    }
    // The curve starts at delay 0, so information[k] belongs to delay k and first_minimum can
    // index it directly unless it is -1.
    return MakeResult("MiResult", py::arg("first_minimum") = r.firstMinimum,
                      py::arg("mi_floor") = r.floor, py::arg("decay_delay") = r.decayDelay,
                      py::arg("information") = ToArray(r.information),
                      py::arg("warnings") = Warnings(r.warning));
}

}  // namespace

void BindMi(py::module_& m) {
    DefineResult(m, kMiResult);
    Define(m, kMi, mi);
}

}  // namespace kovpy
