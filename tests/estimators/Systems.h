#pragma once

// Series of the textbook systems for the estimator tests, generated on the spot.

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "HenonSeries.h"

namespace kov::test {

// x of the logistic map x' = r x (1 - x) from 0.3, after 1000 iterations.
inline std::vector<double> LogisticX(int n, double r = 4.0) {
    double x = 0.3;
    std::vector<double> out;
    for (int i = 0; i < n + 1000; ++i) {
        x = r * x * (1.0 - x);
        if (i >= 1000) {
            out.push_back(x);
        }
    }
    return out;
}

// x of the Ikeda map z' = 1 + 0.9 z exp(i (0.4 - 6 / (1 + |z|^2))) from 0.1, after 1000
// iterations.
inline std::vector<double> IkedaX(int n) {
    double x = 0.1;
    double y = 0.1;
    std::vector<double> out;
    for (int i = 0; i < n + 1000; ++i) {
        const double t = 0.4 - 6.0 / (1.0 + x * x + y * y);
        const double next = 1.0 + 0.9 * (x * std::cos(t) - y * std::sin(t));
        y = 0.9 * (x * std::sin(t) + y * std::cos(t));
        x = next;
        if (i >= 1000) {
            out.push_back(x);
        }
    }
    return out;
}

using Vec3 = std::array<double, 3>;

// One classical Runge-Kutta step of size h.
template <class F>
Vec3 Rk4Step(const F& f, const Vec3& s, double h) {
    const auto add = [](const Vec3& a, const Vec3& b, double c) {
        return Vec3{a[0] + c * b[0], a[1] + c * b[1], a[2] + c * b[2]};
    };
    const Vec3 k1 = f(s);
    const Vec3 k2 = f(add(s, k1, h / 2));
    const Vec3 k3 = f(add(s, k2, h / 2));
    const Vec3 k4 = f(add(s, k3, h));
    Vec3 out;
    for (int i = 0; i < 3; ++i) {
        out[i] = s[i] + h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
    }
    return out;
}

// x of a flow sampled every `dt` (integrated in `sub` steps per sample), after `transient`
// samples.
template <class F>
std::vector<double> FlowX(const F& f, Vec3 s, int n, double dt, int sub, int transient) {
    std::vector<double> out;
    for (int i = 0; i < n + transient; ++i) {
        for (int k = 0; k < sub; ++k) {
            // A finer `sub` raises the accuracy, not the sampling rate: LorenzX with dt 0.01 and 4
            // substeps integrates at h = 0.0025.
            s = Rk4Step(f, s, dt / sub);
        }
        // The transient counts samples, not time: 5000 are 50 time units for LorenzX but 500 for
        // RosslerX.
        if (i >= transient) {
            out.push_back(s[0]);
        }
    }
    return out;
}

inline std::vector<double> LorenzX(int n, double dt = 0.01) {
    const auto f = [](const Vec3& s) {
        return Vec3{10.0 * (s[1] - s[0]), s[0] * (28.0 - s[2]) - s[1],
                    s[0] * s[1] - 8.0 / 3.0 * s[2]};
    };
    return FlowX(f, {1.0, 1.0, 20.0}, n, dt, 4, 5000);
}

inline std::vector<double> RosslerX(int n, double dt = 0.1) {
    const auto f = [](const Vec3& s) {
        return Vec3{-s[1] - s[2], s[0] + 0.2 * s[1], 0.2 + s[2] * (s[0] - 5.7)};
    };
    return FlowX(f, {1.0, 1.0, 0.0}, n, dt, 10, 5000);
}

// The default period is no whole number, so the samples do not repeat after 50 rows but only after
// 503, which hold ten periods.
inline std::vector<double> SineX(int n, double period = 50.3) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(std::sin(2.0 * 3.141592653589793 * i / period));
    }
    return out;
}

// A fixed 64-bit generator for the noise series.
class TestNoise {
public:
    explicit TestNoise(std::uint64_t seed) : m_state(seed) {}
    double uniform() {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        // The shift leaves 53 bits, which a double holds exactly, so the result lies in [0, 1) and
        // never reaches 1.
        return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
    }
    double gaussian() {
        // Two statements fix the order of the draws; inside one expression the compiler could
        // choose it and change the series.
        const double u = uniform();
        const double v = uniform();
        // Box-Muller: 1 - u lies in (0, 1], so the logarithm stays finite even for u = 0.
        return std::sqrt(-2.0 * std::log(1.0 - u)) * std::cos(2.0 * 3.141592653589793 * v);
    }

private:
    std::uint64_t m_state;
};

inline std::vector<double> WhiteNoise(int n, std::uint64_t seed = 7) {
    TestNoise g(seed);
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(g.uniform());
    }
    return out;
}

// x' = a x + Gaussian noise.
inline std::vector<double> Ar1(int n, double a = 0.9, std::uint64_t seed = 11) {
    TestNoise g(seed);
    std::vector<double> out;
    double x = 0.0;
    for (int i = 0; i < n + 100; ++i) {
        x = a * x + g.gaussian();
        // After 100 steps the start value weighs 0.9^100, about 3e-5, for the default a.
        if (i >= 100) {
            out.push_back(x);
        }
    }
    return out;
}

// x with Gaussian noise of `share` times its standard deviation added.
inline std::vector<double> WithNoise(std::vector<double> x, double share, std::uint64_t seed = 5) {
    double mean = 0.0;
    for (double v : x) {
        mean += v / static_cast<double>(x.size());
    }
    double variance = 0.0;
    for (double v : x) {
        variance += (v - mean) * (v - mean) / static_cast<double>(x.size());
    }
    TestNoise g(seed);
    for (double& v : x) {
        v += share * std::sqrt(variance) * g.gaussian();
    }
    return x;
}

inline std::vector<double> Scaled(std::vector<double> x, double factor) {
    for (double& v : x) {
        v *= factor;
    }
    return x;
}

}  // namespace kov::test
