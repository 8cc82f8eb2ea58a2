#pragma once

// The one check every analysis applies to its input: a series may be loaded and shown whatever
// it holds, but infinities and NaNs would make any analysis's result meaningless (or its integer
// conversions undefined).

#include <algorithm>
#include <cmath>
#include <span>

namespace kov {

inline constexpr const char* kNotFiniteSeries = "The time series holds values that are not finite.";

// True when every value is a finite number.
inline bool AllFinite(std::span<const double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace kov
