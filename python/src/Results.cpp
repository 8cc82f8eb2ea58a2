/*
 * Turns a ResultTable into a Python class at import: the field names and a namespace with the
 * repr, docstring and module name go to dataclasses.make_dataclass, and the class becomes an
 * attribute of the module. The repr finds its fields through dataclasses.fields, so it serves
 * whatever table it is attached to.
 */
#include "Results.h"

#include <pybind11/numpy.h>

namespace kovpy {

namespace {

// "D2Result(d2=2.05, eps=array(shape=(100,), dtype=float64), ...)".
std::string resultRepr(py::handle self) {
    const py::module_ dataclasses = py::module_::import("dataclasses");
    std::string s = py::str(self.get_type().attr("__name__"));
    s += "(";
    bool first = true;
    for (const py::handle f : dataclasses.attr("fields")(self)) {
        const std::string name = py::str(f.attr("name"));
        const py::object v = self.attr(name.c_str());
        s += (first ? "" : ", ") + name + "=";
        first = false;
        if (py::isinstance<py::array>(v)) {
            s += "array(shape=" + std::string(py::str(v.attr("shape"))) +
                 ", dtype=" + std::string(py::str(v.attr("dtype"))) + ")";
        } else {
            s += py::repr(v);
        }
    }
    return s + ")";
}

}  // namespace

void DefineResult(py::module_& m, const ResultTable& table) {
    py::list names;
    py::list published;
    for (const ResultField& f : table.fields) {
        names.append(f.name);
        published.append(py::make_tuple(f.name, f.type));
    }
    py::dict ns;
    // is_method makes Python bind self when the function is looked up on an instance; a bare
    // built-in function in a class namespace would be called without it.
    ns["__repr__"] = py::cpp_function(resultRepr, py::is_method(py::none()));
    ns["__doc__"] = table.doc;
    ns["__module__"] = "kovalin";
    // With eq off, results compare and hash by identity; a generated == would compare array
    // fields, whose truth value NumPy refuses for more than one element.
    const py::object type =
        py::module_::import("dataclasses")
            .attr("make_dataclass")(table.name, names, py::arg("namespace") = ns,
                                    py::arg("frozen") = true, py::arg("repr") = false,
                                    py::arg("eq") = false);
    m.attr(table.name.c_str()) = type;
    if (!py::hasattr(m, "_results")) {
        m.attr("_results") = py::list();
    }
    m.attr("_results").cast<py::list>().append(py::make_tuple(table.name, table.doc, published));
}

}  // namespace kovpy
