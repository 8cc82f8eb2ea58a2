#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "amplitudes.h"

namespace kov {
namespace {

// Both kernels give every bin the wanted amplitude and its own phase, to the same bits; bins of
// amplitude 0 get phase 0, and an odd count leaves a tail for the portable loop.
TEST(AdjustAmplitudes, KernelsAgreeToTheBit) {
    const std::size_t bins = 103;
    std::vector<double> c(2 * bins);
    std::vector<double> want(bins);
    for (std::size_t k = 0; k < bins; ++k) {
        const bool empty = k % 9 == 4;
        c[2 * k] = empty ? 0.0 : std::sin(1.3 * k) * (1.0 + k);
        c[2 * k + 1] = empty ? 0.0 : std::cos(0.7 * k) - 0.5;
        want[k] = 0.1 * k + 0.01;
    }
    std::vector<double> fastest = c;
    std::vector<double> portable = c;
    AdjustAmplitudes(fastest, want.data(), AmplitudeKernel::Fastest);
    AdjustAmplitudes(portable, want.data(), AmplitudeKernel::Portable);
    EXPECT_EQ(fastest, portable);
    for (std::size_t k = 0; k < bins; ++k) {
        EXPECT_NEAR(BinAmplitude(portable, k), want[k], 1e-12 * (1.0 + want[k])) << k;
        const double before = std::atan2(c[2 * k + 1], c[2 * k]);
        EXPECT_NEAR(std::atan2(portable[2 * k + 1], portable[2 * k]), before, 1e-12) << k;
    }
}

}  // namespace
}  // namespace kov
