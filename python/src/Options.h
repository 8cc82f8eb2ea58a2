#pragma once

// The keyword arguments of the module's functions, one table per function. The same table
// checks the keywords a call passes, writes the function's docstring and is handed to the stub
// generator (python/gen_stubs.py through kovalin._tables()), so the three cannot drift apart.
// Defaults are taken from the computations' own parameter records, which are also the defaults
// of the command line's options.

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kovpy {

namespace py = pybind11;

// One keyword: its name (the command-line option with '-' as '_'), its Python type as a stub
// writes it, its default as a Python literal ("" when the keyword is required) and a help line.
struct PyOption {
    std::string name;
    std::string type;
    std::string defaultLiteral;
    std::string help;
};

// One function: its positional arguments as a stub writes them, its result type, a summary and
// its keywords.
struct PyFunction {
    std::string name;
    std::string positional;
    std::string returns;
    std::string summary;
    std::vector<PyOption> options;
};

// Python literals of the defaults.
std::string Literal(int v);
std::string Literal(unsigned v);
std::string Literal(double v);
std::string Literal(const std::string& v);
std::string Literal(const char* v);
inline const std::string kRequired;
inline const std::string kNone = "None";

// "name(positional, *, option=default, ...) -> returns", the summary and one line per option.
std::string Docstring(const PyFunction& f);

// The keywords of one call, checked against the function's table: an unknown keyword or a
// missing required one raises TypeError. Readers leave `out` unchanged when the keyword is
// absent or None, and raise TypeError for a value of the wrong type.
class Keywords {
public:
    Keywords(const PyFunction& f, const py::kwargs& kwargs);

    bool has(const char* name) const;
    void read(const char* name, bool& out) const;
    void read(const char* name, int& out) const;
    void read(const char* name, unsigned& out) const;
    void read(const char* name, double& out) const;
    void read(const char* name, std::string& out) const;
    void read(const char* name, std::optional<int>& out) const;
    void read(const char* name, std::optional<double>& out) const;
    void read(const char* name, std::optional<std::pair<double, double>>& out) const;

private:
    py::handle value(const char* name) const;

    const PyFunction& m_function;
    py::kwargs m_kwargs;
};

// Appends the table, as a dict, to the module's list `_tables` (the stub generator's input).
void Publish(py::module_& m, const PyFunction& table);

// Registers `function` under its table's name with the generated docstring and publishes the
// table. The table must outlive the module (a static).
template <class Function>
void Define(py::module_& m, const PyFunction& table, Function&& function) {
    m.def(table.name.c_str(), std::forward<Function>(function), Docstring(table).c_str());
    Publish(m, table);
}

}  // namespace kovpy
