#include "fft.h"

#include <fftw3.h>

#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace kov {

namespace {

// FFTW's planner may run on one thread at a time; its plans may then run on any.
std::mutex& plannerMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

RealFft::RealFft(std::size_t n)
    : m_n(n),
      m_real(fftw_alloc_real(n)),
      m_spectrum(fftw_alloc_real(2 * (n / 2 + 1))),
      m_forward(nullptr),
      m_inverse(nullptr) {
    const std::lock_guard lock(plannerMutex());
    auto* complex = reinterpret_cast<fftw_complex*>(m_spectrum);
    // FFTW_ESTIMATE plans from the length alone, so every run takes the same arithmetic.
    m_forward = fftw_plan_dft_r2c_1d(static_cast<int>(n), m_real, complex, FFTW_ESTIMATE);
    m_inverse = fftw_plan_dft_c2r_1d(static_cast<int>(n), complex, m_real, FFTW_ESTIMATE);
}

RealFft::~RealFft() {
    {
        const std::lock_guard lock(plannerMutex());
        fftw_destroy_plan(static_cast<fftw_plan>(m_forward));
        fftw_destroy_plan(static_cast<fftw_plan>(m_inverse));
    }
    fftw_free(m_real);
    fftw_free(m_spectrum);
}

void RealFft::forward() { fftw_execute(static_cast<fftw_plan>(m_forward)); }

void RealFft::inverse() { fftw_execute(static_cast<fftw_plan>(m_inverse)); }

namespace {

// Reorders the complex values into bit-reversed index order (1-based value positions i, j).
void bitReverse(double* d, long long n) {
    long long j = 1;
    for (long long i = 1; i < n; i += 2) {
        if (j > i) {
            std::swap(d[j], d[i]);
            std::swap(d[j + 1], d[i + 1]);
        }
        long long m = n >> 1;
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
    for (long long mmax = 2; n > mmax; mmax *= 2) {
        const long long istep = 2 * mmax;
        const double theta = 6.28318530717959 / static_cast<double>(isign * mmax);
        const double half = std::sin(0.5 * theta);
        const double wpr = -2.0 * half * half;
        const double wpi = std::sin(theta);
        double wr = 1.0;
        double wi = 0.0;
        for (long long m = 1; m < mmax; m += 2) {
            for (long long i = m; i <= n; i += istep) {
                const long long j = i + mmax;
                const double tempr = wr * d[j] - wi * d[j + 1];
                const double tempi = wr * d[j + 1] + wi * d[j];
                d[j] = d[i] - tempr;
                d[j + 1] = d[i + 1] - tempi;
                d[i] += tempr;
                d[i + 1] += tempi;
            }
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
    const double mean = sum / N;
    for (int k = 0; k < N; ++k) {
        buf[2 * k] -= mean;
    }
}

// Powers into the spectrum column and back into the buffer as real values. A one-row series
// would divide by N/2 = 0; it divides by 1 instead.
void storePowers(std::vector<double>& buf, double* fft, int N, int D, int c) {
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
        if (p > maximum) {
            maximum = p;
            kStar = k;
        }
    }
    if (kStar == 0) {
        return 0.0;
    }
    const double f = 6.283185 / (static_cast<double>(N) * t_sec / kStar);
    return std::isfinite(f) ? f : 0.0;
}

}  // namespace kov
