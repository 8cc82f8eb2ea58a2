#pragma once

// Result objects: frozen dataclasses made at import from one table per result (field names as
// the command line prints them, with their stub types), with a repr that shows arrays by shape.

#include <pybind11/pybind11.h>

#include <string>
#include <utility>
#include <vector>

namespace kovpy {

namespace py = pybind11;

struct ResultField {
    std::string name;
    std::string type;  // as a stub writes it
};

struct ResultTable {
    std::string name;
    std::string doc;
    std::vector<ResultField> fields;
};

// Makes the dataclass `table.name` in module m and publishes the table in m._results.
void DefineResult(py::module_& m, const ResultTable& table);

// An instance of the result type `name` of module kovalin, from keyword values.
template <class... Args>
py::object MakeResult(const char* name, Args&&... args) {
    return py::module_::import("kovalin").attr(name)(std::forward<Args>(args)...);
}

}  // namespace kovpy
