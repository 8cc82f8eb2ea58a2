// fnn: false nearest neighbours and Cao's E1/E2.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "Bindings.h"
#include "Options.h"
#include "Results.h"
#include "Run.h"
#include "fnn.h"

namespace kovpy {

namespace {

// Gives Python the two nearest-neighbour tests for the embedding dimension, both computed by one
// call of CalcFnn. The table kFnn takes its defaults from kDefaults, and fnn starts from another
// default-constructed record of the same type, so a keyword left out has the documented value.
// kDefaults must stand above the table that reads it. The result is packed under the names listed
// in kFnnResult, and BindFnn registers both.
const kov::FnnParams kDefaults;

const PyFunction kFnn{
    "fnn",
    "x: numpy.ndarray",
    "FnnResult",
    "False nearest neighbours and Cao's E1, E2 for m = 1 ... dim_max; the first dimension each "
    "method accepts (0: none). The curves are indexed by m - 1.",
    {{"delay", "int", kRequired, "delay tau in samples"},
     {"dim_max", "int", Literal(kDefaults.dimMax), "highest dimension"},
     {"theiler", "int", Literal(kDefaults.theiler), "neighbours closer in time are skipped"},
     {"rtol", "float", Literal(kDefaults.rtol), "distance-growth criterion"},
     {"atol", "float", Literal(kDefaults.atol), "attractor-size criterion"},
     {"column", "int", Literal(kDefaults.column), "column of the series, from 0"},
     {"threads", "int", Literal(kDefaults.threads), "cores used; 0: every core"}}};

const ResultTable kFnnResult{
    "FnnResult",
    "The accepted dimensions, the smallest E2 (near 1: noise) and, per m, the shares of false "
    "neighbours (either criterion, distance growth, size), E1 and E2.",
    {{"fnn_dim", "int"},
     {"cao_dim", "int"},
     {"cao_e2_min", "float"},
     {"fnn", "numpy.ndarray"},
     {"fnn_distance", "numpy.ndarray"},
     {"fnn_size", "numpy.ndarray"},
     {"E1", "numpy.ndarray"},
     {"E2", "numpy.ndarray"},
     {"warnings", "list[str]"}}};

// Each reader writes straight into the parameter record and leaves the member alone when its
// keyword is absent or None.
py::object fnn(const DoubleArray& x, const py::kwargs& kwargs) {
    const Keywords k(kFnn, kwargs);
    kov::FnnParams p;
    // The one keyword without a default. Keywords has already raised TypeError if it is absent or
    // None, so p.delay is set from the call here.
    k.read("delay", p.delay);
    k.read("dim_max", p.dimMax);
    k.read("theiler", p.theiler);
    k.read("rtol", p.rtol);
    k.read("atol", p.atol);
    k.read("column", p.column);
    k.read("threads", p.threads);
    const SeriesView s = Series(x);
    // The star takes the record out of the holder that the computation returns, and r keeps it by
    // value.
    const kov::FnnResult r = *RunReleased(
        [&](std::stop_token stop) { return kov::CalcFnn(s.values, s.N, s.D, p, {}, stop); });
    // A refusal ends the call here, before the curves are turned into arrays.
    if (!r.refusal.empty()) {
        Refuse(r.refusal);
    }
    // The C++ names differ from the Python ones: falseShare is the share by either criterion,
    // firstShare that by distance growth and secondShare that by size. A renamed or added field
    // has to be changed in kFnnResult too.
    return MakeResult("FnnResult", py::arg("fnn_dim") = r.fnnDim, py::arg("cao_dim") = r.caoDim,
                      py::arg("cao_e2_min") = r.caoE2Min, py::arg("fnn") = ToArray(r.falseShare),
                      py::arg("fnn_distance") = ToArray(r.firstShare),
                      py::arg("fnn_size") = ToArray(r.secondShare), py::arg("E1") = ToArray(r.E1),
                      py::arg("E2") = ToArray(r.E2), py::arg("warnings") = Warnings(r.warning));
}

}  // namespace

void BindFnn(py::module_& m) {
    DefineResult(m, kFnnResult);
    Define(m, kFnn, fnn);
}

}  // namespace kovpy
