/*
 * Guards the border between NumPy and the computations: Series checks an argument and exposes its
 * memory as a row-major span, Refuse raises the registered Python exception, and ToMatrix copies
 * results back. RegisterRefusedError has to run at import, before the first Refuse.
 */
#include "Run.h"

#include <climits>

#include "FiniteSeries.h"

namespace kovpy {

SeriesView Series(const DoubleArray& a) {
    if (a.ndim() != 1 && a.ndim() != 2) {
        throw py::value_error("a series is a 1-D or 2-D array");
    }
    const py::ssize_t rows = a.shape(0);
    const py::ssize_t cols = a.ndim() == 2 ? a.shape(1) : 1;
    // Bounding each factor first keeps the 64-bit product from overflowing; 50000 x 50000 passes
    // the first two tests and fails the third.
    if (rows > INT_MAX || cols > INT_MAX || rows * cols > INT_MAX) {
        throw py::value_error("the series has more values than the computations count");
    }
    // Copying the array object adds a reference, not a copy of the data, so the span stays valid
    // while the SeriesView lives.
    SeriesView s{a,
                 {a.data(), static_cast<std::size_t>(rows * cols)},
                 static_cast<int>(rows),
                 static_cast<int>(cols)};
    if (const std::string why = kov::NonFiniteRefusal(s.values, s.D); !why.empty()) {
        Refuse(why);
    }
    return s;
}

namespace {

// The exception type lives as long as the interpreter; the handle is filled once at import.
py::handle& refusedErrorType() {
    static py::handle type;
    return type;
}

}  // namespace

void RegisterRefusedError(py::module_& m) {
    py::exception<std::exception> type(m, "RefusedError", PyExc_ValueError);
    type.doc() = "The computation refused its input; the message is the command line's.";
    // release gives up ownership, so no destructor drops the type after the interpreter has gone.
    refusedErrorType() = type.release();
}

void Refuse(const std::string& why) {
    PyErr_SetString(refusedErrorType().ptr(), why.c_str());
    throw py::error_already_set();
}

py::array_t<double> ToMatrix(std::span<const double> v, py::ssize_t rows, py::ssize_t cols) {
    py::array_t<double> a({rows, cols});
    std::copy(v.begin(), v.begin() + rows * cols, a.mutable_data());
    return a;
}

}  // namespace kovpy
