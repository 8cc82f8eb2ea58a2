#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <stop_token>

#include "MatrixBlock.h"

namespace kov {

// Reports the share of a computation done, in percent.
using ProgressFn = std::function<void(int percent)>;

// Whether n is a power of two (1, 2, 4, ...): the length every transform here needs.
constexpr bool IsPowerOfTwo(long long n) { return n > 0 && (n & (n - 1)) == 0; }
// What a job that needs a power of two tells about another length.
inline constexpr const char* kNotPowerOfTwoText = "The length of the series is not a power of 2.";

// In-place radix-2 complex FFT of `nn` values stored interleaved (re, im) in data[0 .. 2nn-1].
// isign = +1 uses the kernel exp(+2 pi i jk/nn), -1 exp(-2 pi i jk/nn); no scaling. `nn` must be
// a power of two and data must hold 2nn values.
void four1(std::span<double> data, int nn, int isign);

// Real-to-complex transforms of one length n (a power of two of at least 2), planned once and
// run by FFTW: forward() turns real() into spectrum(), the n/2 + 1 values X_k = sum x_j
// exp(-2 pi i jk/n) interleaved (re, im); inverse() turns spectrum() back into n times the
// series in real(), overwriting the spectrum. The result depends only on n and the input, not on
// which thread runs it; distinct objects may run on different threads at once.
class RealFft {
public:
    explicit RealFft(std::size_t n);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    std::span<double> real() { return {m_real, m_n}; }
    std::span<double> spectrum() { return {m_spectrum, 2 * (m_n / 2 + 1)}; }
    void forward();
    void inverse();

private:
    std::size_t m_n;
    double* m_real;
    double* m_spectrum;
    void* m_forward;
    void* m_inverse;
};

// The two results of the autocorrelation job, each N x D doubles, row-major, read-only.
struct AcfResult {
    BlockPtr ACFMatrix;  // lag k of column c at k*D + c, lag 0 = 1
    BlockPtr FFTMatrix;  // power of column c at frequency index k, rows 0 and 1 set to 0
};

// Power spectrum and circular, normalised autocorrelation of every column of the N x D series
// `ts` (N a power of two; any other N gives empty blocks), through the FFT. A constant column has
// no defined autocorrelation; it gets 1 at lag 0 and 0 at every other lag. Reports progress per
// column. Returns empty blocks when stopped or when memory cannot be had.
AcfResult CalcAcf(std::span<const double> ts, int N, int D, std::stop_token stop,
                  const ProgressFn& progress = {});

// Main frequency of column 0 of the spectrum: 6.283185 / (N * t_sec / k*) with k* the index of
// the first largest power among k = 0 ... N/2 - 1. 0 when k* is 0 or the quotient is not finite.
double MainFrequency(std::span<const double> fft, int N, int D, double t_sec);

}  // namespace kov
