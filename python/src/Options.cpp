/*
 * Turns the option tables into docstrings and into data for the stub generator, and reads the
 * keywords of a call under the rules of those tables. A Keywords object checks the names once,
 * when it is built; the typed read overloads then check one value each and write it to the
 * caller's variable. They all go through value(), which makes an absent keyword and None look the
 * same. Wrong names and types raise TypeError, numbers outside the permitted range ValueError.
 */
#include "Options.h"

#include <charconv>
#include <cmath>

namespace kovpy {

std::string Literal(int v) { return std::to_string(v); }

std::string Literal(unsigned v) { return std::to_string(v); }

// to_chars gives the shortest text that reads back as the same double, whatever the locale.
std::string Literal(double v) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, end);
    // A whole number would look like an int, so 1.0, written as 1, gets its .0 back. Text with an
    // exponent, such as 1e-10, is a Python float already.
    if (s.find_first_of(".e") == std::string::npos) {
        s += ".0";
    }
    return s;
}

std::string Literal(const std::string& v) { return "'" + v + "'"; }

std::string Literal(const char* v) { return Literal(std::string(v)); }

// For mi the first line begins mi(x: numpy.ndarray, *, max_delay= and so on; an empty default
// leaves out the equals sign and marks the keyword as required.
std::string Docstring(const PyFunction& f) {
    std::string s = f.name + "(" + f.positional;
    // The bare star makes what follows keyword-only. Without positional arguments it comes first,
    // as in flow(*, x=...), with no comma before it.
    if (!f.options.empty()) {
        s += f.positional.empty() ? "*" : ", *";
    }
    for (const PyOption& o : f.options) {
        s += ", " + o.name + (o.defaultLiteral.empty() ? "" : "=" + o.defaultLiteral);
    }
    s += ") -> " + f.returns + "\n\n" + f.summary + "\n";
    if (!f.options.empty()) {
        s += "\nKeyword arguments:\n";
    }
    for (const PyOption& o : f.options) {
        s += "    " + o.name + " (" + o.type + (o.defaultLiteral.empty() ? ", required" : "") +
             "): " + o.help + "\n";
    }
    return s;
}

void Publish(py::module_& m, const PyFunction& table) {
    // The first table published creates the list; later calls find it and append, so the tables
    // keep the order of registration.
    if (!py::hasattr(m, "_tables")) {
        m.attr("_tables") = py::list();
    }
    py::list options;
    for (const PyOption& o : table.options) {
        options.append(py::make_tuple(o.name, o.type, o.defaultLiteral, o.help));
    }
    py::dict d;
    d["name"] = table.name;
    d["positional"] = table.positional;
    d["returns"] = table.returns;
    d["summary"] = table.summary;
    d["options"] = options;
    // The cast yields another reference to the module's own list, not a copy, so the append is
    // seen there.
    m.attr("_tables").cast<py::list>().append(d);
}

// Keeps a reference to the table, which must therefore outlive this object; the tables are
// statics. Unknown names are looked for first, so a misspelt required keyword is reported as
// unexpected and not as missing.
Keywords::Keywords(const PyFunction& f, const py::kwargs& kwargs)
    : m_function(f), m_kwargs(kwargs) {
    for (const auto& item : kwargs) {
        const std::string key = py::str(item.first);
        bool known = false;
        for (const PyOption& o : f.options) {
            known = known || o.name == key;
        }
        if (!known) {
            throw py::type_error(f.name + "() got an unexpected keyword argument '" + key + "'");
        }
    }
    for (const PyOption& o : f.options) {
        // has() is false for None too, so passing None to a required keyword counts as leaving it
        // out.
        if (o.defaultLiteral.empty() && !has(o.name.c_str())) {
            throw py::type_error(f.name + "() missing required keyword argument '" + o.name + "'");
        }
    }
}

// Returns a borrowed handle, valid while m_kwargs holds the dict, or an empty one that tests false
// when the keyword is absent or None.
py::handle Keywords::value(const char* name) const {
    if (!m_kwargs.contains(name)) {
        return {};
    }
    py::handle v = m_kwargs[name];
    return v.is_none() ? py::handle() : v;
}

bool Keywords::has(const char* name) const { return static_cast<bool>(value(name)); }

namespace {

[[noreturn]] void wrongType(const std::string& function, const char* name, const char* type) {
    throw py::type_error(function + "() argument '" + name + "' must be " + type);
}

// Python ints (and NumPy integers) only: a float is refused rather than truncated.
long long readInteger(py::handle v, const std::string& function, const char* name) {
    // bool is a subclass of int in Python and would pass the index test, so it is turned away
    // first. A float has no __index__, so even 3.0 is refused.
    if (PyBool_Check(v.ptr()) || !PyIndex_Check(v.ptr())) {
        wrongType(function, name, "an int");
    }
    const long long x =
        PyLong_AsLongLong(py::reinterpret_steal<py::object>(PyNumber_Index(v.ptr())).ptr());
    // A conversion that fails returns -1, which is also a valid value, so the error flag decides.
    // The limits are symmetric, so the result and its negative both fit an int; 2147483648 is out
    // of range.
    if (PyErr_Occurred() || x < -2147483647LL || x > 2147483647LL) {
        // The pending Python error has to be cleared before another exception is thrown in its
        // place.
        PyErr_Clear();
        throw py::value_error(function + "() argument '" + name + "' is out of range");
    }
    return x;
}

double readReal(py::handle v, const std::string& function, const char* name) {
    // Accepts floats, integers and whatever registers as numbers.Real, such as a Fraction; a
    // numeric string is refused, and so is a bool.
    if (PyBool_Check(v.ptr()) ||
        !(PyFloat_Check(v.ptr()) || PyIndex_Check(v.ptr()) ||
          py::isinstance(v, py::module_::import("numbers").attr("Real")))) {
        wrongType(function, name, "a number");
    }
    const double x = v.cast<double>();
    // Rejects nan as well as both infinities, so the comparisons made on the value later behave
    // normally.
    if (!std::isfinite(x)) {
        throw py::value_error(function + "() argument '" + name + "' must be finite");
    }
    return x;
}

}  // namespace

void Keywords::read(const char* name, bool& out) const {
    if (const py::handle v = value(name)) {
        if (!PyBool_Check(v.ptr())) {
            wrongType(m_function.name, name, "a bool");
        }
        out = v.ptr() == Py_True;
    }
}

void Keywords::read(const char* name, int& out) const {
    if (const py::handle v = value(name)) {
        out = static_cast<int>(readInteger(v, m_function.name, name));
    }
}

void Keywords::read(const char* name, unsigned& out) const {
    if (const py::handle v = value(name)) {
        // Goes through the signed reader so that a negative number is still recognisable; the
        // upper limit is thus 2147483647 here as well.
        const long long x = readInteger(v, m_function.name, name);
        if (x < 0) {
            throw py::value_error(m_function.name + "() argument '" + name +
                                  "' must not be negative");
        }
        out = static_cast<unsigned>(x);
    }
}

void Keywords::read(const char* name, double& out) const {
    if (const py::handle v = value(name)) {
        out = readReal(v, m_function.name, name);
    }
}

void Keywords::read(const char* name, std::string& out) const {
    if (const py::handle v = value(name)) {
        if (!py::isinstance<py::str>(v)) {
            wrongType(m_function.name, name, "a str");
        }
        out = v.cast<std::string>();
    }
}

// An absent keyword leaves the optional as it was, so the caller can tell no value from any
// number.
void Keywords::read(const char* name, std::optional<int>& out) const {
    if (const py::handle v = value(name)) {
        out = static_cast<int>(readInteger(v, m_function.name, name));
    }
}

void Keywords::read(const char* name, std::optional<double>& out) const {
    if (const py::handle v = value(name)) {
        out = readReal(v, m_function.name, name);
    }
}

void Keywords::read(const char* name, std::optional<std::pair<double, double>>& out) const {
    if (const py::handle v = value(name)) {
        const py::sequence s = py::reinterpret_borrow<py::sequence>(v);
        // The borrow above checks nothing, so the sequence test must come before size(). A str is
        // a sequence too and is excluded by name; a list such as [2, 8] is accepted like a tuple.
        if (!py::isinstance<py::sequence>(v) || py::isinstance<py::str>(v) || s.size() != 2) {
            wrongType(m_function.name, name, "a pair (lo, hi)");
        }
        const double lo = readReal(s[0], m_function.name, name);
        const double hi = readReal(s[1], m_function.name, name);
        // Equal ends are refused as well: (5, 5) raises ValueError. Both ends are finite by now,
        // since readReal has checked them.
        if (!(lo < hi)) {
            throw py::value_error(m_function.name + "() argument '" + name + "' needs lo < hi");
        }
        out = std::make_pair(lo, hi);
    }
}

}  // namespace kovpy
