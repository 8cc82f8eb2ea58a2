#pragma once

#include <cstdint>

namespace kov {

// One palette entry in the stored order: blue, green, red and the options byte.
struct RGB2 {
    std::uint8_t bBlue = 0;
    std::uint8_t bGreen = 0;
    std::uint8_t bRed = 0;
    std::uint8_t fcOptions = 0;
    bool operator==(const RGB2&) const = default;
};

}  // namespace kov
