// flow (a three-dimensional flow typed as formulas, integrated as the generator does) and
// poincare (the section z = level of a trajectory or of an embedded series).
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "Bindings.h"
#include "Options.h"
#include "PoincareSection.h"
#include "Results.h"
#include "Run.h"
#include "flow.h"

namespace kovpy {

namespace {

// Gives Python two functions, one that integrates typed formulas and one that cuts a series with a
// plane. Each has a static table that both documents it and checks its keywords; the body then
// reads the options, runs the computation through RunReleased, passes a non-empty refusal text to
// Refuse and packs the outcome with MakeResult. BindDynamics registers both with the module. kDeq
// supplies the default texts of the flow table, so it must stay above that table: the statics of
// one source file are initialised in order of definition.
const kov::DEQ kDeq;

// The formulas go through Literal to get their quotes. The defaults of size, accuracy and dt are
// already text in the record and stand bare, so that they read as Python numbers.
const PyFunction kFlow{
    "flow",
    "",
    "FlowResult",
    "Integrates x' = x, y' = y, z' = z (formulas of x, y, z) with the adaptive Runge-Kutta "
    "integrator as the flow generator does: `size` samples, one per accepted step.",
    {{"x", "str", Literal(kDeq.xtext), "formula of x'"},
     {"y", "str", Literal(kDeq.ytext), "formula of y'"},
     {"z", "str", Literal(kDeq.ztext), "formula of z'"},
     {"size", "int | str", kDeq.ndata, "samples"},
     {"accuracy", "float | str", kDeq.accuracy, "absolute tolerance of a step"},
     {"dt", "float | str", kDeq.time_step, "first trial step"},
     {"start", "tuple[float, float, float] | None", kNone,
      "start point (x, y, z); None: (0.1, 0.1, 0.0)"}}};

const ResultTable kFlowResult{
    "FlowResult",
    "The series (size x 3: x, y, z), its sampling interval as the "
    "generator's header gives it, and the failed evaluations' texts.",
    {{"series", "numpy.ndarray"}, {"t_sec", "float"}, {"warnings", "list[str]"}}};

const PyFunction kPoincare{
    "poincare",
    "x: numpy.ndarray",
    "PoincareResult",
    "The upward crossings of the plane z = level by the first three columns, or by the series "
    "embedded with delay and dim (dim >= 3); points holds (x, y) of each in time order.",
    {{"delay", "int | None", kNone, "embedding delay (with dim)"},
     {"dim", "int | None", kNone, "embedding dimension, at least 3 (with delay)"},
     {"level", "float | None", kNone, "the plane; None: the mean of z"}}};

const ResultTable kPoincareResult{"PoincareResult",
                                  "The plane's level, the number of crossings and their points.",
                                  {{"level", "float"},
                                   {"crossings", "int"},
                                   {"points", "numpy.ndarray"},
                                   {"warnings", "list[str]"}}};

// A formula or a setting as the dialogs hold it: the text of a str, the shortest repr of a
// number.
void readText(const py::kwargs& kwargs, const char* name, std::string& out) {
    // None counts as not given, so the default text already in out stays. No type is checked here:
    // size=5000 simply becomes the text 5000, and judging the text is left to MakeSure.
    if (kwargs.contains(name) && !kwargs[name].is_none()) {
        out = py::str(kwargs[name]);
    }
}

// Fills a fresh record with the call's texts, has MakeSure check it, integrates, and copies the
// samples into an array with one row per sample.
py::object flow(const py::kwargs& kwargs) {
    const Keywords k(kFlow, kwargs);
    kov::DEQ deq;
    readText(kwargs, "x", deq.xtext);
    readText(kwargs, "y", deq.ytext);
    readText(kwargs, "z", deq.ztext);
    readText(kwargs, "size", deq.ndata);
    readText(kwargs, "accuracy", deq.accuracy);
    readText(kwargs, "dt", deq.time_step);
    if (k.has("start")) {
        const auto start = kwargs["start"].cast<std::vector<double>>();
        if (start.size() != 3) {
            throw py::value_error("flow() start needs three numbers (x, y, z)");
        }
        // The record takes its start point as text, so each number passes through Python's float
        // and str: 1 becomes 1.0 and 0.1 stays 0.1, and the text reads back as the same double.
        kov::SetStartValues(deq, std::string(py::str(py::float_(start[0]))),
                            std::string(py::str(py::float_(start[1]))),
                            std::string(py::str(py::float_(start[2]))));
    }
    // One engine serves both steps: MakeSure works on its parser and RungeKutta then receives the
    // whole engine, so the check must come first and on this very object.
    kov::FlowEngine engine;
    engine.stopAtNonFinite = true;
    std::string reason;
    if (kov::MakeSure(deq, engine.parser, &reason) != 0) {
        Refuse(reason);
    }
    std::vector<std::string> warnings;
    // The lambda handles C++ data only. Texts of failed evaluations gather as plain strings and
    // become Python objects in MakeResult, after the run.
    const kov::FlowResult r = RunReleased([&](std::stop_token stop) {
        return kov::RungeKutta(deq, engine, {}, stop,
                               [&warnings](const std::string& text) { warnings.push_back(text); });
    });
    // Tested ahead of the failure text so that lack of memory reaches Python as MemoryError, into
    // which pybind11 turns bad_alloc, and not as a refusal.
    if (r.status == kov::FlowStatus::NoMemory) {
        throw std::bad_alloc();
    }
    if (const std::string why = kov::FlowFailureText(r, deq.ndata); !why.empty()) {
        Refuse(why);
    }
    const kov::HEADER header = kov::FlowHeader(r.ndata);
    // The row count is the result's own number r.ndata; deq.ndata is only the text that was asked
    // for.
    return MakeResult("FlowResult", py::arg("series") = ToMatrix(r.series->values(), r.ndata, 3),
                      py::arg("t_sec") = header.t_sec, py::arg("warnings") = warnings);
}

// Without a level the empty optional is passed on as it is, and the level reported to the caller
// is read back from the section.
py::object poincare(const DoubleArray& x, const py::kwargs& kwargs) {
    const Keywords k(kPoincare, kwargs);
    std::optional<int> delay;
    std::optional<int> dim;
    std::optional<double> level;
    k.read("delay", delay);
    k.read("dim", dim);
    k.read("level", level);
    // True when just one of the two was given: delay=2 without dim raises TypeError, while both or
    // neither pass. Reading *dim below relies on this, since only delay is tested there.
    if (delay.has_value() != dim.has_value()) {
        throw py::type_error("poincare() takes delay and dim together");
    }
    const SeriesView s = Series(x);
    std::optional<kov::SectionEmbedding> embedding;
    if (delay) {
        embedding = kov::SectionEmbedding{*delay, *dim};
    }
    const kov::SeriesSection section = RunReleased([&](std::stop_token) {
        return kov::SectionOfSeries(s.values, s.N, s.D, embedding, level);
    });
    if (!section.refusal.empty()) {
        Refuse(section.refusal);
    }
    const std::vector<kov::PoincareCrossing>& crossings = section.crossings;
    // One row per crossing and two columns, stored row by row, which lets a single pointer fill it
    // in time order. Without crossings the shape is (0, 2) and the loop does not run.
    py::array_t<double> points({static_cast<py::ssize_t>(crossings.size()), py::ssize_t{2}});
    double* p = points.mutable_data();
    for (const kov::PoincareCrossing& c : crossings) {
        *p++ = c.x;
        *p++ = c.y;
    }
    return MakeResult("PoincareResult", py::arg("level") = section.level,
                      py::arg("crossings") = static_cast<int>(crossings.size()),
                      py::arg("points") = points, py::arg("warnings") = std::vector<std::string>());
}

}  // namespace

void BindDynamics(py::module_& m) {
    DefineResult(m, kFlowResult);
    Define(m, kFlow, flow);
    DefineResult(m, kPoincareResult);
    Define(m, kPoincare, poincare);
}

}  // namespace kovpy
