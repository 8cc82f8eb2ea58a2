#pragma once

#include <optional>
#include <string_view>

namespace kovcli {

// A whole command-line argument read as a decimal int ("12", "-3"); empty when it is empty,
// has anything after the number, or lies outside ±2147483647.
std::optional<int> ParseIntArgument(std::string_view text);

}  // namespace kovcli
