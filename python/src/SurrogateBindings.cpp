// surrogate and surrogate_test: Fourier-transform surrogates and the rank test over them.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "Bindings.h"
#include "EstimatorRules.h"
#include "Options.h"
#include "Results.h"
#include "Run.h"
#include "neighbours.h"
#include "surrogates.h"

namespace kovpy {

namespace {

// Must precede kSurrogateTest, whose default texts are made from it during initialisation;
// surrogateTest starts from the same default values.
const kov::SurrogateStatistic kStatisticDefaults;

PyOption methodOption() { return {"method", "str", kRequired, "'phase' or 'iaaft'"}; }
PyOption seedOption() { return {"seed", "int", Literal(1), "generator seed"}; }
PyOption columnOption() { return {"column", "int", Literal(0), "column of the series, from 0"}; }

const PyFunction kSurrogate{
    "surrogate",
    "x: numpy.ndarray",
    "numpy.ndarray",
    "A phase-randomised or iAAFT surrogate of one column (length a power of two); the same seed "
    "gives the same surrogate.",
    {methodOption(), seedOption(), columnOption(),
     {"threads", "int", Literal(0), "cores used; 0: every core"}}};

const PyFunction kSurrogateTest{
    "surrogate_test",
    "x: numpy.ndarray",
    "SurrogateTestResult",
    "The two-sided rank test of a statistic of one column over `test` surrogates drawn with "
    "seeds seed, seed + 1, ...",
    {methodOption(),
     seedOption(),
     columnOption(),
     {"test", "int", kRequired, "number of surrogates (19 or 39: levels 0.1 and 0.05)"},
     {"statistic", "str", Literal("asymmetry"), "'asymmetry' or 'prediction'"},
     {"stat_delay", "int", Literal(kStatisticDefaults.delay), "the statistic's delay"},
     {"stat_dim", "int", Literal(kStatisticDefaults.dim),
      "the prediction statistic's embedding dimension"}}};

// The fields have no defaults, so the MakeResult call in surrogateTest must name each of them,
// warnings included even though its list is empty.
const ResultTable kSurrogateTestResult{
    "SurrogateTestResult",
    "The statistic's name and value for the series, its rank among all (1 = smallest) of "
    "total = test + 1, the two-sided significance and the surrogates' values.",
    {{"statistic", "str"},
     {"original", "float"},
     {"rank", "int"},
     {"total", "int"},
     {"significance", "float"},
     {"surrogates", "numpy.ndarray"},
     {"warnings", "list[str]"}}};

// What both functions hand to the worker. column is a copy of one column and is what the
// computations read; series gives the dimensions for the checks and keeps the NumPy memory alive
// meanwhile.
struct SurrogateInput {
    SeriesView series;
    std::vector<double> column;
    kov::SurrogateMethod method = kov::SurrogateMethod::Phase;
    std::uint64_t seed = 1;
};

// Reads the series, method, seed and column, and refuses them with the statistic and the test's
// count (when there is a test) as the command line does.
SurrogateInput readInput(const DoubleArray& x, const Keywords& k, const std::string& function,
                         std::optional<int> count, const kov::SurrogateStatistic& statistic) {
    std::string method;
    int seed = 1;
    int column = 0;
    k.read("method", method);
    k.read("seed", seed);
    k.read("column", column);
    const std::optional<kov::SurrogateMethod> how = kov::SurrogateMethodNamed(method);
    if (!how) {
        throw py::value_error(function + "() method must be 'phase' or 'iaaft'");
    }
    // column is left empty at first, because its index can be checked only once Series has given
    // the number of columns.
    SurrogateInput in{Series(x), {}, *how, static_cast<std::uint64_t>(seed)};
    // An empty count means there is no test to check, as when surrogate calls; surrogateTest
    // passes its number of surrogates.
    if (const std::string why = kov::SurrogateOptionsRefusal(column, in.series.D, count, statistic);
        !why.empty()) {
        Refuse(why);
    }
    in.column = kov::SeriesColumn(in.series.values, in.series.N, in.series.D, column);
    return in;
}

// Reads the shared options through readInput, makes one surrogate on the worker and copies it into
// a new array.
py::array_t<double> surrogate(const DoubleArray& x, const py::kwargs& kwargs) {
    const Keywords k(kSurrogate, kwargs);
    // No test is run here, so the count is empty and a default statistic fills the last parameter.
    const SurrogateInput in = readInput(x, k, kSurrogate.name, std::nullopt, {});
    unsigned threads = 0;
    k.read("threads", threads);
    // Written by the worker through the captured reference and read only after RunReleased has
    // joined it.
    std::string why;
    const std::optional<std::vector<double>> s = RunReleased([&](std::stop_token stop) {
        return kov::MakeSurrogate(in.column, in.method, in.seed, why, stop, threads);
    });
    if (!s) {
        Refuse(why);
    }
    return ToArray(*s);
}

// Reads its own options first, because readInput checks the count and the statistic along with the
// series. The worker then makes one trial surrogate and, if that succeeds, runs the rank test from
// the same seed.
py::object surrogateTest(const DoubleArray& x, const py::kwargs& kwargs) {
    const Keywords k(kSurrogateTest, kwargs);
    int count = 0;
    std::string name = "asymmetry";
    kov::SurrogateStatistic statistic;
    k.read("test", count);
    k.read("statistic", name);
    k.read("stat_delay", statistic.delay);
    k.read("stat_dim", statistic.dim);
    const std::optional<kov::SurrogateStatistic::Kind> kind = kov::SurrogateStatisticNamed(name);
    if (!kind) {
        throw py::value_error("surrogate_test() statistic must be 'asymmetry' or 'prediction'");
    }
    statistic.kind = *kind;
    const SurrogateInput in = readInput(x, k, kSurrogateTest.name, count, statistic);
    // The command line draws the surrogate it writes before testing; its refusal comes first.
    std::string why;
    const kov::SurrogateTest t = *RunReleased([&](std::stop_token stop) {
        // The trial surrogate is thrown away; what matters is whether it can be made. If not, why
        // holds the reason and a default SurrogateTest is returned, so that the dereference
        // outside has a value. Its type is spelled out because both returns of the lambda must
        // agree.
        if (!kov::MakeSurrogate(in.column, in.method, in.seed, why, stop)) {
            return std::optional<kov::SurrogateTest>(kov::SurrogateTest{});
        }
        return kov::SurrogateRankTest(in.column, in.method, statistic, count, in.seed, {}, stop);
    });
    // Looked at before t, which is only a placeholder when why is filled.
    if (!why.empty()) {
        Refuse(why);
    }
    if (!t.refusal.empty()) {
        Refuse(t.refusal);
    }
    // total counts the series itself: test = 39 gives 40 values and ranks 1 to 40. Being at either
    // end by chance has probability 2 / 40 = 0.05, and with test = 19 it is 2 / 20 = 0.1, the
    // levels named in the option's help.
    return MakeResult("SurrogateTestResult", py::arg("statistic") = name,
                      py::arg("original") = t.original, py::arg("rank") = t.rank,
                      py::arg("total") = count + 1, py::arg("significance") = t.significance,
                      py::arg("surrogates") = ToArray(t.surrogates),
                      py::arg("warnings") = std::vector<std::string>());
}

}  // namespace

// Only surrogate_test has a result type; surrogate returns a plain array.
void BindSurrogates(py::module_& m) {
    DefineResult(m, kSurrogateTestResult);
    Define(m, kSurrogate, surrogate);
    Define(m, kSurrogateTest, surrogateTest);
}

}  // namespace kovpy
