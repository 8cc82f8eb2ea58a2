// recur (the recurrence picture) and recurrence_matrix (the thresholded matrix of a short
// series).
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>

#include "Bindings.h"
#include "Options.h"
#include "RecurSettings.h"
#include "Results.h"
#include "Run.h"
#include "recur.h"

namespace kovpy {

namespace {

// A matrix of this many delay vectors squared is 100 MB of bools.
constexpr int kRecurrenceMatrixMax = 10000;

// Both function tables take these rows, so a changed name or help text shows up in recur and
// recurrence_matrix alike; the strings passed to k.read below have to follow a renamed option.
PyOption delayOption() { return {"delay", "int", kRequired, "delay m in samples"}; }
PyOption dimOption() { return {"dim", "int", kRequired, "embedding dimension d"}; }
PyOption columnOption() { return {"column", "int", Literal(0), "column of the series, from 0"}; }

const PyFunction kRecur{
    "recur",
    "x: numpy.ndarray",
    "RecurResult",
    "The recurrence picture of one column: y_size lags (row 0 = lag 0) by x_size times of "
    "palette indexes 0 ... 63, as the workbench draws it.",
    {delayOption(),
     dimOption(),
     columnOption(),
     {"x_size", "int | None", kNone, "times; None: the settings dialog's start value"},
     {"y_size", "int | None", kNone, "lags; None: the dialog's start value, lowered to fit"},
     {"threads", "int", Literal(0), "cores used; 0: every core"}}};

// MakeResult passes these fields as keywords to a dataclass without defaults, so a name that
// differs from the py::arg names in recur, or one left out there, raises a TypeError when the
// result is built.
const ResultTable kRecurResult{
    "RecurResult",
    "The picture's palette indexes and the largest squared distance.",
    {{"image", "numpy.ndarray"}, {"dmax", "float"}, {"warnings", "list[str]"}}};

const PyFunction kRecurrenceMatrix{
    "recurrence_matrix",
    "x: numpy.ndarray",
    "numpy.ndarray",
    "The recurrence matrix R[i, j] = |v_i - v_j| <= radius of the delay vectors v of one column "
    "(at most 10000 vectors), with the picture's distances.",
    {delayOption(),
     dimOption(),
     {"radius", "float", kRequired, "recurrence radius, data units"},
     columnOption()}};

// Plans first and computes second: PlanRecurPicture settles the sizes or gives a refusal while
// still on the calling thread, and the worker starts only with an accepted plan.
py::object recur(const DoubleArray& x, const py::kwargs& kwargs) {
    const Keywords k(kRecur, kwargs);
    int delay = 0;
    int dim = 0;
    int column = 0;
    // Empty means the caller left the choice to PlanRecurPicture; the sizes finally used are read
    // back from plan.input.
    std::optional<int> xSize;
    std::optional<int> ySize;
    unsigned threads = 0;
    k.read("delay", delay);
    k.read("dim", dim);
    k.read("column", column);
    k.read("x_size", xSize);
    k.read("y_size", ySize);
    k.read("threads", threads);
    const SeriesView s = Series(x);
    const kov::RecurPicturePlan plan =
        kov::PlanRecurPicture(s.values, s.N, s.D, column, delay, dim, xSize, ySize);
    if (!plan.refusal.empty()) {
        Refuse(plan.refusal);
    }
    // A reference into plan, which outlives the worker because RunReleased joins it before
    // returning.
    const kov::RecurrenceInput& in = plan.input;
    const kov::RecurrenceResult r = RunReleased(
        [&](std::stop_token stop) { return kov::CalcRecurrence(in, {}, threads, {}, stop); });
    // Rows are lags and columns are times, so x_size 500 and y_size 200 give shape (200, 500),
    // with lag 3 at time 7 in element 3 * 500 + 7 of the flat image.
    py::array_t<std::uint8_t> image({in.y_size, in.x_size});
    std::copy(r.image.begin(), r.image.end(), image.mutable_data());
    return MakeResult("RecurResult", py::arg("image") = image,
                      py::arg("dmax") = static_cast<double>(r.Dmax),
                      py::arg("warnings") = Warnings(r.flat ? kov::kRecurFlatText : ""));
}

// Compares the pairs of delay vectors above the diagonal and mirrors each answer, writing straight
// into the memory of the returned array.
py::array_t<bool> recurrenceMatrix(const DoubleArray& x, const py::kwargs& kwargs) {
    const Keywords k(kRecurrenceMatrix, kwargs);
    int delay = 0;
    int dim = 0;
    int column = 0;
    double radius = 0.0;
    k.read("delay", delay);
    k.read("dim", dim);
    k.read("column", column);
    k.read("radius", radius);
    const SeriesView s = Series(x);
    // The last vector must still have its dim - 1 delayed samples inside the series: N = 1000,
    // delay = 10, dim = 3 leaves 1000 - 20 = 980. The product is taken in 64 bits so that large
    // arguments do not overflow an int.
    const long long vectors =
        static_cast<long long>(s.N) - static_cast<long long>(delay) * (dim - 1);
    // A series too short for one vector gives a negative count, such as 10 - 5 * 3 = -5, which is
    // passed on as 0 for CheckRecurrenceInput to judge.
    const kov::RecurrenceInput in{
        s.values, s.N, s.D, column, delay, dim, static_cast<int>(std::max(vectors, 0LL)), 1};
    if (const std::string why = kov::CheckRecurrenceInput(in); !why.empty()) {
        Refuse(why);
    }
    // Has to come before the n x n allocation; exactly 10000 vectors are still accepted.
    if (vectors > kRecurrenceMatrixMax) {
        Refuse("the recurrence matrix takes at most " + std::to_string(kRecurrenceMatrixMax) +
               " delay vectors; recur draws the picture of longer series");
    }
    const int n = in.x_size;
    py::array_t<bool> out({n, n});
    bool* R = out.mutable_data();
    // RecurrenceDistance is compared without a square root, so the radius is squared instead:
    // radius 0.5 becomes the limit 0.25.
    const float limit = static_cast<float>(radius * radius);
    // The worker touches raw memory and no Python object, as it runs without the GIL. A stop
    // leaves the matrix half filled, but RunReleased then throws and the array is dropped.
    RunReleased([&](std::stop_token stop) {
        const double* col = s.values.data() + column;
        for (int i = 0; i < n && !stop.stop_requested(); ++i) {
            R[static_cast<std::size_t>(i) * n + i] = true;
            // The distance is symmetric, so n = 4 takes 6 distances rather than 16; the second
            // vector is given as the lag j - i from i.
            for (int j = i + 1; j < n; ++j) {
                const bool near = kov::RecurrenceDistance(col, s.D, delay, dim, i, j - i) <= limit;
                R[static_cast<std::size_t>(i) * n + j] = near;
                R[static_cast<std::size_t>(j) * n + i] = near;
            }
        }
        // RunReleased keeps the result in a std::optional, which cannot hold void, so the work
        // returns a dummy value.
        return 0;
    });
    return out;
}

}  // namespace

// recur looks RecurResult up by name when it is called, so the type must be defined in the module;
// recurrence_matrix returns a bare array and needs no table.
void BindRecurrence(py::module_& m) {
    DefineResult(m, kRecurResult);
    Define(m, kRecur, recur);
    Define(m, kRecurrenceMatrix, recurrenceMatrix);
}

}  // namespace kovpy
