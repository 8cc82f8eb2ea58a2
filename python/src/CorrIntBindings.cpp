// correlation_integral: the workbench's correlation integral, local slopes and fitted attractor
// dimension.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <stdlib.h>

#include <filesystem>

#include "Bindings.h"
#include "Options.h"
#include "Results.h"
#include "Run.h"
#include "dimension.h"

namespace kovpy {

namespace {

// The preferences' default of the highest embedding dimension.
constexpr int kCorrIntDimMax = 10;

// The option names are the strings that correlationIntegral hands to k.read, so rename them in
// both places. The default of dim_max comes from the same constant that the function stores in
// rec.dim_E before reading.
const PyFunction kCorrelationIntegral{
    "correlation_integral",
    "x: numpy.ndarray",
    "CorrelationIntegralResult",
    "The correlation integral of column 0 for the dimensions 1 ... dim_max, over all pairs and "
    "over the pairs further apart than W = (used_dim - 1) delay, its smoothed local slopes and "
    "the fitted attractor dimension, as the workbench's correlation-dimension job. Curves are "
    "indexed [m - 1, radius bin].",
    {{"delay", "int", kRequired, "delay tau in samples"},
     {"used_dim", "int", kRequired, "the embedding in use (sets the window W)"},
     {"dim_max", "int", Literal(kCorrIntDimMax), "highest embedding dimension"},
     {"trace_dir", "str | None", kNone,
      "folder for the trace files cordim.txt and time.log; None: none are kept"},
     {"threads", "int", Literal(0), "cores used; 0: every core"}}};

// These field names are the ones correlationIntegral fills through MakeResult, so both lists have
// to change together. The fitted range is a start and a length: A_index 12 with A_fitlen 5 covers
// the bins 12 to 16.
const ResultTable kCorrelationIntegralResult{
    "CorrelationIntegralResult",
    "log10 of the radius per bin, the smoothed cumulative pair counts and local slopes (all "
    "pairs and outside W), the fitted dimension A_dim with its residual A_sigma over the bins "
    "A_index ... A_index + A_fitlen - 1, and the radius scale.",
    {{"log_eps", "numpy.ndarray"},
     {"sums", "numpy.ndarray"},
     {"sums_theiler", "numpy.ndarray"},
     {"slopes", "numpy.ndarray"},
     {"slopes_theiler", "numpy.ndarray"},
     {"A_dim", "float"},
     {"A_sigma", "float"},
     {"A_index", "int"},
     {"A_fitlen", "int"},
     {"epsmin", "float"},
     {"epsmax", "float"},
     {"warnings", "list[str]"}}};

// A folder of our own for the trace files nobody asked for, removed with this object.
class ScratchFolder {
public:
    // mkdtemp overwrites the six X characters in place and creates the folder, hence the writable
    // string. When it fails, m_path stays empty and the destructor has nothing to remove.
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kovalin-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    // The error_code overload reports a failed removal through its argument instead of throwing,
    // since an exception leaving a destructor would end the process.
    ~ScratchFolder() {
        std::error_code ignored;
        if (!m_path.empty()) {
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    // A copy would hold the same path, and whichever object died first would delete the folder
    // under the other.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Columns 1 ... dims of the first `rows` rows of a (dims + 1)-column block, transposed.
py::array_t<double> curves(const kov::MatrixBlock& block, int rows, int dims) {
    // The new array is row-major, so writing one dimension after another through a single running
    // pointer fills it in order. Column 0 of the block holds the log radius and is skipped by the
    // + 1: with dims = 10 a row is 11 wide, and m = 2, b = 3 reads element 3 * 11 + 2 + 1 = 36.
    py::array_t<double> a({dims, rows});
    double* out = a.mutable_data();
    const std::size_t w = static_cast<std::size_t>(dims) + 1;
    for (int m = 0; m < dims; ++m) {
        for (int b = 0; b < rows; ++b) {
            *out++ = block[static_cast<std::size_t>(b) * w + static_cast<std::size_t>(m) + 1];
        }
    }
    return a;
}

py::object correlationIntegral(const DoubleArray& x, const py::kwargs& kwargs) {
    const Keywords k(kCorrelationIntegral, kwargs);
    kov::CORDIMSTRUCT rec;
    rec.dim_E = kCorrIntDimMax;
    std::string traceDir;
    kov::CorrIntOptions options;
    k.read("delay", rec.delay);
    k.read("used_dim", rec.used_dim_E);
    k.read("dim_max", rec.dim_E);
    k.read("trace_dir", traceDir);
    k.read("threads", options.threads);
    const SeriesView s = Series(x);
    // Declared ahead of the run so that the folder lasts until the function returns, also when a
    // refusal or exception leaves early. It is made on each call, even if trace_dir names another
    // folder.
    const ScratchFolder scratch;
    options.traceDir = traceDir.empty() ? scratch.path() : std::filesystem::path(traceDir);
    // The lambda captures rec by reference, and the bin count, fit and radius range are read from
    // that same record afterwards, so pass the record itself here and not a copy.
    const kov::CorrIntOutcome r = RunReleased([&](std::stop_token stop) {
        return kov::corrint(s.values, s.N, s.D, rec, options, {}, stop);
    });
    // Has to come before the blocks are dereferenced below.
    if (!r.refusal.empty()) {
        Refuse(r.refusal);
    }
    const kov::CorrIntBlocks& b = r.blocks;
    const int dims = rec.dim_E;
    py::array_t<double> logEps(rec.neps);
    for (int i = 0; i < rec.neps; ++i) {
        // Steps by whole rows of dims + 1 values to pick out column 0, so with dims = 10 bin 2 is
        // element 22.
        logEps.mutable_data()[i] = (*b.CORMatrix)[static_cast<std::size_t>(i) * (dims + 1)];
    }
    return MakeResult("CorrelationIntegralResult", py::arg("log_eps") = logEps,
                      py::arg("sums") = curves(*b.CORMatrix, rec.neps, dims),
                      py::arg("sums_theiler") = curves(*b.CORTMatrix, rec.neps, dims),
                      py::arg("slopes") = curves(*b.INTMatrix, rec.neps, dims),
                      py::arg("slopes_theiler") = curves(*b.INTTMatrix, rec.neps, dims),
                      py::arg("A_dim") = rec.A_dim, py::arg("A_sigma") = rec.A_sigma,
                      py::arg("A_index") = rec.A_index, py::arg("A_fitlen") = rec.A_fitlen,
                      py::arg("epsmin") = rec.epsmin, py::arg("epsmax") = rec.epsmax,
                      py::arg("warnings") = std::vector<std::string>());
}

}  // namespace

void BindCorrInt(py::module_& m) {
    DefineResult(m, kCorrelationIntegralResult);
    Define(m, kCorrelationIntegral, correlationIntegral);
}

}  // namespace kovpy
