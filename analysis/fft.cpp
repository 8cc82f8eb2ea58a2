/*
 * Fourier transforms of power-of-two length, with a power spectrum and autocorrelation computed
 * beside them. RealFft transforms a whole series in one call through FFTW; SplitRealFft cuts the
 * same work into blocks of columns and rows, and each pass must finish before the next begins:
 * load, all forwardColumns, all rows, all inverseColumns, store. Neither class scales, so a round
 * trip gives n times the series. One mutex guards the making and destroying of both classes'
 * plans. CalcAcf uses neither class but sends each column through four1 twice; MainFrequency reads
 * a spectrum in the layout CalcAcf returns.
 */
#include "fft.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <mutex>
#include <new>
#include <numbers>
#include <utility>
#include <vector>

namespace kov {

namespace {

// FFTW's planner may run on one thread at a time; its plans may then run on any.
std::mutex& plannerMutex() {
    static std::mutex m;
    return m;
}

// Destroys FFTW plans, which takes the planner.
void destroyPlans(std::initializer_list<void*> plans) {
    const std::lock_guard lock(plannerMutex());
    for (void* plan : plans) {
        fftw_destroy_plan(static_cast<fftw_plan>(plan));
    }
}

fftw_complex* asComplex(double* p) { return reinterpret_cast<fftw_complex*>(p); }

}  // namespace

void FftwFree::operator()(double* p) const { fftw_free(p); }

// The doubles are uninitialised. Throwing on failure means no constructor here goes on with a null
// buffer, and buffers already held by earlier members free themselves as the exception passes.
FftwDoubles AllocateFftw(std::size_t count) {
    FftwDoubles p(fftw_alloc_real(count));
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

// Both plans are bound to the addresses of the two buffers, which is why forward() and inverse()
// take no arguments. n must fit an int, FFTW's length type. For n = 8 the spectrum has 5 complex
// values, so 10 doubles.
RealFft::RealFft(std::size_t n)
    : m_n(n),
      m_real(AllocateFftw(n)),
      m_spectrum(AllocateFftw(2 * (n / 2 + 1))),
      m_forward(nullptr),
      m_inverse(nullptr) {
    const std::lock_guard lock(plannerMutex());
    fftw_complex* complex = asComplex(m_spectrum.get());
    // FFTW_ESTIMATE plans from the length alone, so every run takes the same arithmetic.
    m_forward = fftw_plan_dft_r2c_1d(static_cast<int>(n), m_real.get(), complex, FFTW_ESTIMATE);
    m_inverse = fftw_plan_dft_c2r_1d(static_cast<int>(n), complex, m_real.get(), FFTW_ESTIMATE);
}

RealFft::~RealFft() { destroyPlans({m_forward, m_inverse}); }

void RealFft::forward() { fftw_execute(static_cast<fftw_plan>(m_forward)); }

void RealFft::inverse() { fftw_execute(static_cast<fftw_plan>(m_inverse)); }

namespace {

// Real, imaginary part of the product of a and b (b conjugated when `conjugate`).
template <bool conjugate>
void multiply(const double* a, const double* b, double* out) {
    const double bi = conjugate ? -b[1] : b[1];
    const double re = a[0] * b[0] - a[1] * bi;
    const double im = a[0] * bi + a[1] * b[0];
    // Both parts are computed before either is stored, so out may be the same value as a or b.
    out[0] = re;
    out[1] = im;
}

}  // namespace

// N1 equals N2 when n is an even power of two and is twice N2 otherwise: n = 1024 has bit width
// 11, giving 32 x 32, while n = 32 has bit width 6, giving 8 x 4. N2 is a power of two, so blocks
// of min(N2, 8) columns divide it exactly. The row count and all later buffer sizes are derived
// from these members, so their order of initialisation matters.
SplitRealFft::SplitRealFft(std::size_t n)
    : m_n(n),
      m_columnLength(std::size_t{1} << (std::bit_width(n) / 2)),
      m_columns(n / m_columnLength),
      m_rowCount(m_columnLength / 2 + 1),
      m_columnBlock(std::min<std::size_t>(m_columns, 8)),
      m_real(AllocateFftw(n)),
      m_columnSpectra(AllocateFftw(2 * m_rowCount * m_columns)),
      m_twiddles(AllocateFftw(2 * m_rowCount * m_columns)) {
    for (std::size_t k1 = 0; k1 < m_rowCount; ++k1) {
        for (std::size_t j2 = 0; j2 < m_columns; ++j2) {
            // k1 j2 stays below n / 2, so the angle lies in (-pi, 0].
            const double angle =
                -2.0 * std::numbers::pi * static_cast<double>(k1 * j2) / static_cast<double>(n);
            double* t = m_twiddles.get() + 2 * (k1 * m_columns + j2);
            t[0] = std::cos(angle);
            t[1] = std::sin(angle);
        }
    }
    // Serves only as a pair of arrays to plan the row transforms on, and is freed when the
    // constructor ends. The plans later run on each thread's own scratch, which must have the same
    // alignment; taking it from scratch() too ensures that.
    const FftwDoubles row = scratch();
    const int length = static_cast<int>(m_columnLength);
    const int rows = static_cast<int>(m_rowCount);
    const int block = static_cast<int>(m_columnBlock);
    const std::lock_guard lock(plannerMutex());
    // FFTW_ESTIMATE plans from the sizes alone, so every run takes the same arithmetic.
    m_columnsForward =
        fftw_plan_many_dft_r2c(1, &length, block, m_real.get(), nullptr, 1, length,
                               asComplex(m_columnSpectra.get()), nullptr, 1, rows, FFTW_ESTIMATE);
    m_columnsInverse =
        fftw_plan_many_dft_c2r(1, &length, block, asComplex(m_columnSpectra.get()), nullptr, 1,
                               rows, m_real.get(), nullptr, 1, length, FFTW_ESTIMATE);
    const int rowLength = static_cast<int>(m_columns);
    // Out of place: FFTW's plans for these lengths run faster than in place.
    double* spectrum = row.get() + rowScratch();
    m_rowForward = fftw_plan_dft_1d(rowLength, asComplex(row.get()), asComplex(spectrum),
                                    FFTW_FORWARD, FFTW_ESTIMATE);
    m_rowInverse = fftw_plan_dft_1d(rowLength, asComplex(spectrum), asComplex(row.get()),
                                    FFTW_BACKWARD, FFTW_ESTIMATE);
}

SplitRealFft::~SplitRealFft() {
    destroyPlans({m_columnsForward, m_columnsInverse, m_rowForward, m_rowInverse});
}

void SplitRealFft::load(std::span<const double> series) {
    for (std::size_t j1 = 0; j1 < m_columnLength; ++j1) {
        for (std::size_t j2 = 0; j2 < m_columns; ++j2) {
            // With n = 32 (N1 = 8, N2 = 4), sample 5 has j1 = 1 and j2 = 1 and goes to position 9.
            // Each column is then contiguous, as the column plans expect.
            m_real[j2 * m_columnLength + j1] = series[j1 * m_columns + j2];
        }
    }
}

void SplitRealFft::store(std::span<double> series) const {
    for (std::size_t j1 = 0; j1 < m_columnLength; ++j1) {
        for (std::size_t j2 = 0; j2 < m_columns; ++j2) {
            // Copies without scaling: after a full round trip the values are still n times the
            // series.
            series[j1 * m_columns + j2] = m_real[j2 * m_columnLength + j1];
        }
    }
}

// Two halves of rowScratch() doubles each, since the row transforms run out of place: rows in the
// first, their spectra in the second.
FftwDoubles SplitRealFft::scratch() const { return AllocateFftw(2 * rowScratch()); }

void SplitRealFft::forwardColumns(std::size_t block) {
    const std::size_t first = block * m_columnBlock;
    // The plan was made for block 0 and is run here on shifted arrays. With more than one block
    // the shifts are multiples of 8 columns, hence of 64 bytes, which keeps the alignment it was
    // planned for.
    fftw_execute_dft_r2c(static_cast<fftw_plan>(m_columnsForward),
                         m_real.get() + first * m_columnLength,
                         asComplex(m_columnSpectra.get() + 2 * first * m_rowCount));
}

void SplitRealFft::inverseColumns(std::size_t block) {
    // The complex-to-real transform overwrites its input, so this block's column spectra are spent
    // afterwards. To transform back again, fill them anew.
    const std::size_t first = block * m_columnBlock;
    fftw_execute_dft_c2r(static_cast<fftw_plan>(m_columnsInverse),
                         asComplex(m_columnSpectra.get() + 2 * first * m_rowCount),
                         m_real.get() + first * m_columnLength);
}

void SplitRealFft::rows(std::size_t block, double* scratch,
                        const std::function<void(std::span<double>, std::size_t)>& adjust,
                        bool back) {
    const std::size_t first = block * kRowBlock;
    // N1/2 + 1 is odd once N1 is at least 4, so the last block is short: 17 rows make four blocks
    // of 4 and one of 1.
    const std::size_t count = std::min(kRowBlock, m_rowCount - first);
    // Shifted to the block's first row, so that one offset `at` serves both the twiddles and the
    // scratch.
    const double* twiddles = m_twiddles.get() + 2 * first * m_columns;
    double* columns = m_columnSpectra.get();
    for (std::size_t j2 = 0; j2 < m_columns; ++j2) {
        // Every row takes one value from each column, so all column blocks must be transformed
        // before any row block starts. Different row blocks touch different rows of the columns
        // and can run together.
        const double* from = columns + 2 * (j2 * m_rowCount + first);
        for (std::size_t q = 0; q < count; ++q) {
            const std::size_t at = 2 * (q * m_columns + j2);
            multiply<false>(from + 2 * q, twiddles + at, scratch + at);
        }
    }
    // The rows in the scratch's first half, their spectra in its second.
    double* spectra = scratch + rowScratch();
    for (std::size_t q = 0; q < count; ++q) {
        const std::size_t at = 2 * q * m_columns;
        fftw_execute_dft(static_cast<fftw_plan>(m_rowForward), asComplex(scratch + at),
                         asComplex(spectra + at));
    }
    adjust({spectra, 2 * count * m_columns}, first * m_columns);
    // Without `back` the column spectra are left as they were, so the same rows can be run again.
    if (!back) {
        return;
    }
    for (std::size_t q = 0; q < count; ++q) {
        const std::size_t at = 2 * q * m_columns;
        fftw_execute_dft(static_cast<fftw_plan>(m_rowInverse), asComplex(spectra + at),
                         asComplex(scratch + at));
    }
    for (std::size_t j2 = 0; j2 < m_columns; ++j2) {
        double* to = columns + 2 * (j2 * m_rowCount + first);
        for (std::size_t q = 0; q < count; ++q) {
            const std::size_t at = 2 * (q * m_columns + j2);
            // The conjugate twiddle undoes the forward one, as their product is 1. The inverse row
            // transform has brought in a factor N2, and the inverse column transform adds N1,
            // which makes n.
            multiply<true>(scratch + at, twiddles + at, to + 2 * q);
        }
    }
}

namespace {

// Reorders the complex values into bit-reversed index order (1-based value positions i, j).
void bitReverse(double* d, long long n) {
    long long j = 1;
    for (long long i = 1; i < n; i += 2) {
        // Swapping only when j is ahead of i exchanges each pair once; a second swap would undo
        // it. With four values (n = 8) only values 1 and 2, counted from 0, trade places.
        if (j > i) {
            std::swap(d[j], d[i]);
            std::swap(d[j + 1], d[i + 1]);
        }
        long long m = n >> 1;
        // Adds one to j with the carry running from the highest bit down, which steps through the
        // reversed indices in order.
        while (m >= 2 && j > m) {
            j -= m;
            m >>= 1;
        }
        j += m;
    }
}

}  // namespace

void four1(std::span<double> data, int nn, int isign) {
    // The recurrences below index 1 ... 2nn as the routine always has.
    double* d = data.data() - 1;
    const long long n = 2LL * nn;
    bitReverse(d, n);
    // Each pass joins pairs of transforms of mmax / 2 values into transforms of mmax values. A
    // single value (n = 2) skips the loop and stays unchanged.
    for (long long mmax = 2; n > mmax; mmax *= 2) {
        const long long istep = 2 * mmax;
        const double theta = 6.28318530717959 / static_cast<double>(isign * mmax);
        const double half = std::sin(0.5 * theta);
        // This is cos(theta) - 1, written through the half angle because subtracting nearly equal
        // numbers would lose digits at small theta.
        const double wpr = -2.0 * half * half;
        const double wpi = std::sin(theta);
        double wr = 1.0;
        double wi = 0.0;
        for (long long m = 1; m < mmax; m += 2) {
            for (long long i = m; i <= n; i += istep) {
                const long long j = i + mmax;
                const double tempr = wr * d[j] - wi * d[j + 1];
                const double tempi = wr * d[j + 1] + wi * d[j];
                // d[j] must be written before d[i] is updated, since it needs the old d[i].
                d[j] = d[i] - tempr;
                d[j + 1] = d[i + 1] - tempi;
                d[i] += tempr;
                d[i + 1] += tempi;
            }
            // The update of wi needs wr from before this step. For mmax = 4 and isign = +1, wpr =
            // -1 and wpi = 1 turn the factor from 1 into i.
            const double wold = wr;
            wr = wr * wpr - wi * wpi + wr;
            wi = wi * wpr + wold * wpi + wi;
        }
    }
}

namespace {

void loadColumn(std::vector<double>& buf, std::span<const double> ts, int N, int D, int c) {
    double sum = 0.0;
    for (int k = 0; k < N; ++k) {
        buf[2 * k] = ts[static_cast<std::size_t>(k) * D + c];
        buf[2 * k + 1] = 0.0;
        sum += buf[2 * k];
    }
    // Removing the mean makes the autocorrelation one of deviations from it; otherwise a large
    // offset would hold every lag near 1.
    const double mean = sum / N;
    for (int k = 0; k < N; ++k) {
        buf[2 * k] -= mean;
    }
}

// Powers into the spectrum column and back into the buffer as real values. A one-row series
// would divide by N/2 = 0; it divides by 1 instead.
void storePowers(std::vector<double>& buf, double* fft, int N, int D, int c) {
    // The divisor scales the stored powers only, as it cancels when the lags are divided by lag 0.
    // A column 1, 0, -1, 0 gives powers 0, 2, 0, 2, whose transform 4, 0, -4, 0 becomes the
    // autocorrelation 1, 0, -1, 0.
    const int halfN = N / 2 > 0 ? N / 2 : 1;
    for (int k = 0; k < N; ++k) {
        const double re = buf[2 * k];
        const double im = buf[2 * k + 1];
        const double p = (re * re + im * im) / halfN;
        fft[static_cast<std::size_t>(k) * D + c] = p;
        buf[2 * k] = p;
        buf[2 * k + 1] = 0.0;
    }
}

void storeAutocorrelation(const std::vector<double>& buf, double* acf, int N, int D, int c) {
    const double lag0 = buf[0];
    for (int k = 0; k < N; ++k) {
        const double value = lag0 != 0.0 ? buf[2 * k] / lag0 : (k == 0 ? 1.0 : 0.0);
        acf[static_cast<std::size_t>(k) * D + c] = value;
    }
}

}  // namespace

AcfResult CalcAcf(std::span<const double> ts, int N, int D, std::stop_token stop,
                  const ProgressFn& progress) {
    const std::size_t count = static_cast<std::size_t>(N) * static_cast<std::size_t>(D);
    // The checks on N and D come before `count` is used, as a negative value would have wrapped to
    // a huge one.
    if (!IsPowerOfTwo(N) || D <= 0 || ts.size() < count) {
        return {};
    }
    BlockPtr acf = AllocateBlock(count);
    BlockPtr fft = AllocateBlock(count);
    if (!acf || !fft) {
        return {};
    }
    std::vector<double> buf(2 * static_cast<std::size_t>(N));
    for (int c = 0; c < D; ++c) {
        loadColumn(buf, ts, N, D, c);
        four1(buf, N, +1);
        // A stop is noticed only between transforms, and it discards the columns already finished.
        if (stop.stop_requested()) {
            return {};
        }
        storePowers(buf, fft->data(), N, D, c);
        four1(buf, N, -1);
        if (stop.stop_requested()) {
            return {};
        }
        storeAutocorrelation(buf, acf->data(), N, D, c);
        if (progress) {
            progress((c + 1) * 100 / D);
        }
    }
    acf->makeReadOnly();
    // Cleared only now, before the block turns read-only; the autocorrelation was computed from
    // the full powers in `buf`. The bound k < N covers a one-row series.
    for (int k = 0; k < 2 && k < N; ++k) {
        for (int c = 0; c < D; ++c) {
            (*fft)[static_cast<std::size_t>(k) * D + c] = 0.0;
        }
    }
    fft->makeReadOnly();
    return {std::move(acf), std::move(fft)};
}

double MainFrequency(std::span<const double> fft, int N, int D, double t_sec) {
    double maximum = -1e99;
    int kStar = 0;
    for (int k = 0; k < N / 2; ++k) {
        const double p = fft[static_cast<std::size_t>(k) * D];
        // The strict comparison keeps the earliest of equal powers. In a spectrum from CalcAcf
        // rows 0 and 1 are both 0, so index 1 is never chosen and a constant column yields 0.
        if (p > maximum) {
            maximum = p;
            kStar = k;
        }
    }
    if (kStar == 0) {
        return 0.0;
    }
    // An angular frequency, 2 pi over the period N t_sec / k*. With N = 1024, t_sec = 0.01 and k*
    // = 8 the period is 1.28 and the result about 4.909.
    const double f = 6.283185 / (static_cast<double>(N) * t_sec / kStar);
    return std::isfinite(f) ? f : 0.0;
}

}  // namespace kov
