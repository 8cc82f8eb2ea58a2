#pragma once

// The one check every analysis applies to its input: a series may be loaded and shown whatever
// it holds, but infinities and NaNs would make any analysis's result meaningless (or its integer
// conversions undefined).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>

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

// True when every value is a finite number.
inline bool AllFinite(std::span<const double> values) { return !FirstNonFinite(values); }

}  // namespace kov
