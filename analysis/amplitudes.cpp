/*
 * Scales interleaved complex bins to wanted magnitudes, with a scalar loop or an AVX2 loop chosen
 * at run time. The vector loop takes whole groups of four bins and leaves the remaining zero to
 * three to the scalar loop, which starts at the index handed to it.
 */
#include "amplitudes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kov {

namespace {

void adjustPortable(std::span<double> c, const double* want, std::size_t first) {
    for (std::size_t k = first; k < c.size() / 2; ++k) {
        const double have = BinAmplitude(c, k);
        // A bin (3, 4) with want 10 has amplitude 5, so factor 2 makes it (6, 8). Amplitude 0 has
        // no phase to keep and would divide by zero.
        if (have > 0.0) {
            const double factor = want[k] / have;
            c[2 * k] *= factor;
            c[2 * k + 1] *= factor;
        } else {
            c[2 * k] = want[k];
            c[2 * k + 1] = 0.0;
        }
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KOV_AMPLITUDES_AVX2 1

// adjustPortable() four bins at a time: the same operations in the same order, so the same
// bits.
[[gnu::target("avx2")]] void adjustAvx2(std::span<double> c, const double* want) {
    const std::size_t bins = c.size() / 2;
    double* p = c.data();
    std::size_t k = 0;
    for (; k + 4 <= bins; k += 4) {
        const __m256d a = _mm256_loadu_pd(p + 2 * k);      // re0 im0 re1 im1
        const __m256d b = _mm256_loadu_pd(p + 2 * k + 4);  // re2 im2 re3 im3
        const __m256d re = _mm256_unpacklo_pd(a, b);       // re0 re2 re1 re3
        const __m256d im = _mm256_unpackhi_pd(a, b);
        // Unpacking works within 128-bit halves and gives bin order 0, 2, 1, 3; 0xD8 puts the
        // wanted amplitudes in that order too.
        const __m256d w = _mm256_permute4x64_pd(_mm256_loadu_pd(want + k), 0xD8);
        const __m256d have =
            _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(re, re), _mm256_mul_pd(im, im)));
        // Lanes of amplitude 0 get infinity or NaN here; the blends below discard them.
        const __m256d factor = _mm256_div_pd(w, have);
        const __m256d zero = _mm256_setzero_pd();
        const __m256d some = _mm256_cmp_pd(have, zero, _CMP_GT_OQ);
        const __m256d newRe = _mm256_blendv_pd(w, _mm256_mul_pd(re, factor), some);
        const __m256d newIm = _mm256_blendv_pd(zero, _mm256_mul_pd(im, factor), some);
        // Unpacking a second time undoes the 0, 2, 1, 3 order.
        _mm256_storeu_pd(p + 2 * k, _mm256_unpacklo_pd(newRe, newIm));
        _mm256_storeu_pd(p + 2 * k + 4, _mm256_unpackhi_pd(newRe, newIm));
    }
    adjustPortable(c, want, k);
}
#endif

}  // namespace

void AdjustAmplitudes(std::span<double> c, const double* want, AmplitudeKernel kernel) {
#ifdef KOV_AMPLITUDES_AVX2
    if (kernel == AmplitudeKernel::Fastest && __builtin_cpu_supports("avx2")) {
        adjustAvx2(c, want);
        return;
    }
#endif
    (void)kernel;
    adjustPortable(c, want, 0);
}

}  // namespace kov
