#pragma once

// One function per area adds its functions (and result types) to the module.

#include <pybind11/pybind11.h>

namespace kovpy {

namespace py = pybind11;

void BindSeries(py::module_& m);
void BindLyapmax(py::module_& m);
void BindD2(py::module_& m);
void BindMi(py::module_& m);
void BindFnn(py::module_& m);
void BindSurrogates(py::module_& m);
void BindRecurrence(py::module_& m);
void BindDynamics(py::module_& m);
void BindLyapunov(py::module_& m);
void BindEmbedding(py::module_& m);
void BindCorrInt(py::module_& m);
void BindRqa(py::module_& m);

}  // namespace kovpy
