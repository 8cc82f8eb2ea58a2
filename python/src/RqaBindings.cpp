// rqa: recurrence quantification of one column, of two (cross) or of both at once (joint).
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "Bindings.h"
#include "EstimatorRules.h"
#include "Options.h"
#include "Results.h"
#include "Run.h"
#include "neighbours.h"
#include "rqa.h"

namespace kovpy {

namespace {

// Must stay above kRqa: objects in one source file are initialised in order, and the table reads
// these values for its default texts. rqa() starts from another default RqaParams, so the
// published defaults and the ones used agree.
const kov::RqaParams kDefaults;

const PyFunction kRqa{
    "rqa",
    "x: numpy.ndarray",
    "RqaResult | RqaWindowsResult",
    "Recurrence quantification of the delay vectors of one column: R_ij = [|x_i - x_j| <= "
    "radius]; with cross the cross recurrence against another column or the same column of "
    "another series, with cross and joint the joint recurrence. One of radius, rate and "
    "radius_fraction chooses the threshold. With window and step, the measures of windows of "
    "`window` vectors every `step` vectors at the threshold of the whole series.",
    {{"delay", "int", kRequired, "delay tau in samples"},
     {"dim", "int", kRequired, "embedding dimension m"},
     {"radius", "float | None", kNone, "threshold, data units (both series of a joint matrix)"},
     {"rate", "float | None", kNone, "threshold chosen so that RR is this share"},
     {"radius_fraction", "float | None", kNone,
      "threshold as this share of the largest distance between two vectors"},
     {"theiler", "int", Literal(kDefaults.theiler), "pairs with |i - j| below it are left out"},
     {"lmin", "int", Literal(kDefaults.lmin), "shortest diagonal line counted"},
     {"vmin", "int", Literal(kDefaults.vmin), "shortest vertical line counted"},
     {"norm", "str", Literal("max"), "'max' or 'euclid'"},
     {"column", "int", Literal(0), "column of the series, from 0"},
     {"cross", "int | numpy.ndarray | None", kNone,
      "a column of x, or a series whose column `column` is compared"},
     {"joint", "bool", "False", "joint recurrence of x and cross"},
     {"window", "int | None", kNone, "vectors per window (with step)"},
     {"step", "int | None", kNone, "vectors between windows (with window)"},
     {"t_sec", "float", Literal(1.0), "sampling interval (the series file's t_sec)"},
     {"threads", "int", Literal(kDefaults.threads), "cores used; 0: every core"}}};

// The measures' fields, named as the command line prints them.
std::vector<ResultField> measureFields(const std::string& type) {
    // One field per entry of kRqaMeasureNames, in that order. rqa() takes its keys from the same
    // array, so a measure added there reaches the table and the result together.
    std::vector<ResultField> fields;
    for (const char* name : kov::kRqaMeasureNames) {
        fields.push_back({name, type});
    }
    return fields;
}

// Puts the measures between radius and the remaining fields; this order is also the one in which
// the repr prints them.
ResultTable rqaResult() {
    ResultTable t{"RqaResult",
                  "The threshold (radius_y: of the second series of a joint matrix, else None), "
                  "the measures, the vectors compared and the line-length histograms (element "
                  "l counts the lines of length l).",
                  {{"radius", "float"}}};
    for (const ResultField& f : measureFields("float")) {
        t.fields.push_back(f);
    }
    for (const ResultField& f : std::vector<ResultField>{{"radius_y", "float | None"},
                                                         {"N", "int"},
                                                         {"diagonal", "numpy.ndarray"},
                                                         {"vertical", "numpy.ndarray"},
                                                         {"white", "numpy.ndarray"},
                                                         {"warnings", "list[str]"}}) {
        t.fields.push_back(f);
    }
    return t;
}

// Here a measure is an array with one element per window, while the threshold stays a single
// number because it is that of the whole series. There are no histograms and no N.
ResultTable rqaWindowsResult() {
    ResultTable t{
        "RqaWindowsResult",
        "The threshold of the whole series, each window's centre time in seconds and "
        "each measure per window.",
        {{"radius", "float"}, {"radius_y", "float | None"}, {"centre_time", "numpy.ndarray"}}};
    for (const ResultField& f : measureFields("numpy.ndarray")) {
        t.fields.push_back(f);
    }
    t.fields.push_back({"warnings", "list[str]"});
    return t;
}

// The second series of a cross or joint matrix: a column of x, or column `column` of an array.
std::vector<double> secondSeries(py::handle cross, const SeriesView& s, int column) {
    // Arrays are ruled out first because a NumPy array also passes PyIndex_Check. A bool is an int
    // in Python, so without the last test cross=True would mean column 1; it goes to the array
    // branch instead, where Series turns down its zero dimensions.
    if (!py::isinstance<py::array>(cross) && PyIndex_Check(cross.ptr()) &&
        !PyBool_Check(cross.ptr())) {
        const int c = cross.cast<int>();
        if (const std::string why = kov::RqaColumnRefusal(column, s.D, c); !why.empty()) {
            Refuse(why);
        }
        return kov::SeriesColumn(s.values, s.N, s.D, c);
    }
    // ensure converts what NumPy can convert, nested lists included, and on failure returns an
    // empty object with the Python error cleared, so the TypeError below is the one the caller
    // sees.
    const DoubleArray array = DoubleArray::ensure(cross);
    if (!array) {
        throw py::type_error("rqa() argument 'cross' must be a column or an array");
    }
    const SeriesView other = Series(array);
    // The same index is used in both series: column = 2 needs at least three columns in the cross
    // series too.
    if (const std::string why = kov::RqaOtherColumnRefusal(column, other.D, "the cross series");
        !why.empty()) {
        Refuse(why);
    }
    return kov::SeriesColumn(other.values, other.N, other.D, column);
}

// The list of thresholds has a second entry only when the second series has its own; otherwise
// Python gets None.
py::object radiusY(const std::vector<double>& radius) {
    return radius.size() > 1 ? py::object(py::float_(radius[1])) : py::object(py::none());
}

// Checks the arguments, copies the chosen columns into C++ vectors, then takes one of two paths:
// with a window one array per measure, without it one number per measure plus the histograms.
// Contradictory options raise TypeError before the series is looked at; what the computation turns
// down raises RefusedError.
py::object rqa(const DoubleArray& x, const py::kwargs& kwargs) {
    const Keywords k(kRqa, kwargs);
    kov::RqaParams p;
    int column = 0;
    bool joint = false;
    std::string norm = "max";
    std::optional<int> window;
    std::optional<int> step;
    double t_sec = 1.0;
    k.read("delay", p.delay);
    k.read("dim", p.dim);
    k.read("theiler", p.theiler);
    k.read("lmin", p.lmin);
    k.read("vmin", p.vmin);
    k.read("norm", norm);
    k.read("column", column);
    k.read("joint", joint);
    k.read("window", window);
    k.read("step", step);
    k.read("t_sec", t_sec);
    k.read("threads", p.threads);
    int thresholds = 0;
    // The three options share p.radius and the mode says how to read it: rate=0.05 stores 0.05
    // with RqaRadius::Rate. A second one would overwrite the first, which is why they are counted
    // and a count of 0, 2 or 3 is an error.
    for (auto [name, mode] :
         {std::pair{"radius", kov::RqaRadius::Given}, std::pair{"rate", kov::RqaRadius::Rate},
          std::pair{"radius_fraction", kov::RqaRadius::Fraction}}) {
        if (k.has(name)) {
            ++thresholds;
            p.radiusMode = mode;
            k.read(name, p.radius);
        }
    }
    if (thresholds != 1) {
        throw py::type_error("rqa() takes one of radius, rate and radius_fraction");
    }
    const std::optional<kov::Norm> n = kov::RqaNormNamed(norm);
    if (!n) {
        throw py::value_error("rqa() norm must be 'max' or 'euclid'");
    }
    p.norm = *n;
    // True when exactly one of the two is given; both or neither pass.
    if (window.has_value() != step.has_value()) {
        throw py::type_error("rqa() takes window and step together");
    }
    if (joint && !k.has("cross")) {
        throw py::type_error("rqa() joint needs cross");
    }
    const SeriesView s = Series(x);
    // The column is checked before SeriesColumn uses it to index the values.
    if (const std::string why = kov::RqaColumnRefusal(column, s.D, std::nullopt); !why.empty()) {
        Refuse(why);
    }
    const std::vector<double> first = kov::SeriesColumn(s.values, s.N, s.D, column);
    std::vector<double> second;
    // Stays Self without cross; joint alone was turned down above, so Joint is reached only with a
    // second series in place.
    kov::RqaMatrix matrix = kov::RqaMatrix::Self;
    if (k.has("cross")) {
        second = secondSeries(kwargs["cross"], s, column);
        matrix = joint ? kov::RqaMatrix::Joint : kov::RqaMatrix::Cross;
    }
    if (window) {
        // A stop is requested only after a signal handler raised, and RunReleased then throws, so
        // the result of a stopped run is not dereferenced here.
        const kov::RqaWindowResult r = *RunReleased([&](std::stop_token stop) {
            return kov::CalcWindowedRqa(first, second, matrix, p, *window, *step, {}, stop);
        });
        // Comes before radius[0] is read, as a refused run need not have a threshold.
        if (!r.refusal.empty()) {
            Refuse(r.refusal);
        }
        py::dict fields;
        fields["radius"] = r.radius[0];
        fields["radius_y"] = radiusY(r.radius);
        std::vector<double> centre;
        for (double c : r.centre) {
            // Centres come in samples and leave in seconds: 250.5 at t_sec = 0.01 becomes 2.505.
            centre.push_back(c * t_sec);
        }
        fields["centre_time"] = ToArray(centre);
        // Turns the layout round: r.measures holds one record per window, the result one array per
        // measure. With 3 windows each array gets 3 elements, in window order.
        for (std::size_t m = 0; m < kov::kRqaMeasureNames.size(); ++m) {
            std::vector<double> v;
            for (const kov::RqaMeasures& w : r.measures) {
                v.push_back(kov::RqaMeasureValues(w)[m]);
            }
            fields[kov::kRqaMeasureNames[m]] = ToArray(v);
        }
        fields["warnings"] = std::vector<std::string>();
        return MakeResult("RqaWindowsResult", **fields);
    }
    const kov::RqaResult r = *RunReleased(
        [&](std::stop_token stop) { return kov::CalcRqa(first, second, matrix, p, {}, stop); });
    if (!r.refusal.empty()) {
        Refuse(r.refusal);
    }
    py::dict fields;
    fields["radius"] = r.radius[0];
    // Values and names are matched by position alone, so RqaMeasureValues and kRqaMeasureNames
    // must keep the same order.
    const auto values = kov::RqaMeasureValues(r.measures);
    for (std::size_t m = 0; m < values.size(); ++m) {
        fields[kov::kRqaMeasureNames[m]] = values[m];
    }
    fields["radius_y"] = radiusY(r.radius);
    fields["N"] = r.N;
    fields["diagonal"] = ToArray(r.histograms.diagonal);
    fields["vertical"] = ToArray(r.histograms.vertical);
    fields["white"] = ToArray(r.histograms.white);
    fields["warnings"] = std::vector<std::string>();
    return MakeResult("RqaResult", **fields);
}

}  // namespace

// Both result types are defined, since rqa picks between them at each call by whether window was
// given.
void BindRqa(py::module_& m) {
    static const ResultTable kResult = rqaResult();
    static const ResultTable kWindows = rqaWindowsResult();
    DefineResult(m, kResult);
    DefineResult(m, kWindows);
    Define(m, kRqa, rqa);
}

}  // namespace kovpy
