#pragma once

#include <cstddef>
#include <vector>

namespace kov::test {

// x of the Henon map x' = 1 - a x^2 + y, y' = b x from (0.1, 0.1), after 1000 iterations.
inline std::vector<double> HenonX(int n, double a = 1.4, double b = 0.3) {
    double x = 0.1;
    double y = 0.1;
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n + 1000; ++i) {
        const double next = 1.0 - a * x * x + y;
        y = b * x;
        x = next;
        if (i >= 1000) {
            out.push_back(x);
        }
    }
    return out;
}

}  // namespace kov::test
