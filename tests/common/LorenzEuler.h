#pragma once

#include <vector>

namespace kov::test {

// A Lorenz trajectory (sigma 10, rho 28, beta 8/3) by Euler steps of `step` from (1, 1, 20):
// `rows` rows of x y z, row-major, the start point left out.
inline std::vector<double> LorenzEuler(int rows, double step = 0.005) {
    std::vector<double> m;
    m.reserve(static_cast<std::size_t>(rows) * 3);
    double s[3] = {1, 1, 20};
    for (int i = 0; i < rows; ++i) {
        const double d[3] = {10 * (s[1] - s[0]), s[0] * (28 - s[2]) - s[1],
                             s[0] * s[1] - 8.0 / 3 * s[2]};
        for (int j = 0; j < 3; ++j) {
            s[j] += step * d[j];
        }
        m.insert(m.end(), s, s + 3);
    }
    return m;
}

}  // namespace kov::test
