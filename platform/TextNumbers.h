#pragma once

#include <string>
#include <string_view>

namespace kov {

// Reads the leading decimal integer of a text: white space (" \t\n\v\f\r") is skipped, an
// optional sign is taken, then digits up to the first other character. No digits give 0; values
// beyond the int range saturate to INT_MIN or INT_MAX. "12abc" is 12.
int ReadDecimalInt(std::string_view text);

// A number as printf's "%f" writes it in the "C" locale ("0.000125", "-1.500000"), whatever
// locale the program runs in, so a written or shown number always reads back.
std::string Fixed6(double v);

}  // namespace kov
