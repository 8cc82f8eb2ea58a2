// d2: correlation dimension and K2 entropy from the correlation sums.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "Bindings.h"
#include "EstimatorRules.h"
#include "Options.h"
#include "Results.h"
#include "Run.h"
#include "corrsum.h"

namespace kovpy {

namespace {

// Supplies the defaults shown in the table below, while d2 starts from its own default-constructed
// parameters, so both follow the struct. It must stay above kD2, because objects in one file are
// initialised in the order of their definition.
const kov::CorrSumParams kDefaults;

// The defaults of norm and t_sec are literals here and are repeated as initial values of the
// locals in d2; change them in both places.
const PyFunction kD2{
    "d2",
    "x: numpy.ndarray",
    "D2Result",
    "Correlation dimension D2 and entropy K2 from the correlation sums C_m(eps), m = 1 ... "
    "dim_max + 1, over the automatic plateau of the local slopes or the given one.",
    {{"delay", "int", kRequired, "delay tau in samples"},
     {"dim_max", "int", kRequired, "highest embedding dimension m_max"},
     {"theiler", "int", Literal(kDefaults.theiler), "Theiler window W; -1: (m_max - 1) tau + 1"},
     {"plateau", "tuple[float, float] | None", kNone, "plateau radii (lo, hi), data units"},
     {"column", "int", Literal(kDefaults.column), "column of the series, from 0"},
     {"agreement", "float", Literal(kDefaults.agreement),
      "automatic plateau: the three highest slopes agree within this share of the mean"},
     {"flatness", "float", Literal(kDefaults.flatness),
      "automatic plateau: each slope within this share of the range's mean"},
     {"norm", "str", Literal("max"), "'max' (maximum norm) or 'euclid'"},
     {"pairs", "float", Literal(kDefaults.pairs),
      "budget of pairs above the exact radius limit; 0: every pair"},
     {"t_sec", "float", Literal(1.0), "sampling interval (the series file's t_sec)"},
     {"threads", "int", Literal(kDefaults.threads), "cores used; 0: every core"}}};

const ResultTable kD2Result{
    "D2Result",
    "D2 and K2 (nats per time unit) over the plateau (eps lo, hi); sums, slopes and k2 are "
    "indexed [m - 1, radius].",
    {{"d2", "float"},
     {"k2_nats", "float"},
     {"plateau", "tuple[float, float]"},
     {"norm", "str"},
     {"exact_up_to", "float | None"},
     {"eps", "numpy.ndarray"},
     {"sums", "numpy.ndarray"},
     {"slopes", "numpy.ndarray"},
     {"k2", "numpy.ndarray"},
     {"pairs", "numpy.ndarray"},
     {"warnings", "list[str]"}}};

// The pairs within each radius at m_max that the sums rest on, as the curve file's last column.
std::vector<double> pairsAtDimMax(const kov::CorrSumResult& r) {
    // One value per radius, each taken at the highest dimension, so the result lines up with eps
    // index by index.
    std::vector<double> pairs(r.eps.size());
    for (std::size_t b = 0; b < pairs.size(); ++b) {
        pairs[b] = r.pairsAt(r.dimMax(), static_cast<int>(b));
    }
    return pairs;
}

// Works in stages that can each refuse: the options are checked before the series is opened, then
// the sums are computed, and the plateau is chosen last from the finished slopes.
py::object d2(const DoubleArray& x, const py::kwargs& kwargs) {
    const Keywords k(kD2, kwargs);
    kov::CorrSumParams p;
    std::optional<std::pair<double, double>> plateau;
    double t_sec = 1.0;
    std::string norm = "max";
    k.read("delay", p.delay);
    k.read("dim_max", p.dimMax);
    k.read("theiler", p.theiler);
    k.read("column", p.column);
    k.read("agreement", p.agreement);
    k.read("flatness", p.flatness);
    k.read("plateau", plateau);
    k.read("norm", norm);
    k.read("pairs", p.pairs);
    k.read("t_sec", t_sec);
    k.read("threads", p.threads);
    // An unknown name yields an empty optional and raises ValueError before any computing starts.
    // The result later returns the caller's own string, not the enum.
    const std::optional<kov::Norm> n = kov::RqaNormNamed(norm);
    if (!n) {
        throw py::value_error("d2() norm must be 'max' or 'euclid'");
    }
    p.norm = *n;
    // The flag tells the check whether the caller passed a window at all, which the value cannot
    // show: an explicit -1 looks the same as the -1 that requests the automatic window.
    if (const std::string why = kov::CorrSumOptionsRefusal(p, k.has("theiler")); !why.empty()) {
        Refuse(why);
    }
    const SeriesView s = Series(x);
    kov::CorrSumResult r = *RunReleased([&](std::stop_token stop) {
        return kov::CalcCorrSum(s.values, s.N, s.D, t_sec, p, {}, stop);
    });
    if (!r.refusal.empty()) {
        Refuse(r.refusal);
    }
    // The plateau bounds, d2 and k2 are read from r only after this call, so the result must not
    // be assembled earlier.
    const kov::RuleOutcome chosen = kov::ChooseCorrSumPlateau(r, plateau);
    if (!chosen.refusal.empty()) {
        Refuse(chosen.refusal);
    }
    const auto bins = static_cast<py::ssize_t>(r.eps.size());
    // The largest radius at which every pair was counted, when the budget took over above it.
    py::object exact = py::none();
    // sampledFrom is the index of the first radius that rests on sampled pairs. For radii 0.1,
    // 0.2, 0.4 a value of 2 reports 0.2, and 0 reports 0.0 because no radius was counted in full.
    // A negative value leaves None, meaning that the budget never took over.
    if (r.sampledFrom >= 0) {
        exact = py::float_(r.sampledFrom > 0 ? r.eps[static_cast<std::size_t>(r.sampledFrom - 1)]
                                             : 0.0);
    }
    // The plateau is stored as bin indices and returned as radii: with eps 0.1, 0.2, 0.4, 0.8 and
    // bins 1 to 2 the caller gets (0.2, 0.4). The row counts differ as well, since sums has r.dims
    // rows while slopes and k2 have r.dimMax().
    return MakeResult(
        "D2Result", py::arg("d2") = r.d2, py::arg("k2_nats") = r.k2,
        py::arg("plateau") = py::make_tuple(r.eps[static_cast<std::size_t>(r.plateauFirst)],
                                            r.eps[static_cast<std::size_t>(r.plateauLast)]),
        py::arg("norm") = norm, py::arg("exact_up_to") = exact, py::arg("eps") = ToArray(r.eps),
        py::arg("sums") = ToMatrix(r.sums, r.dims, bins),
        py::arg("slopes") = ToMatrix(r.slopes, r.dimMax(), bins),
        py::arg("k2") = ToMatrix(r.entropy, r.dimMax(), bins),
        py::arg("pairs") = ToArray(pairsAtDimMax(r)),
        py::arg("warnings") = Warnings(chosen.warning));
}

}  // namespace

void BindD2(py::module_& m) {
    DefineResult(m, kD2Result);
    Define(m, kD2, d2);
}

}  // namespace kovpy
