#pragma once

#include <vector>

#include "HenonSeries.h"

namespace kov::lyatest {

using kov::test::HenonX;

// x of the Lorenz flow (sigma 10, rho 28, beta 8/3), classic fourth-order Runge-Kutta with
// step h, one sample per step, after a transient of 5000 steps from (1, 1, 1).
inline std::vector<double> LorenzX(int n, double h = 0.01) {
    double s[3] = {1.0, 1.0, 1.0};
    auto f = [](const double* p, double* d) {
        d[0] = 10.0 * (p[1] - p[0]);
        d[1] = p[0] * (28.0 - p[2]) - p[1];
        d[2] = p[0] * p[1] - 8.0 / 3.0 * p[2];
    };
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n + 5000; ++i) {
        double k1[3], k2[3], k3[3], k4[3], t[3];
        f(s, k1);
        for (int c = 0; c < 3; ++c) t[c] = s[c] + 0.5 * h * k1[c];
        f(t, k2);
        for (int c = 0; c < 3; ++c) t[c] = s[c] + 0.5 * h * k2[c];
        f(t, k3);
        for (int c = 0; c < 3; ++c) t[c] = s[c] + h * k3[c];
        f(t, k4);
        for (int c = 0; c < 3; ++c) s[c] += h / 6.0 * (k1[c] + 2.0 * k2[c] + 2.0 * k3[c] + k4[c]);
        if (i >= 5000) {
            out.push_back(s[0]);
        }
    }
    return out;
}

// The logistic map x' = 4 x (1 - x) from 0.3.
inline std::vector<double> LogisticX(int n) {
    double x = 0.3;
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
        x = 4.0 * x * (1.0 - x);
        out.push_back(x);
    }
    return out;
}

}  // namespace kov::lyatest
