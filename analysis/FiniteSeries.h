#pragma once

// The one check every analysis applies to its input: a series may be loaded and shown whatever
// it holds, but infinities and NaNs would make any analysis's result meaningless (or its integer
// conversions undefined).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace kov {

inline constexpr const char* kNotFiniteSeries = "The time series holds values that are not finite.";

// The index of the first value that is not a finite number; empty when every value is finite.
inline std::optional<std::size_t> FirstNonFinite(std::span<const double> values) {
    const auto it =
        std::find_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); });
    if (it == values.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - values.begin());
}

// The refusal of a series (rows of `columns` values) that holds a value that is not finite,
// naming the first one's row and column (from 1); empty when every value is finite.
inline std::string NonFiniteRefusal(std::span<const double> values, int columns) {
    const std::optional<std::size_t> bad = FirstNonFinite(values);
    if (!bad || columns < 1) {
        return {};
    }
    const auto width = static_cast<std::size_t>(columns);
    return std::string(kNotFiniteSeries) + " The first is in row " +
           std::to_string(*bad / width + 1) + ", column " + std::to_string(*bad % width + 1) + ".";
}

// True when every value is a finite number.
inline bool AllFinite(std::span<const double> values) { return !FirstNonFinite(values); }

}  // namespace kov
