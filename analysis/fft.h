#pragma once

#include <cstddef>
#include <functional>
#include <memory>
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

// Doubles from FFTW's allocator, aligned as its plans want, and freed by it.
struct FftwFree {
    void operator()(double* p) const;
};
using FftwDoubles = std::unique_ptr<double[], FftwFree>;
FftwDoubles AllocateFftw(std::size_t count);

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

    std::span<double> real() { return {m_real.get(), m_n}; }
    std::span<double> spectrum() { return {m_spectrum.get(), 2 * (m_n / 2 + 1)}; }
    void forward();
    void inverse();

private:
    std::size_t m_n;
    FftwDoubles m_real;
    FftwDoubles m_spectrum;
    void* m_forward;
    void* m_inverse;
};

// Real-to-complex transforms of one length n = N1 N2 (a power of two of at least 4, N1 >= N2) in
// steps that share out over threads: transforms of length N1 down the N2 columns (real to
// complex, rows k1 = 0 ... N1/2 kept), a twiddle factor exp(-2 pi i j2 k1 / n) on each value,
// then transforms of length N2 along the N1/2 + 1 rows. The series is held column by column
// (time N2 j1 + j2 at position j2 N1 + j1) and the spectrum row by row (X_(k1 + N1 k2) at bin
// k1 N2 + k2), so no step transposes; rows 0 and N1/2 hold their conjugate halves twice. Every
// pass is cut into blocks fixed by n alone and FFTW's plans are chosen from the sizes alone, so
// the result does not depend on which thread runs which block. Blocks of one pass may run on
// different threads at once, each thread with its own scratch.
class SplitRealFft {
public:
    explicit SplitRealFft(std::size_t n);
    ~SplitRealFft();
    SplitRealFft(const SplitRealFft&) = delete;
    SplitRealFft& operator=(const SplitRealFft&) = delete;

    std::size_t size() const { return m_n; }
    // Spectrum values: (N1/2 + 1) N2, each two doubles (re, im).
    std::size_t bins() const { return m_rowCount * m_columns; }
    // The series in the column order.
    std::span<double> real() { return {m_real.get(), m_n}; }
    // Copies a series in time order in, or out.
    void load(std::span<const double> series);
    void store(std::span<double> series) const;

    std::size_t columnBlocks() const { return m_columns / m_columnBlock; }
    std::size_t rowBlocks() const { return (m_rowCount + kRowBlock - 1) / kRowBlock; }
    // Room for one thread's row pass.
    FftwDoubles scratch() const;

    // The column transforms of one block of columns, from real().
    void forwardColumns(std::size_t block);
    // The rows of one block into the spectrum, handed to adjust(values, first bin) as
    // consecutive bins; when `back`, the adjusted rows are then transformed back to columns.
    void rows(std::size_t block, double* scratch,
              const std::function<void(std::span<double>, std::size_t)>& adjust, bool back);
    // The inverse column transforms of one block: n times the series into real().
    void inverseColumns(std::size_t block);

private:
    static constexpr std::size_t kRowBlock = 4;
    // Doubles of one block's rows.
    std::size_t rowScratch() const { return 2 * kRowBlock * m_columns; }

    std::size_t m_n;
    std::size_t m_columnLength;  // N1
    std::size_t m_columns;       // N2, the length of a row
    std::size_t m_rowCount;      // N1/2 + 1
    std::size_t m_columnBlock;
    FftwDoubles m_real;
    FftwDoubles m_columnSpectra;  // column j2's rows at j2 (N1/2 + 1), complex
    FftwDoubles m_twiddles;       // row k1's factors at k1 N2, complex
    void* m_columnsForward;
    void* m_columnsInverse;
    void* m_rowForward;
    void* m_rowInverse;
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
