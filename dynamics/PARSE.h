#pragma once

#include <cstddef>
#include <functional>

namespace kov {

// Size of the caller's buffer that receives a parser message.
inline constexpr std::size_t kParseErrLen = 128;

// Token codes; they double as indexes of the operator and function implementations (2 to 39).
enum operation : int {
    O_END = 0,
    O_KLAMMER,
    O_OR,
    O_XOR,
    O_AND,
    O_ADD,
    O_SUB,
    O_MUL,
    O_DIV,
    O_MOD,
    O_POT,
    O_ABS,
    O_ACOS,
    O_ACOSH,
    O_ACOT,
    O_ACOTH,
    O_ASIN,
    O_ASINH,
    O_ATAN,
    O_ATANH,
    O_CEIL,
    O_COS,
    O_COSH,
    O_COT,
    O_COTH,
    O_EXP,
    O_FUNC,
    O_FAC,
    O_FLOOR,
    O_FRAC,
    O_LG,
    O_LN,
    O_ROUND,
    O_SET,
    O_SIN,
    O_SINH,
    O_SQR,
    O_SQRT,
    O_TAN,
    O_TANH
};

// Error kinds; einerrstr holds their messages in this order.
enum errtypes : int {
    E_KLAMMER = 0,
    E_FKT,
    E_NOTBEZ,
    E_NOTOP,
    E_SCHACHT,
    E_ZAHL,
    E_HEX,
    E_OCT,
    E_ZEICH
};

extern const char* const einerrstr[9];

// Reads a decimal number at `text`: optional sign, digits, optional fraction, optional exponent
// (at least one digit in the mantissa). Independent of the locale. Sets *end behind the number,
// or to `text` when no number stands there (the value is then 0). Overflow gives a signed
// infinity, underflow a signed zero.
double DecimalPrefix(const char* text, const char** end);

// Evaluates formula texts by recursive descent: every evaluation scans the text anew and
// computes the value while scanning. Operands and sub-formulas nest at most kMaxNesting deep
// together (brackets, signs, function arguments, chains of ^); deeper
// nesting is a syntax error with the message kTooDeep, so no text can exhaust the stack. One object
// holds the variables x, y, z, LAST and the scan state; an object is not reentrant, so one
// evaluation runs on it at a time.
class FormulaParser {
public:
    // Every operand and every sub-formula counts one level: a bracket takes two.
    static constexpr int kMaxNesting = 2000;
    // The text of the nesting error, after "Eingabefehler: ".
    static const char* const kTooDeep;

    FormulaParser() = default;
    FormulaParser(const FormulaParser&) = delete;
    FormulaParser& operator=(const FormulaParser&) = delete;

    // Prepares a batch of evaluations: clears the active flag and removes the user function.
    // Floating-point exceptions are not trapped, so division by zero and overflow give infinities.
    void parse_init();

    // Evaluates `str`. Returns -1 when z or str is missing; 0 on success with the value in *z and
    // in LAST; 3 on a syntax error ("Eingabefehler: %s") and 1 when the user function ended the
    // evaluation through parse_funcerr ("Funktionsfehler f(x): %s"). On an error *z and LAST stay
    // unchanged and `err`, when given, receives the message; it must hold kParseErrLen chars.
    int parse(double* z, const char* str, char* err);

    // 1-based column of the scan position of the last evaluation (0 before any evaluation); after
    // an error the column at which it was found.
    int parse_errpos() const;

    double parse_getvar_x() const { return XVar; }
    double parse_getvar_y() const { return YVar; }
    double parse_getvar_z() const { return ZVar; }
    double parse_setvar_x(double z) { return XVar = z; }
    double parse_setvar_y(double z) { return YVar = z; }
    double parse_setvar_z(double z) { return ZVar = z; }
    double parse_getlast() const { return LastVar; }
    void parse_setlast(double z) { LastVar = z; }

    // Installs the function that the formula function f applies (none removes it). parse_init
    // removes it as well.
    void parse_setfunc(std::function<double(double)> func) { parse_func = std::move(func); }

    // Error exit for the user function: while an evaluation runs it writes
    // "Funktionsfehler f(x): <errstr>" into the caller's buffer and ends the evaluation, so that
    // parse returns 1 (it does not return then). Outside an evaluation it returns 1.
    int parse_funcerr(const char* errstr);

private:
    struct parse_var_t {
        const char* einstart = nullptr;
        const char* einstr = nullptr;
        char* fehlstr = nullptr;
        short active = 0;
        int depth = 0;  // operands being read inside one another
    };

    // Counts one level of recursion for its lifetime; beyond kMaxNesting it ends the evaluation.
    class NestingGuard {
    public:
        explicit NestingGuard(FormulaParser& parser);
        ~NestingGuard() { --m_depth; }
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;

    private:
        int& m_depth;
    };

    [[noreturn]] void fehler(errtypes art);
    [[noreturn]] void tooDeep();
    void skipspace();
    int getstr();
    bool testconst(double* value) const;
    int testfunc() const;
    double getzahl();
    double gethex();
    double getoct();
    operation getop();
    operation ausdruck(operation bis, double* erg);
    double applyFunction(int code, double a);

    double XVar = 0.0;
    double YVar = 0.0;
    double ZVar = 0.0;
    double LastVar = 0.0;
    std::function<double(double)> parse_func;
    parse_var_t parse_var;
    char buf[8] = {};
};

}  // namespace kov
