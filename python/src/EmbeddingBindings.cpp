// fill_factor and prediction_error: the workbench's embedding analyses.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "Bindings.h"
#include "Embedding.h"
#include "Options.h"
#include "Prediction.h"
#include "Rand15.h"
#include "Results.h"
#include "Run.h"

namespace kovpy {

namespace {

// Gives Python two analyses that help to choose an embedding: a table of fill factors over delays
// and dimensions, and prediction errors per dimension with a recommended delay and dimension. Both
// functions follow one path: Keywords checks the call against its table, the options overwrite
// local defaults, Series views the input, RunReleased runs the computation, and a refusal is
// raised before any result matrix is read. The local defaults come from the same constants as the
// tables, so the documented values and the ones used agree. BindEmbedding registers the result
// types and the functions.
const kov::EMBEDDING kEmbedding;

// TsColomn counts columns from 1 and the Python keyword from 0, hence the minus one; fillFactor
// adds it back when it calls EmbeddingTS.
const PyFunction kFillFactor{
    "fill_factor",
    "x: numpy.ndarray",
    "FillFactorResult",
    "The fill factor: log10 of the mean parallelepiped volume of the delay vectors over the "
    "d-th power of the range, per delay tau (rows, from 1) and dimension d = 2 ... "
    "max_emb_dim + 1 (columns).",
    {{"column", "int", Literal(kEmbedding.TsColomn - 1), "column of the series, from 0"},
     {"max_emb_dim", "int", Literal(kEmbedding.MaxEmbDim), "dimensions 2 ... max_emb_dim + 1"},
     {"procent", "int", Literal(kEmbedding.Procent), "percentage of the series used"},
     {"seed", "int", Literal(1),
      "seed of the start rows' generator; 1: those of a workbench's first run"},
     {"threads", "int", Literal(0), "cores used; 0: every core"}}};

const ResultTable kFillFactorResult{"FillFactorResult",
                                    "The fill-factor table, delays the workbench shows by "
                                    "dimensions.",
                                    {{"table", "numpy.ndarray"}, {"warnings", "list[str]"}}};

// The preferences' default of the highest embedding dimension.
constexpr int kPredictionDimMax = 10;

const PyFunction kPredictionError{
    "prediction_error",
    "x: numpy.ndarray",
    "PredictionErrorResult",
    "The prediction error of column 0 for dimensions 1 ... dim_max at the delay found from the "
    "autocorrelation, with the recommended delay and dimension (length a power of two).",
    {{"dim_max", "int", Literal(kPredictionDimMax), "highest embedding dimension"}}};

const ResultTable kPredictionErrorResult{
    "PredictionErrorResult",
    "The recommended delay and dimension (0: no minimum), the larger delay estimate, the "
    "table's mean and spread and the errors per dimension 1 ... dim_max + 1.",
    {{"final_delay", "int"},
     {"final_dim_E", "int"},
     {"greater_delay", "int"},
     {"mean", "float"},
     {"sigma", "float"},
     {"errors", "numpy.ndarray"},
     {"warnings", "list[str]"}}};

// Draws the start rows from the seed, then computes the table from them. With the same series and
// options, another seed changes only the list of start rows handed to EmbeddingTS.
py::object fillFactor(const DoubleArray& x, const py::kwargs& kwargs) {
    const Keywords k(kFillFactor, kwargs);
    int column = kEmbedding.TsColomn - 1;
    int maxEmbDim = kEmbedding.MaxEmbDim;
    int procent = kEmbedding.Procent;
    // Both are unsigned, so their reader refuses negative numbers: threads=-1 raises ValueError
    // and does not wrap round to a huge count.
    unsigned threads = 0;
    unsigned seed = 1;
    k.read("seed", seed);
    k.read("column", column);
    k.read("max_emb_dim", maxEmbDim);
    k.read("procent", procent);
    k.read("threads", threads);
    const SeriesView s = Series(x);
    const kov::FillFactorResult r = RunReleased([&](std::stop_token stop) {
        // The start rows come from a generator of the call's own: the program's generator runs
        // on from one run to the next, a call gives the same table for the same seed.
        kov::Rand15 generator(seed);
        // The rows depend on the series length, maxEmbDim and procent, so EmbeddingTS below must
        // get the same values. The generator is captured by reference so that each draw advances
        // it; a copy of it would leave this one at its seed.
        const std::vector<int> list = kov::FillFactorStartRows(
            s.N, maxEmbDim, procent, [&generator] { return generator.next(); });
        // column + 1 goes back to counting from 1: column=0 in Python is column 1 here.
        return kov::EmbeddingTS(s.values, s.N, s.D, column + 1, maxEmbDim, procent, list, threads,
                                {}, stop);
    });
    if (!r.refusal.empty()) {
        Refuse(r.refusal);
    }
    // The table's shape is taken from the result, not from the options: Lenght rows by dim_E
    // columns.
    return MakeResult("FillFactorResult",
                      py::arg("table") = ToMatrix(r.DIMMatrix->values(), r.Lenght, r.dim_E),
                      py::arg("warnings") = std::vector<std::string>());
}

// Only dim_max can be chosen by the caller; the delay comes out of the computation together with
// the errors.
py::object predictionError(const DoubleArray& x, const py::kwargs& kwargs) {
    const Keywords k(kPredictionError, kwargs);
    int mMax = kPredictionDimMax;
    k.read("dim_max", mMax);
    const SeriesView s = Series(x);
    const kov::FnbResult r = RunReleased([&](std::stop_token stop) {
        // PredictionWithAcf returns a larger record, of which only the result member is kept.
        return kov::PredictionWithAcf(s.values, s.N, s.D, mMax, {}, 1.0, {}, stop).result;
    });
    if (!r.refusal.empty()) {
        Refuse(r.refusal);
    }
    // A view into the matrix that r holds, so r must outlive it. The first mMax + 1 values are
    // copied out for Python: dim_max=10 gives 11 errors, for dimensions 1 to 11.
    const std::span<const double> errors = r.FNBMatrix->values();
    return MakeResult(
        "PredictionErrorResult", py::arg("final_delay") = r.final_delay,
        py::arg("final_dim_E") = r.final_dim_E, py::arg("greater_delay") = r.greater_delay,
        py::arg("mean") = static_cast<double>(r.Mean),
        py::arg("sigma") = static_cast<double>(r.Sigma),
        py::arg("errors") = ToArray(std::vector<double>(errors.begin(), errors.begin() + mMax + 1)),
        py::arg("warnings") = std::vector<std::string>());
}

}  // namespace

void BindEmbedding(py::module_& m) {
    DefineResult(m, kFillFactorResult);
    Define(m, kFillFactor, fillFactor);
    DefineResult(m, kPredictionErrorResult);
    Define(m, kPredictionError, predictionError);
}

}  // namespace kovpy
