// load and save: the series files the workbench reads and writes.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <utility>

#include "Bindings.h"
#include "Kov_memory.h"
#include "Options.h"
#include "Run.h"
#include "kovKernel.h"
#include "load.h"

namespace kovpy {

namespace {

const PyFunction kLoad{
    "load",
    "path: str",
    "tuple[numpy.ndarray, float, list[str]]",
    "Reads a series file as the estimator verbs read it (NLD, then WAV, EDF/BDF, then a text "
    "table, every row): (rows x columns array, sampling interval in seconds, column labels, "
    "those of the file or c1, c2, ...).",
    {{"workbench_cut", "bool", "False",
      "cut to a power of two of rows, as the workbench's jobs use a series"}}};

const PyFunction kSave{"save",
                       "path: str, array: numpy.ndarray, t_sec: float",
                       "None",
                       "Writes a 1-D or 2-D series with its sampling interval as an NLD file, or "
                       "as a text table with ascii=True.",
                       {{"ascii", "bool", "False", "write a text table instead of NLD"}}};

// The worker fills header and the calling thread reads it afterwards, which works because
// RunReleased has joined the worker by then. Size, column count, sampling interval and labels are
// all taken from that header.
py::tuple load(const std::string& path, const py::kwargs& kwargs) {
    const Keywords k(kLoad, kwargs);
    bool cut = false;
    k.read("workbench_cut", cut);
    kov::HEADER header;
    header.FileName = path;
    kov::SeriesRead read = RunReleased([&](std::stop_token stop) {
        kov::READEROPTIONS options;
        options.Stop = stop;
        kov::SeriesRead r = kov::ReadSeries(header, options);
        // Runs only after a successful read, as it works on the header that the read filled.
        // ToMatrix later copies header.Size rows, so if Size drops from 1000 to 512 the array
        // holds the first 512.
        if (r.series && cut) {
            kov::CheckHeaderRexx(header);
        }
        return r;
    });
    if (!read.series) {
        Refuse(read.failure);
    }
    // The span points into the series owned by read; ToMatrix copies it, so the returned array
    // does not depend on read.
    const std::span<const double> values = std::as_const(*read.series).values();
    return py::make_tuple(ToMatrix(values, header.Size, header.ndim), header.t_sec,
                          kov::ColumnNames(header));
}

void save(const std::string& path, const DoubleArray& array, double t_sec,
          const py::kwargs& kwargs) {
    const Keywords k(kSave, kwargs);
    bool ascii = false;
    k.read("ascii", ascii);
    // Shape and finiteness are checked before the file is written, so a refused array leaves an
    // existing file as it was.
    const SeriesView s = Series(array);
    kov::HEADER header;
    header.FileName = path;
    header.Size = s.N;
    header.ndim = s.D;
    header.t_sec = t_sec;
    // The stop token is ignored on purpose of completeness: Ctrl-C waits for the write to end and
    // is raised afterwards, rather than cutting the file short.
    const int rc = RunReleased([&](std::stop_token) {
        return ascii ? kov::Save(header, s.values, "Main time series")
                     : kov::SaveNLD(header, s.values);
    });
    if (rc != 0) {
        Refuse("cannot write " + path);
    }
}

}  // namespace

void BindSeries(py::module_& m) {
    Define(m, kLoad, load);
    Define(m, kSave, save);
}

}  // namespace kovpy
