#include "Arguments.h"

#include <cstdlib>
#include <string>

namespace kovcli {

std::optional<int> ParseIntArgument(std::string_view text) {
    const std::string s(text);
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || *end != '\0' || v < -2147483647L || v > 2147483647L) {
        return std::nullopt;
    }
    return static_cast<int>(v);
}

}  // namespace kovcli
