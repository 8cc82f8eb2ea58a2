#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace kov {

// Reads the leading decimal integer of a text: white space (" \t\n\v\f\r") is skipped, an
// optional sign is taken, then digits up to the first other character. No digits give 0; values
// beyond the int range saturate to INT_MIN or INT_MAX. "12abc" is 12.
int ReadDecimalInt(std::string_view text);

// True when the text, blanks around it aside, is one decimal number with an exponent ("1e6",
// "-2.5E+3", "1.00000000E+9" as the interpreter writes large results).
bool InExponentForm(std::string_view text);

// The value of a number in exponent form when it is an exact integer in the int range; empty
// for anything else ("1e10", "1.5e0", "abc").
std::optional<int> ExponentFormInt(std::string_view text);

// A number as printf's "%f" writes it in the "C" locale ("0.000125", "-1.500000"), whatever
// locale the program runs in, so a written or shown number always reads back.
std::string Fixed6(double v);

// The shortest text that reads back to the same double ("0.1", "2.2675736961451248e-05", "1"),
// in the "C" locale whatever locale the program runs in; "nan", "inf" and "-inf" for the rest.
// strtod, atof and every reader of the programs take it.
std::string ExactNumber(double v);

// Fixed6 when that text reads back to v ("1.000000", "0.000125"), else ExactNumber: the form a
// field shows, so that reading the field back loses nothing.
std::string FieldNumber(double v);

// The text printf writes for `format` and `values`, cut at 127 characters; the programs keep
// the C library's numbers in the "C" locale.
template <class... Values>
std::string Formatted(const char* format, Values... values) {
    char text[128];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace kov
