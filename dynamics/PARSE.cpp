/*
 * Evaluates a formula to a double while reading it, without building a tree. parse sets the cursor
 * einstr and calls ausdruck, which takes an operand from getzahl and the operator behind it from
 * getop; getzahl calls ausdruck for a bracket and itself for a minus sign or a function's
 * argument. An operator is consumed when read and handed on as a return value. Syntax errors throw
 * ParseExit, which parse turns into its return code, while einstr stays where reading stopped for
 * parse_errpos. XVar and LastVar can carry values from one formula to the next.
 */
#include "PARSE.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace kov {

// fehler indexes this table with an errtypes value, so the order here must follow that
// enumeration.
const char* const einerrstr[9] = {
    "Klammmer erwartet",        "Funktion f() ist undefiniert",
    "Kein Bezeichner",          "Kein Operator",
    "Klammer zuviel",           "Zahl erwartet",
    "Hexadezimalzahl erwartet", "Oktalzahl erwartet",
    "Zeichen erwartet",
};

const char* const FormulaParser::kTooDeep = "Formel zu tief geschachtelt";

namespace {

// The non-local error exit: thrown by fehler and parse_funcerr, caught only by parse.
struct ParseExit {
    // The value parse returns: 1 for an error reported by the callback, 3 for a syntax error or
    // too deep nesting.
    int code;
};

// Precedence of an operator just read (grtab1) and of the operator pending on the left
// (grtab2); they differ only for ^, which makes ^ right-associative.
constexpr int grtab1[11] = {2, 2, 3, 3, 4, 5, 5, 6, 6, 6, 8};
// In 2^3^2 the second ^ has level 8 against 7 for the pending one, so 3^2 is taken first and the
// result is 512, not 64. Both tables are indexed by operation.
constexpr int grtab2[11] = {2, 2, 3, 3, 4, 5, 5, 6, 6, 6, 7};

struct conststr_t {
    const char* txt;
    double val;
};

// The null row ends the search in testconst, so new constants go above it. Names match by exact
// case.
constexpr conststr_t conststr[] = {
    {"PI", 3.141592653589793},
    {"E", 2.718281828459045},
    {"G", 9.80655},
    {nullptr, 0.0},
};

// Searched in this order; the code of row r is O_ABS + r.
constexpr const char* funcstr[29] = {
    "abs", "acos",  "acosh", "acot", "acoth", "asin", "asinh", "atan",  "atanh", "ceil",
    "cos", "cosh",  "cot",   "coth", "exp",   "f",    "FAC",   "floor", "frac",  "lg",
    "ln",  "round", "set",   "sin",  "sinh",  "sqr",  "sqrt",  "tan",   "tanh",
};

// buf needs one place more than this for the closing zero. The longest names in the tables have
// five letters.
constexpr int kMaxIdentifier = 7;

// Plain comparisons do not depend on the locale and are defined for negative chars too, which the
// standard isspace is not.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int hexDigit(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Truncates toward zero to 64 bits and keeps the low 32 bits as a signed value. A value the
// 64-bit conversion cannot hold gives the processor's "integer indefinite", whose low half is 0.
std::int32_t toInt32(double v) {
    // The negated test also catches NaN, for which every comparison is false.
    if (!(std::fabs(v) < 9223372036854775808.0)) {
        return 0;
    }
    // The step through the unsigned type drops the upper 32 bits: 4294967295 becomes -1 and
    // 4294967301 becomes 5.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(v)));
}

double o_and(double a, double b) { return toInt32(a) & toInt32(b); }
double o_or(double a, double b) { return toInt32(a) | toInt32(b); }
double o_xor(double a, double b) { return toInt32(a) ^ toInt32(b); }

// Integer remainder with the sign of the dividend; a divisor that truncates to 0 gives NaN.
double o_fmod(double a, double b) {
    // Held in 64 bits so that the smallest 32-bit value modulo -1 is computed without overflow.
    // For example -7 % 3 gives -1.
    const std::int64_t divisor = toInt32(b);
    if (divisor == 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return static_cast<double>(static_cast<std::int32_t>(toInt32(a) % divisor));
}

double o_sinh(double a) { return (std::exp(a) - std::exp(-a)) * 0.5; }
double o_cosh(double a) { return (std::exp(a) + std::exp(-a)) * 0.5; }
double o_tanh(double a) {
    const double ep = std::exp(a);
    const double em = std::exp(-a);
    return (ep - em) / (ep + em);
}
double o_cot(double a) { return 1.0 / std::tan(a); }
// Gives values between 0 and pi: an argument of -1 yields 3/4 pi, not -pi/4.
double o_acot(double a) { return 3.141592653589793 / 2 - std::atan(a); }
double o_coth(double a) { return 1.0 / o_tanh(a); }
double o_asinh(double a) { return std::log(a + std::sqrt(a * a + 1)); }
double o_acosh(double a) { return std::log(a + std::sqrt(a * a - 1)); }
double o_atanh(double a) { return 0.5 * std::log((1 + a) / (1 - a)); }
double o_acoth(double a) { return 0.5 * std::log((a + 1) / (a - 1)); }
// Halves go upward: 2.5 becomes 3 and -2.5 becomes -2.
double o_round(double a) { return std::floor(a + 0.5); }
double o_sqr(double a) { return a * a; }
// The fraction keeps the sign of its argument: -1.25 gives -0.25.
double o_frac(double a) { return a < 0 ? a - std::ceil(a) : a - std::floor(a); }

double o_fac(double a) {
    // Products above 170! overflow to infinity anyway; the early return also keeps an infinite
    // argument from counting down without end.
    if (a > 175) {
        return std::numeric_limits<double>::infinity();
    }
    if (a < 1.9999999) {
        return 1.0;
    }
    double result = 1.0;
    // The small addend lifts a value just under a whole number onto it: 4.999999 counts as 5 and
    // gives 120, while 4.5 is cut to 4 and gives 24.
    for (double n = std::floor(a + 1e-5); n >= 2.0; n -= 1.0) {
        result *= n;
    }
    return result;
}

double binary(operation op, double a, double b) {
    switch (op) {
        case O_OR:
            return o_or(a, b);
        case O_XOR:
            return o_xor(a, b);
        case O_AND:
            return o_and(a, b);
        case O_ADD:
            return a + b;
        case O_SUB:
            return a - b;
        case O_MUL:
            return a * b;
        case O_DIV:
            return a / b;
        case O_MOD:
            return o_fmod(a, b);
        // Only ^ arrives here: the end and closing-bracket codes have the lowest level, so the
        // loop in ausdruck stops on them.
        default:
            return std::pow(a, b);
    }
}

// Decimal exponent e with value = 0.d... x 10^e for a mantissa [p, end) with an optional point
// and an explicit exponent; a value out of range overflowed when e is positive.
long long leadingExponent(const char* p, const char* end, long long exponent) {
    // Counts the digits before the point from the first nonzero one, or the zeros right after the
    // point as negative: 123.4 gives 3 and 0.00012 gives -3. With an exponent of 400, 0.0001e400
    // gives 397 and so counts as overflow.
    long long position = 0;
    bool point = false;
    bool nonzero = false;
    for (; p < end; ++p) {
        if (*p == '.') {
            point = true;
        } else if (!point) {
            if (nonzero || *p != '0') {
                nonzero = true;
                ++position;
            }
        } else if (nonzero || *p != '0') {
            break;
        } else {
            --position;
        }
    }
    return position + exponent;
}

}  // namespace

// Reads the longest decimal number at the start of text and sets end just behind it; end equal to
// text means there was none. Leading spaces are not skipped.
double DecimalPrefix(const char* text, const char** end) {
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const char* mantissa = p;
    int digits = 0;
    while (isDigit(*p)) {
        ++p;
        ++digits;
    }
    if (*p == '.') {
        ++p;
        while (isDigit(*p)) {
            ++p;
            ++digits;
        }
    }
    // Digits on either side of the point are enough: "5." and ".5" are numbers, "." is not.
    if (digits == 0) {
        *end = text;
        return 0.0;
    }
    const char* mantissaEnd = p;
    long long exponent = 0;
    if (*p == 'e' || *p == 'E') {
        // q looks ahead and p follows only if a digit comes after the e, so "2e+" is read as 2
        // with end left on the e.
        const char* q = p + 1;
        const bool negativeExponent = *q == '-';
        if (*q == '+' || *q == '-') {
            ++q;
        }
        if (isDigit(*q)) {
            while (isDigit(*q)) {
                // The cap keeps a very long exponent from overflowing; this value serves only to
                // tell overflow from underflow below.
                exponent = std::min(exponent * 10 + (*q - '0'), 1000000000LL);
                ++q;
            }
            exponent = negativeExponent ? -exponent : exponent;
            p = q;
        }
    }
    *end = p;
    double value = 0.0;
    // from_chars rejects a leading plus, so the range starts behind the sign, which is applied at
    // the end. On a range error it leaves value unchanged, hence the explicit choice.
    const std::from_chars_result r = std::from_chars(mantissa, p, value);
    if (r.ec == std::errc::result_out_of_range) {
        value = leadingExponent(mantissa, mantissaEnd, exponent) > 0
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    }
    return negative ? -value : value;
}

// Also drops the callback, so f in a formula is E_FKT until parse_func is set again.
void FormulaParser::parse_init() {
    parse_var.active = 0;
    parse_func = nullptr;
}

// Returns 0 on success, -1 for a null z or str, otherwise the code from ParseExit. z and LastVar
// change only on success, so LAST keeps the last good result. err may be null; if given, it needs
// room for kParseErrLen characters and is written only on an error.
int FormulaParser::parse(double* z, const char* str, char* err) {
    if (z == nullptr || str == nullptr) {
        return -1;
    }
    parse_var.einstart = str;
    parse_var.einstr = str;
    parse_var.fehlstr = err;
    parse_var.active = -1;
    parse_var.depth = 0;
    try {
        double value = 0.0;
        // ausdruck returns the operator that stopped it. Here that must be the end of the text; a
        // surplus closing bracket, as in "1+2)", is E_SCHACHT.
        if (ausdruck(O_END, &value) != O_END) {
            fehler(E_SCHACHT);
        }
        *z = value;
        LastVar = value;
        parse_var.active = 0;
        return 0;
    } catch (const ParseExit& exit) {
        parse_var.active = 0;
        return exit.code;
    }
}

int FormulaParser::parse_errpos() const {
    if (parse_var.einstart == nullptr) {
        return 0;
    }
    // Counts from 1: "2+" fails at its closing zero, position 3. Only the pointers are compared,
    // the text is not read.
    return static_cast<int>(parse_var.einstr - parse_var.einstart) + 1;
}

// Meant to be called from inside parse_func. During a parse it does not return, as the exception
// unwinds through the callback into parse; outside one it returns 1 and writes nothing.
int FormulaParser::parse_funcerr(const char* errstr) {
    if (parse_var.active == 0) {
        return 1;
    }
    if (parse_var.fehlstr != nullptr) {
        std::snprintf(parse_var.fehlstr, kParseErrLen, "Funktionsfehler f(x): %s", errstr);
    }
    throw ParseExit{1};
}

// Does not return; callers rely on this and go on without a check of their own.
void FormulaParser::fehler(errtypes art) {
    if (parse_var.fehlstr != nullptr) {
        std::snprintf(parse_var.fehlstr, kParseErrLen, "Eingabefehler: %s", einerrstr[art]);
    }
    throw ParseExit{3};
}

FormulaParser::NestingGuard::NestingGuard(FormulaParser& parser) : m_depth(parser.parse_var.depth) {
    if (++m_depth > kMaxNesting) {
        // A constructor that throws gets no destructor call, so the count must be taken back here.
        --m_depth;
        parser.tooDeep();
    }
}

void FormulaParser::tooDeep() {
    if (parse_var.fehlstr != nullptr) {
        std::snprintf(parse_var.fehlstr, kParseErrLen, "Eingabefehler: %s", kTooDeep);
    }
    throw ParseExit{3};
}

void FormulaParser::skipspace() {
    while (isSpace(*parse_var.einstr)) {
        ++parse_var.einstr;
    }
}

// Copies the identifier at the cursor into buf and returns its length; the cursor stays on its
// first letter. No letters, or more than buf holds, is E_NOTBEZ.
int FormulaParser::getstr() {
    int n = 0;
    while (isLetter(parse_var.einstr[n])) {
        // Checked before the write, so an eighth letter is an error rather than a store past the
        // closing zero's place.
        if (n == kMaxIdentifier) {
            fehler(E_NOTBEZ);
        }
        buf[n] = parse_var.einstr[n];
        ++n;
    }
    if (n == 0) {
        fehler(E_NOTBEZ);
    }
    buf[n] = '\0';
    return n;
}

bool FormulaParser::testconst(double* value) const {
    // LAST and INF are tested apart from the table: one changes with each successful parse, the
    // other is built from numeric_limits.
    if (std::strcmp(buf, "LAST") == 0) {
        *value = LastVar;
        return true;
    }
    if (std::strcmp(buf, "INF") == 0) {
        *value = std::numeric_limits<double>::infinity();
        return true;
    }
    for (const conststr_t* c = conststr; c->txt != nullptr; ++c) {
        if (std::strcmp(buf, c->txt) == 0) {
            *value = c->val;
            return true;
        }
    }
    return false;
}

// Code of the function named in buf, or -1.
int FormulaParser::testfunc() const {
    for (int row = 0; row < 29; ++row) {
        if (std::strcmp(buf, funcstr[row]) == 0) {
            // applyFunction switches on this sum, so the rows of funcstr must follow the
            // enumerators from O_ABS on; cos, row 10, is O_ABS + 10.
            return O_ABS + row;
        }
    }
    return -1;
}

double FormulaParser::applyFunction(int code, double a) {
    switch (code) {
        case O_ABS:
            return std::fabs(a);
        case O_ACOS:
            return std::acos(a);
        case O_ACOSH:
            return o_acosh(a);
        case O_ACOT:
            return o_acot(a);
        case O_ACOTH:
            return o_acoth(a);
        case O_ASIN:
            return std::asin(a);
        case O_ASINH:
            return o_asinh(a);
        case O_ATAN:
            return std::atan(a);
        case O_ATANH:
            return o_atanh(a);
        case O_CEIL:
            return std::ceil(a);
        case O_COS:
            return std::cos(a);
        case O_COSH:
            return o_cosh(a);
        case O_COT:
            return o_cot(a);
        case O_COTH:
            return o_coth(a);
        case O_EXP:
            return std::exp(a);
        case O_FUNC:
            // The argument has been read by now, so the error position lies behind it and not at
            // the name.
            if (!parse_func) {
                fehler(E_FKT);
            }
            return parse_func(a);
        case O_FAC:
            return o_fac(a);
        case O_FLOOR:
            return std::floor(a);
        case O_FRAC:
            return o_frac(a);
        case O_LG:
            return std::log10(a);
        case O_LN:
            return std::log(a);
        case O_ROUND:
            return o_round(a);
        case O_SET:
            // Stores the argument and yields it, so an x further right sees the new value:
            // set(3)*x gives 9. XVar keeps it even if the rest of the formula fails.
            return XVar = a;
        case O_SIN:
            return std::sin(a);
        case O_SINH:
            return o_sinh(a);
        case O_SQR:
            return o_sqr(a);
        case O_SQRT:
            return std::sqrt(a);
        case O_TAN:
            return std::tan(a);
        default:
            return o_tanh(a);
    }
}

// Hexadecimal digits at the cursor, saturated at the largest 32-bit signed value.
double FormulaParser::gethex() {
    if (hexDigit(*parse_var.einstr) < 0) {
        fehler(E_HEX);
    }
    std::int64_t value = 0;
    // Capping at every step keeps value * 16 within 64 bits for any number of digits, and all of
    // them are still consumed. FFFFFFFF gives 2147483647.
    for (int digit; (digit = hexDigit(*parse_var.einstr)) >= 0; ++parse_var.einstr) {
        value =
            std::min<std::int64_t>(value * 16 + digit, std::numeric_limits<std::int32_t>::max());
    }
    return static_cast<double>(value);
}

// Octal digits at the cursor (the first is known to be 0-7), saturated like gethex; an 8 or 9
// right after them is E_OCT.
double FormulaParser::getoct() {
    std::int64_t value = 0;
    while (*parse_var.einstr >= '0' && *parse_var.einstr <= '7') {
        value = std::min<std::int64_t>(value * 8 + (*parse_var.einstr - '0'),
                                       std::numeric_limits<std::int32_t>::max());
        ++parse_var.einstr;
    }
    if (*parse_var.einstr == '8' || *parse_var.einstr == '9') {
        fehler(E_OCT);
    }
    return static_cast<double>(value);
}

// Reads one operand and leaves the cursor behind it. A minus sign or a function name binds to the
// next operand alone, before any operator is seen: -2^2 gives 4, and sin 2*3 is sin(2) times 3.
double FormulaParser::getzahl() {
    const NestingGuard guard(*this);
    skipspace();
    const char* s = parse_var.einstr;
    switch (*s) {
        case '(':
        case '[':
        case '{': {
            ++parse_var.einstr;
            double value = 0.0;
            // getop reports all three closing brackets as O_KLAMMER, so the kinds need not match:
            // "(1]" is 1.
            if (ausdruck(O_KLAMMER, &value) != O_KLAMMER) {
                fehler(E_KLAMMER);
            }
            return value;
        }
        case '-':
            ++parse_var.einstr;
            return -getzahl();
        case '#':
            ++parse_var.einstr;
            if (*parse_var.einstr == '\0') {
                fehler(E_ZEICH);
            }
            // The character's code, 65 for #A. The cast keeps bytes above 127 positive.
            return static_cast<unsigned char>(*parse_var.einstr++);
        // The variables are tested before names, so no constant or function may start with x, y or
        // z in either case.
        case 'x':
        case 'X':
            ++parse_var.einstr;
            return XVar;
        case 'y':
        case 'Y':
            ++parse_var.einstr;
            return YVar;
        case 'z':
        case 'Z':
            ++parse_var.einstr;
            return ZVar;
        // The capital letter O, not the digit zero: OxFF is 255 and O17 is 15.
        case 'O':
            if (s[1] == 'x' || s[1] == 'X') {
                parse_var.einstr += 2;
                return gethex();
            }
            if (s[1] >= '0' && s[1] <= '7') {
                ++parse_var.einstr;
                return getoct();
            }
            // fehler throws, so control does not run on into the next case.
            fehler(E_ZAHL);
        case '\0':
            fehler(E_ZAHL);
        default:
            break;
    }
    // A number must begin with a digit or a plus here: +.5 is read, while .5 goes on to getstr and
    // ends as E_NOTBEZ.
    if (*s == '+' || isDigit(*s)) {
        const char* end = s;
        const double value = DecimalPrefix(s, &end);
        if (end == s) {
            fehler(E_ZAHL);
        }
        parse_var.einstr = end;
        return value;
    }
    const int length = getstr();
    double value = 0.0;
    if (testconst(&value)) {
        parse_var.einstr += length;
        return value;
    }
    const int code = testfunc();
    if (code < 0) {
        fehler(E_NOTBEZ);
    }
    // The cursor moves only once the name is known, so the error position for an unknown name is
    // its first letter.
    parse_var.einstr += length;
    return applyFunction(code, getzahl());
}

// Consumes the operator it returns, except at the end of the text, where the closing zero stays
// under the cursor. There is no implied multiplication: "2x" is E_NOTOP.
operation FormulaParser::getop() {
    skipspace();
    operation op = O_END;
    switch (*parse_var.einstr) {
        case '\0':
            return O_END;
        case ')':
        case ']':
        case '}':
            op = O_KLAMMER;
            break;
        case '|':
            op = O_OR;
            break;
        case '~':
            op = O_XOR;
            break;
        case '&':
            op = O_AND;
            break;
        case '+':
            op = O_ADD;
            break;
        case '-':
            op = O_SUB;
            break;
        case '*':
            op = O_MUL;
            break;
        case '/':
            op = O_DIV;
            break;
        case '%':
            op = O_MOD;
            break;
        case '^':
            op = O_POT;
            break;
        default:
            fehler(E_NOTOP);
    }
    ++parse_var.einstr;
    return op;
}

// Evaluates up to the first operator that binds no tighter than bis, and returns that operator. In
// 2+3*4 the call for + reads 3, sees * at level 6 over 5, takes 12 and returns the end, which
// leaves 14.
operation FormulaParser::ausdruck(operation bis, double* erg) {
    // ausdruck and getzahl each hold a guard, so every bracket uses two levels of kMaxNesting.
    const NestingGuard guard(*this);
    double left = getzahl();
    operation op = getop();
    // Strictly greater, so equal levels go back to the caller and group from the left: 8-2-3 is
    // 6-3 = 3.
    while (grtab1[op] > grtab2[bis]) {
        double right = 0.0;
        const operation next = ausdruck(op, &right);
        left = binary(op, left, right);
        // next has already been consumed, so it must be carried into the next round; calling getop
        // again would skip it.
        op = next;
    }
    *erg = left;
    return op;
}

}  // namespace kov
