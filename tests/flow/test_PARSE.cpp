/*
 * Checks the formula parser by what a formula yields: a value, or an error with its kind and
 * column. parse reports in three ways: a return code (0 for success, 3 for an input error, 1 for
 * an error raised by the user function, -1 for a missing argument), the value through a pointer,
 * written on success only, and a message in a buffer that may be null. The table gives every
 * formula a fresh parser, while the later tests keep one parser over several calls to see which
 * state survives. DecimalPrefix, which reads a number at the start of a text, is tested by itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "PARSE.h"

namespace kov {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Lies outside the error kinds, which serve as indexes into einerrstr and start at 0.
constexpr int kOk = -1;

// One formula and what it gives: a value, or an error kind with its column.
struct Case {
    const char* formula;
    double value;
    int kind;
    // Counted from 1. Rows that succeed carry a 0 that is not compared, just as the value of an
    // error row is not.
    int column;
};

// NaN is unequal to itself and needs its own test. All else is compared exactly, without a
// tolerance, so an expected value must be computed in the same steps as the parser's.
bool sameValue(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Spelled out with exp because std::tanh may differ in the last bits, which the exact comparison
// would report.
double tanhAsWritten(double a) {
    return (std::exp(a) - std::exp(-a)) / (std::exp(a) + std::exp(-a));
}

// Values at x = 0.5, y = -2, z = 3.
const Case kCases[] = {
    {"", 0, E_ZAHL, 1},
    {"(1 + 2", 0, E_KLAMMER, 7},
    {"1 + 2)", 0, E_SCHACHT, 7},
    {"abcdefgh", 0, E_NOTBEZ, 1},
    {"abcdefg", 0, E_NOTBEZ, 1},
    {"1 + sinx", 0, E_NOTBEZ, 5},
    {"sin x", std::sin(0.5), kOk, 0},
    {"sinh(1) + sin(1)", (std::exp(1.0) - std::exp(-1.0)) * 0.5 + std::sin(1.0), kOk, 0},
    {"f(1)", 0, E_FKT, 5},
    {"FAC 200", kInf, kOk, 0},
    {"FAC 0", 1, kOk, 0},
    {"FAC -3", 1, kOk, 0},
    {"FAC 5", 120, kOk, 0},
    {"FAC 4.9999", 24, kOk, 0},
    {"FAC 4.999999", 120, kOk, 0},
    {"round -2.5", -2, kOk, 0},
    {"frac -2.25", -0.25, kOk, 0},
    {"frac 2.25", 0.25, kOk, 0},
    {"1 / 0", kInf, kOk, 0},
    {"2 3", 0, E_NOTOP, 3},
    {"2x", 0, E_NOTOP, 2},
    {"x $ 1", 0, E_NOTOP, 3},
    {"xy", 0, E_NOTOP, 2},
    {"set 5 + x", 10, kOk, 0},
    {"-2 ^ 2", 4, kOk, 0},
    {"2 * -3", -6, kOk, 0},
    {"2 - -3", 5, kOk, 0},
    {"2 ^ 3 ^ 2", 512, kOk, 0},
    {"8 - 3 - 2", 3, kOk, 0},
    {"8 / 4 / 2", 1, kOk, 0},
    {"1 + 2 * 3", 7, kOk, 0},
    {"1 | 2 & 3", 3, kOk, 0},
    {"1 + 1 & 3", 2, kOk, 0},
    {"6 ~ 3 | 8", 13, kOk, 0},
    {"2 * 3 ^ 2", 18, kOk, 0},
    {"(1 + 2]", 3, kOk, 0},
    {"{[(4)]} * 2", 8, kOk, 0},
    {"sin 2 * x", std::sin(2.0) * 0.5, kOk, 0},
    {"sin -x", std::sin(-0.5), kOk, 0},
    {"#A", 65, kOk, 0},
    {"#\xe9", 233, kOk, 0},
    {"#", 0, E_ZEICH, 2},
    {"Ox1F", 31, kOk, 0},
    {"OXff + 1", 256, kOk, 0},
    {"Ox", 0, E_HEX, 3},
    {"1 + Oxg", 0, E_HEX, 7},
    {"OxFFFFFFFFF", 2147483647, kOk, 0},
    {"O17", 15, kOk, 0},
    {"O19", 0, E_OCT, 3},
    {"O8", 0, E_ZAHL, 1},
    {"Oa", 0, E_ZAHL, 1},
    {"5.7 & 3", 1, kOk, 0},
    {"-1 & Ox7FFFFFFF", 2147483647, kOk, 0},
    {"INF & 1", 0, kOk, 0},
    {"4294967297 | 0", 1, kOk, 0},
    {"7 % 2.9", 1, kOk, 0},
    {"-7 % 2", -1, kOk, 0},
    {"5 % 0.5", std::numeric_limits<double>::quiet_NaN(), kOk, 0},
    {"(-Ox7FFFFFFF - 1) % -1", 0, kOk, 0},
    {"+5", 5, kOk, 0},
    {"1.5e-3", 1.5e-3, kOk, 0},
    {"2.", 2, kOk, 0},
    {"2.e3", 2000, kOk, 0},
    {"1e", 0, E_NOTOP, 2},
    {"1e400", kInf, kOk, 0},
    {"1e-400", 0, kOk, 0},
    {".5", 0, E_NOTBEZ, 1},
    {"+x", 0, E_ZAHL, 1},
    {"+-5", 0, E_ZAHL, 1},
    {"1 +", 0, E_ZAHL, 4},
    {"sin", 0, E_ZAHL, 4},
    {"pi", 0, E_NOTBEZ, 1},
    {"fac 3", 0, E_NOTBEZ, 1},
    {"PI", 3.141592653589793, kOk, 0},
    {"E", 2.718281828459045, kOk, 0},
    {"G", 9.80655, kOk, 0},
    {"INF", kInf, kOk, 0},
    {"X + Y * Z", 0.5 + -2.0 * 3.0, kOk, 0},
    {" \t1\n+\v2\f*\r3 ", 7, kOk, 0},
    {"abs -2", 2, kOk, 0},
    {"acos x", std::acos(0.5), kOk, 0},
    {"acosh 2", std::log(2 + std::sqrt(3.0)), kOk, 0},
    {"acot 2", 3.141592653589793 / 2 - std::atan(2.0), kOk, 0},
    {"acoth 2", 0.5 * std::log(3.0 / 1.0), kOk, 0},
    {"asin x", std::asin(0.5), kOk, 0},
    {"asinh 2", std::log(2 + std::sqrt(5.0)), kOk, 0},
    {"atan 2", std::atan(2.0), kOk, 0},
    {"atanh x", 0.5 * std::log(1.5 / 0.5), kOk, 0},
    {"ceil -2.5", -2, kOk, 0},
    {"cos 2", std::cos(2.0), kOk, 0},
    {"cosh 2", (std::exp(2.0) + std::exp(-2.0)) * 0.5, kOk, 0},
    {"cot 2", 1.0 / std::tan(2.0), kOk, 0},
    {"coth 2", 1.0 / tanhAsWritten(2.0), kOk, 0},
    {"exp 2", std::exp(2.0), kOk, 0},
    {"floor -2.5", -3, kOk, 0},
    {"lg 1000", 3, kOk, 0},
    {"ln 2", std::log(2.0), kOk, 0},
    {"sinh 2", (std::exp(2.0) - std::exp(-2.0)) * 0.5, kOk, 0},
    {"sqr 3", 9, kOk, 0},
    {"sqrt 2", std::sqrt(2.0), kOk, 0},
    {"sqrt -1", std::sqrt(-1.0), kOk, 0},
    {"tan 2", std::tan(2.0), kOk, 0},
    {"tanh 2", tanhAsWritten(2.0), kOk, 0},
};

// The table pins down how operators bind. A sign binds tighter than a power, so -2 ^ 2 is 4;
// powers group from the right, so 2 ^ 3 ^ 2 is 2 ^ 9 = 512; a function takes only the next
// operand, so sin 2 * x is sin(2) * 0.5. Bit operators work on whole numbers: 5.7 & 3 is 5 & 3 =
// 1, and 6 ~ 3 | 8 is 5 | 8 = 13.
TEST(Parse, EdgeCaseTable) {
    for (const Case& c : kCases) {
        // A new parser for every row, since "set" changes x and each success changes LAST; with a
        // shared one the result would depend on the order of the rows.
        FormulaParser parser;
        parser.parse_init();
        parser.parse_setvar_x(0.5);
        parser.parse_setvar_y(-2.0);
        parser.parse_setvar_z(3.0);
        // A marker that no row yields, so an error that still wrote a value would show below.
        double value = -123.0;
        char err[kParseErrLen] = {};
        const int rc = parser.parse(&value, c.formula, err);
        if (c.kind == kOk) {
            EXPECT_EQ(rc, 0) << c.formula << ": " << err;
            EXPECT_TRUE(sameValue(value, c.value)) << c.formula << " gave " << value;
            // After a success the position is one past the last character: for "1 + 2 * 3", nine
            // characters long, it is 10.
            EXPECT_EQ(parser.parse_errpos(), static_cast<int>(std::strlen(c.formula)) + 1);
        } else {
            EXPECT_EQ(rc, 3) << c.formula;
            EXPECT_EQ(std::string(err), std::string("Eingabefehler: ") + einerrstr[c.kind])
                << c.formula;
            EXPECT_EQ(parser.parse_errpos(), c.column) << c.formula;
            EXPECT_EQ(value, -123.0) << c.formula;
        }
    }
}

TEST(Parse, MessagesAsTheUserSeesThem) {
    // The table test compares messages with einerrstr itself and would not notice an altered text.
    // Only these literals hold the wording, letter by letter.
    const char* expected[9] = {"Klammmer erwartet",        "Funktion f() ist undefiniert",
                               "Kein Bezeichner",          "Kein Operator",
                               "Klammer zuviel",           "Zahl erwartet",
                               "Hexadezimalzahl erwartet", "Oktalzahl erwartet",
                               "Zeichen erwartet"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_STREQ(einerrstr[i], expected[i]);
    }
}

TEST(Parse, LastHoldsTheMostRecentSuccess) {
    FormulaParser parser;
    double v = 0.0;
    ASSERT_EQ(parser.parse(&v, "6 * 7", nullptr), 0);
    EXPECT_EQ(parser.parse_getlast(), 42.0);
    ASSERT_EQ(parser.parse(&v, "LAST + 1", nullptr), 0);
    EXPECT_EQ(v, 43.0);
    // The formula breaks off after LAST has been read. Neither the stored result nor the caller's
    // variable may change, so both stay at 43.
    EXPECT_EQ(parser.parse(&v, "LAST +", nullptr), 3);
    EXPECT_EQ(parser.parse_getlast(), 43.0);
    EXPECT_EQ(v, 43.0);
    ASSERT_EQ(parser.parse(&v, "LAST", nullptr), 0);
    EXPECT_EQ(v, 43.0);
}

TEST(Parse, SetWritesXAndVariablesSurviveInit) {
    FormulaParser parser;
    parser.parse_setvar_y(2.0);
    double v = 0.0;
    // "set" applies to the operand 3 alone: it stores 3 in x and passes it on, and the product
    // with y = 2 is 6. Hence x is 3 afterwards and not 6.
    ASSERT_EQ(parser.parse(&v, "set 3 * y", nullptr), 0);
    EXPECT_EQ(v, 6.0);
    EXPECT_EQ(parser.parse_getvar_x(), 3.0);
    // parse_init keeps the variables and the last result; the user function is what it removes, as
    // a later test shows.
    parser.parse_init();
    EXPECT_EQ(parser.parse_getvar_x(), 3.0);
    EXPECT_EQ(parser.parse_getvar_y(), 2.0);
    EXPECT_EQ(parser.parse_getlast(), 6.0);
}

TEST(Parse, MissingArgumentsDoNothing) {
    FormulaParser parser;
    double v = 5.0;
    EXPECT_EQ(parser.parse(nullptr, "1", nullptr), -1);
    EXPECT_EQ(parser.parse(&v, nullptr, nullptr), -1);
    EXPECT_EQ(v, 5.0);
    // The position stays 0, a value no parsed formula gives, because columns start at 1.
    EXPECT_EQ(parser.parse_errpos(), 0);
}

TEST(Parse, UserFunctionAndItsErrorExit) {
    FormulaParser parser;
    parser.parse_init();
    // With no evaluation running there is nothing to abort, so the call has no effect on later
    // ones.
    EXPECT_EQ(parser.parse_funcerr("not active"), 1);
    // The function captures the parser by reference because parse_funcerr must reach the parser
    // that is evaluating it. For 3 it returns 6, so f(3) + 1 is 7; for -1 it reports an error and
    // parse returns 1.
    parser.parse_setfunc([&parser](double a) {
        if (a < 0) {
            parser.parse_funcerr("negativ");
        }
        return 2 * a;
    });
    double v = 0.0;
    char err[kParseErrLen] = {};
    ASSERT_EQ(parser.parse(&v, "f(3) + 1", err), 0);
    EXPECT_EQ(v, 7.0);
    EXPECT_EQ(parser.parse(&v, "1 + f(-1)", err), 1);
    EXPECT_STREQ(err, "Funktionsfehler f(x): negativ");
    // An error from the user function leaves the same things alone as an input error: the variable
    // and the last result keep the 7.
    EXPECT_EQ(v, 7.0);
    EXPECT_EQ(parser.parse_getlast(), 7.0);
    // The exit leaves nothing behind: the next evaluation runs normally.
    ASSERT_EQ(parser.parse(&v, "f 2", err), 0);
    EXPECT_EQ(v, 4.0);
    EXPECT_EQ(parser.parse_funcerr("after"), 1);
    parser.parse_init();
    // After parse_init the name f is known but has no function behind it, which makes this an
    // input error with code 3 and not a function error.
    EXPECT_EQ(parser.parse(&v, "f 2", err), 3);
    EXPECT_STREQ(err, "Eingabefehler: Funktion f() ist undefiniert");
}

TEST(Parse, DeepNestingIsRefusedNotACrash) {
    FormulaParser parser;
    double v = 0.0;
    // The outer formula and its operand take two levels, every bracket two more.
    const int ok = FormulaParser::kMaxNesting / 2 - 1;
    const std::string fits = std::string(ok, '(') + "1" + std::string(ok, ')');
    ASSERT_EQ(parser.parse(&v, fits.c_str(), nullptr), 0);
    EXPECT_EQ(v, 1.0);
    const auto repeat = [](const std::string& part, int times, const std::string& end) {
        std::string s;
        for (int i = 0; i < times; ++i) {
            s += part;
        }
        return s + end;
    };
    // Brackets, signs, function arguments and right-associative powers.
    for (const std::string& deep :
         {repeat("(", 200000, "1"), repeat("-", 200000, "1"), repeat("sin ", 5000, "1"),
          repeat("2^", 20000, "1"), repeat("2^-", 20000, "1")}) {
        // Each of these forms nests in its own way, so each must be counted. The limit has to stop
        // them with an ordinary input error before the call stack runs out.
        char err[kParseErrLen] = {};
        EXPECT_EQ(parser.parse(&v, deep.c_str(), err), 3) << deep.substr(0, 8);
        EXPECT_EQ(std::string(err), std::string("Eingabefehler: ") + FormulaParser::kTooDeep);
    }
    // A long chain of left-associative operators is no nesting at all.
    EXPECT_EQ(parser.parse(&v, repeat("1|2&3+4*", 100000, "1").c_str(), nullptr), 0);
}

TEST(DecimalPrefix, ReadsTheNumberAndStops) {
    struct Num {
        const char* text;
        double value;
        // The number of characters taken, 0 if the text does not start with a number. An exponent
        // without digits is left over, so "1e+" uses 1; "0x10" ends after the 0 and "inf" is no
        // number, both unlike strtod. "-1e999" uses all 6 characters and gives minus infinity.
        int used;
    };
    const Num nums[] = {
        {"12abc", 12, 2},     {"-1.5e+2x", -150, 7},  {"+.5", 0.5, 3}, {".", 0, 0},
        {"e5", 0, 0},         {"1e+", 1, 1},          {"0x10", 0, 1},  {"inf", 0, 0},
        {"-1e999", -kInf, 6}, {"0.000e-99999", 0, 12}};
    for (const Num& n : nums) {
        // Starts as null, so the function must set it even when it finds no number; it then has to
        // point to the start of the text.
        const char* end = nullptr;
        EXPECT_EQ(DecimalPrefix(n.text, &end), n.value) << n.text;
        EXPECT_EQ(end - n.text, n.used) << n.text;
    }
}

}  // namespace
}  // namespace kov
