#include "TextNumbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>

namespace kov {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The value of a whole text in exponent form; empty for any other text.
std::optional<double> exponentFormValue(std::string_view text) {
    text = trimmed(text);
    if (text.find_first_of("eE") == std::string_view::npos) {
        return std::nullopt;
    }
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || negative)) {
        text.remove_prefix(1);
    }
    // Only digits may start the magnitude: from_chars alone would take "inf" and "nan".
    if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '.')) {
        return std::nullopt;
    }
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (end != text.data() + text.size()) {
        return std::nullopt;
    }
    if (ec == std::errc::result_out_of_range) {
        return std::nan("");  // a number still, but none that any integer equals
    }
    if (ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

}  // namespace

bool InExponentForm(std::string_view text) { return exponentFormValue(text).has_value(); }

std::optional<int> ExponentFormInt(std::string_view text) {
    const std::optional<double> v = exponentFormValue(text);
    if (!v || !std::isfinite(*v) || *v != std::trunc(*v) || *v < INT_MIN || *v > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(*v);
}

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
