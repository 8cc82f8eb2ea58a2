// load and save: the series files the workbench reads and writes.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "Bindings.h"
#include "Kov_memory.h"
#include "Options.h"
#include "Run.h"
#include "kovKernel.h"
#include "load.h"

namespace kovpy {

namespace {

const PyFunction kLoad{"load",
                       "path: str",
                       "tuple[numpy.ndarray, float, list[str]]",
                       "Reads a series file as the workbench opens it (NLD, then WAV, then a text "
                       "table; cut to a power of two): (rows x columns array, sampling interval "
                       "in seconds, column labels).",
                       {}};

const PyFunction kSave{"save",
                       "path: str, array: numpy.ndarray, t_sec: float",
                       "None",
                       "Writes a 1-D or 2-D series with its sampling interval as an NLD file, or "
                       "as a text table with ascii=True.",
                       {{"ascii", "bool", "False", "write a text table instead of NLD"}}};

// The columns are the time series' x, y, z, then numbered.
std::vector<std::string> columnLabels(int ndim) {
    std::vector<std::string> labels;
    for (int c = 0; c < ndim; ++c) {
        labels.push_back(c < 3 ? std::string(1, static_cast<char>('x' + c))
                               : "column " + std::to_string(c + 1));
    }
    return labels;
}

py::tuple load(const std::string& path, const py::kwargs& kwargs) {
    const Keywords k(kLoad, kwargs);
    kov::HEADER header;
    header.FileName = path;
    if (!kov::FileNameFits(path)) {
        Refuse(kov::kFileNameTooLongText);
    }
    std::string refusal;
    kov::READEROPTIONS options;
    options.Refusal = [&refusal](const std::string& why) { refusal = why; };
    const kov::BlockPtr block = RunReleased([&](std::stop_token stop) {
        options.Stop = stop;
        kov::SeriesFormat format = kov::SeriesFormat::Nld;
        kov::BlockPtr b = kov::LoadNLD(header, format, options);
        if (b) {
            kov::CheckHeaderRexx(header);
        }
        return b;
    });
    if (!block) {
        Refuse("Wrong file format or file seems to be damaged !!" +
               (refusal.empty() ? std::string() : "\n" + refusal));
    }
    const std::span<const double> values = block->values();
    return py::make_tuple(ToMatrix(values, header.Size, header.ndim), header.t_sec,
                          columnLabels(header.ndim));
}

void save(const std::string& path, const DoubleArray& array, double t_sec,
          const py::kwargs& kwargs) {
    const Keywords k(kSave, kwargs);
    bool ascii = false;
    k.read("ascii", ascii);
    const SeriesView s = Series(array);
    kov::HEADER header;
    header.FileName = path;
    header.Size = s.N;
    header.ndim = s.D;
    header.t_sec = t_sec;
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
