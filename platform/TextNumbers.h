#pragma once

#include <string_view>

namespace kov {

// Reads the leading decimal integer of a text: white space (" \t\n\v\f\r") is skipped, an
// optional sign is taken, then digits up to the first other character. No digits give 0; values
// beyond the int range saturate to INT_MIN or INT_MAX. "12abc" is 12.
int ReadDecimalInt(std::string_view text);

}  // namespace kov
