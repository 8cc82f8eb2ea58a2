// import kovalin: the analyses on NumPy arrays.
#include <pybind11/pybind11.h>

#include "Bindings.h"
#include "Run.h"

// Builds the Python module: it sets the docstring rules, registers the exception for refusals and
// then lets each group of analyses add its functions and result types.
PYBIND11_MODULE(kovalin, m) {
    // Every docstring starts with the signature the option tables write.
    pybind11::options options;
    // Docstring already writes the signature, and pybind11 would put a second one above it. The
    // setting lasts as long as the options object lives, so it must come before the definitions.
    options.disable_function_signatures();
    m.doc() =
        "Kovalin's analyses of nonlinear time series on NumPy arrays. Keywords and defaults are "
        "those of the kovcli options ('-' written '_'); refusals raise RefusedError with the "
        "command line's message; Ctrl-C stops a running computation.";
    kovpy::RegisterRefusedError(m);
    // Defined directly and not through Define, so it has no entry in _tables.
    m.def(
        "_as_series", [](const kovpy::DoubleArray& a) { return kovpy::Series(a).array; },
        "_as_series(a) -> numpy.ndarray\n\nThe array a computation reads for `a` (the same memory "
        "when no copy was needed).");
    kovpy::BindSeries(m);
    kovpy::BindLyapmax(m);
    kovpy::BindD2(m);
    kovpy::BindMi(m);
    kovpy::BindFnn(m);
    kovpy::BindSurrogates(m);
    kovpy::BindRecurrence(m);
    kovpy::BindDynamics(m);
    kovpy::BindLyapunov(m);
    kovpy::BindEmbedding(m);
    kovpy::BindCorrInt(m);
    kovpy::BindRqa(m);
}
