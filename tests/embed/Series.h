#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace kov::test {

// x component of the Henon map (a = 1.4, b = 0.3) from (0, 0), after 100 discarded steps.
inline std::vector<double> henonX(int n) {
    std::vector<double> x(static_cast<std::size_t>(n));
    double u = 0.0;
    double v = 0.0;
    for (int i = -100; i < n; ++i) {
        const double next = 1.0 - 1.4 * u * u + v;
        v = 0.3 * u;
        u = next;
        if (i >= 0) x[i] = u;
    }
    return x;
}

// sin(2 pi i / period), i = 0 .. n-1.
inline std::vector<double> sine(int n, double period) {
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) x[i] = std::sin(2.0 * M_PI * i / period);
    return x;
}

// Reproducible values in [0, 1) from a 64-bit linear congruential rule.
inline std::vector<double> uniform(int n, std::uint64_t seed) {
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double& v : x) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        v = static_cast<double>(seed >> 11) / 9007199254740992.0;
    }
    return x;
}

}  // namespace kov::test
