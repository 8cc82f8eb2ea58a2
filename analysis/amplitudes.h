#pragma once

#include <cmath>
#include <cstddef>
#include <span>

namespace kov {

// The amplitude sqrt(re^2 + im^2) of bin k of the interleaved values c (re, im, re, im, ...).
inline double BinAmplitude(std::span<const double> c, std::size_t k) {
    return std::sqrt(c[2 * k] * c[2 * k] + c[2 * k + 1] * c[2 * k + 1]);
}

// Fastest takes AVX2 where the processor has it, four bins at a time; both give the same bits.
enum class AmplitudeKernel { Fastest, Portable };

// Gives each bin k of the interleaved values c the amplitude want[k], keeping its phase; a bin
// of amplitude 0 gets phase 0.
void AdjustAmplitudes(std::span<double> c, const double* want,
                      AmplitudeKernel kernel = AmplitudeKernel::Fastest);

}  // namespace kov
