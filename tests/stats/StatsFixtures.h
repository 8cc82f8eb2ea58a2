#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kov::test {

// Deterministic values in [-1, 1) from a 64-bit linear congruential rule.
inline std::vector<double> NoiseValues(std::size_t count, std::uint64_t seed) {
    std::vector<double> v(count);
    std::uint64_t x = seed;
    for (double& e : v) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        e = static_cast<double>(x >> 11) / 4503599627370496.0 - 1.0;
    }
    return v;
}

// A series of rows x columns, column c holding f(row, c).
template <typename F>
std::vector<double> MakeSeries(int rows, int columns, F f) {
    std::vector<double> s(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    for (int i = 0; i < rows; ++i) {
        for (int c = 0; c < columns; ++c) {
            s[static_cast<std::size_t>(i) * static_cast<std::size_t>(columns) +
              static_cast<std::size_t>(c)] = f(i, c);
        }
    }
    return s;
}

}  // namespace kov::test
