#include "TextNumbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstddef>

namespace kov {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string Fixed6(double v) {
    // The longest "%f" of a double: 309 digits, the sign, the point and six decimals.
    std::array<char, 400> buf{};
    const auto r =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, 6);
    return std::string(buf.data(), r.ptr);
}

std::string ExactNumber(double v) {
    std::array<char, 32> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return std::string(buf.data(), r.ptr);
}

std::string FieldNumber(double v) {
    const std::string fixed = Fixed6(v);
    double back = 0.0;
    const auto r = std::from_chars(fixed.data(), fixed.data() + fixed.size(), back);
    return r.ec == std::errc() && back == v ? fixed : ExactNumber(v);
}

int ReadDecimalInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The magnitude stops one past INT_MAX, so INT_MIN is still reached and nothing overflows.
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace kov
