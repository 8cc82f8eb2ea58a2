// lyapunov: the workbench's Lyapunov spectrum by local linear fits.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "Bindings.h"
#include "Options.h"
#include "Results.h"
#include "Run.h"
#include "lyapunov.h"

namespace kovpy {

namespace {

// Gives Python the full Lyapunov spectrum, with as many exponents as the embedding has dimensions.
// The function gathers options and series in one LyapunovInput, has it checked by
// LyapunovInputRefusal, and runs Lyapunov_main on it. The matrix that comes back holds the running
// estimates with the final exponents in the row behind them, and is split into two arrays for the
// caller. A failed fit is reported as a warning, whereas refusals are raised.
const PyFunction kLyapunov{
    "lyapunov",
    "x: numpy.ndarray",
    "LyapunovResult",
    "The Lyapunov spectrum of column 0 embedded with delay and dim, by local linear fits "
    "chained through QR re-orthonormalisation, as the workbench's Lyapunov exponents job.",
    {{"delay", "int", kRequired, "delay m in samples"},
     {"dim", "int", kRequired, "embedding dimension d = number of exponents"},
     {"t_sec", "float", Literal(1.0), "sampling interval (the series file's t_sec)"}}};

const ResultTable kLyapunovResult{
    "LyapunovResult",
    "The exponents in bits per time unit (the mean of the last quarter of the running "
    "estimates), the running estimates (rows x dim) and the reference points counted.",
    {{"exponents", "numpy.ndarray"},
     {"running", "numpy.ndarray"},
     {"counted", "int"},
     {"warnings", "list[str]"}}};

py::object lyapunov(const DoubleArray& x, const py::kwargs& kwargs) {
    const Keywords k(kLyapunov, kwargs);
    kov::LyapunovInput in;
    k.read("delay", in.delay);
    k.read("dim", in.dim_E);
    // Set before the keyword is read, because a reader leaves its target alone when the keyword is
    // absent. The value repeats the default in the table.
    in.t_sec = 1.0;
    k.read("t_sec", in.t_sec);
    const SeriesView s = Series(x);
    in.TSMatrix = s.values;
    in.Size = s.N;
    in.ndim = s.D;
    // Comes after the series' size and column count are filled in, so that the check sees the
    // complete input.
    if (const std::string why = kov::LyapunovInputRefusal(in); !why.empty()) {
        Refuse(why);
    }
    const kov::LyapunovResult r =
        RunReleased([&](std::stop_token stop) { return kov::Lyapunov_main(in, {}, stop); });
    if (!r.refusal.empty()) {
        Refuse(r.refusal);
    }
    std::vector<std::string> warnings;
    // The result is still returned in this case, so the text is what tells the caller that the
    // zeros are not measured exponents.
    if (r.singularFit) {
        warnings.emplace_back("a fit failed with two points counted: the exponents are zero");
    }
    const std::span<const double> rows = r.LYAMatrix->values();
    const std::size_t d = static_cast<std::size_t>(in.dim_E);
    // The exponents lie in row r.Size, just past the running estimates: with Size 100 and dim 3
    // they are values 300 to 302, and running takes values 0 to 299. ravel turns the 1 x dim
    // matrix into a one-dimensional array.
    return MakeResult(
        "LyapunovResult",
        py::arg("exponents") =
            ToMatrix(rows.subspan(static_cast<std::size_t>(r.Size) * d, d), 1, in.dim_E)
                .attr("ravel")(),
        py::arg("running") = ToMatrix(rows, r.Size, in.dim_E), py::arg("counted") = r.counted,
        py::arg("warnings") = warnings);
}

}  // namespace

void BindLyapunov(py::module_& m) {
    DefineResult(m, kLyapunovResult);
    Define(m, kLyapunov, lyapunov);
}

}  // namespace kovpy
