/*
 * Checks the Fourier code against sums written out term by term and against signals whose result
 * is known in closed form. The transforms four1 and SplitRealFft are compared bin by bin with the
 * plain O(n²) sum and then run backwards to recover their input. For the autocorrelation, series
 * builds a row-major table, CalcAcf turns it into one block of lags and one of spectrum values, at
 * reads an element of either, and MainFrequency takes the spectrum's values. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "fft.h"

namespace kov {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Row i, column c lands at i * D + c, so with D = 3 the element (2, 1) is at index 7. N is widened
// before the product, so the multiplication is not done in int.
std::vector<double> series(int N, int D, auto value) {
    std::vector<double> ts(static_cast<std::size_t>(N) * D);
    for (int i = 0; i < N; ++i) {
        for (int c = 0; c < D; ++c) {
            ts[static_cast<std::size_t>(i) * D + c] = value(i, c);
        }
    }
    return ts;
}

// Uses the same row-major layout as series. The block is dereferenced unchecked, so b must not be
// null.
double at(const BlockPtr& b, int k, int D, int c) {
    return (*b)[static_cast<std::size_t>(k) * D + c];
}

TEST(Four1, MatchesTheDirectTransformInBothDirections) {
    const int nn = 64;
    std::vector<double> data(2 * nn);
    for (int k = 0; k < nn; ++k) {
        data[2 * k] = std::sin(0.3 * k) + 0.1 * k;
        data[2 * k + 1] = std::cos(1.7 * k);
    }
    for (int isign : {+1, -1}) {
        std::vector<double> out = data;
        four1(out, nn, isign);
        for (int j = 0; j < nn; ++j) {
            std::complex<double> sum;
            for (int k = 0; k < nn; ++k) {
                const std::complex<double> x(data[2 * k], data[2 * k + 1]);
                // The sign of isign is the sign of the exponent, so +1 means e^(+2πijk/nn) here,
                // whereas the forward SplitRealFft below is checked against the negative exponent.
                sum += x * std::polar(1.0, isign * kTwoPi * j * k / nn);
            }
            EXPECT_NEAR(out[2 * j], sum.real(), 1e-9) << isign << " " << j;
            EXPECT_NEAR(out[2 * j + 1], sum.imag(), 1e-9) << isign << " " << j;
        }
    }
}

TEST(Four1, ForwardThenInverseScalesByN) {
    const int nn = 256;
    std::vector<double> data(2 * nn);
    for (int k = 0; k < 2 * nn; ++k) {
        data[k] = std::sin(0.01 * k * k);
    }
    std::vector<double> out = data;
    four1(out, nn, +1);
    four1(out, nn, -1);
    for (int k = 0; k < 2 * nn; ++k) {
        // Neither direction divides, so the round trip returns each value times nn, here 256.
        EXPECT_NEAR(out[k] / nn, data[k], 1e-12);
    }
}

// The split transform's bins against the plain sum, every block of every pass run, and the way
// back to n times the series; small lengths give one or two columns, rows and blocks.
TEST(SplitRealFft, BinsAreTheDirectTransformAndTheWayBackScalesByN) {
    for (const std::size_t n : {4, 8, 64, 2048}) {
        SCOPED_TRACE(n);
        SplitRealFft fft(n);
        // (N1/2 + 1) N2 equals n/2 + N2, so taking n/2 from the bin count leaves N2. With N1 = 4
        // and N2 = 2, n is 8, there are 6 bins, and 6 - 4 = 2.
        const std::size_t columns = fft.bins() - n / 2;  // N2; bins hold (N1/2 + 1) N2
        const std::size_t length = n / columns;          // N1
        std::vector<double> x(n);
        for (std::size_t t = 0; t < n; ++t) {
            x[t] = std::sin(0.37 * t * t) + 0.01 * t;
        }
        fft.load(x);
        for (std::size_t b = 0; b < fft.columnBlocks(); ++b) {
            fft.forwardColumns(b);
        }
        const FftwDoubles scratch = fft.scratch();
        std::vector<double> bins(2 * fft.bins());
        for (std::size_t b = 0; b < fft.rowBlocks(); ++b) {
            fft.rows(
                b, scratch.get(),
                [&](std::span<double> c, std::size_t first) {
                    // The callback gets interleaved real and imaginary parts, while first counts
                    // complex bins, hence the factor 2. It only copies, so the inverse pass below
                    // starts from unscaled bins.
                    std::copy(c.begin(), c.end(), bins.begin() + 2 * first);
                },
                true);
        }
        for (std::size_t k1 = 0; k1 <= length / 2; ++k1) {
            for (std::size_t k2 = 0; k2 < columns; ++k2) {
                // Rows k1 above N1/2 are not stored, because real input makes them conjugates of
                // stored ones. With N1 = 4 and N2 = 2 the stored k are 0, 4, 1, 5, 2, 6; bins 3
                // and 7 mirror 5 and 1.
                const std::size_t k = k1 + length * k2;
                std::complex<double> sum;
                for (std::size_t t = 0; t < n; ++t) {
                    // Reducing t * k modulo n in integers keeps the angle below one turn, so the
                    // reference sum loses no accuracy to large arguments.
                    sum += x[t] * std::polar(1.0, -kTwoPi * static_cast<double>(t * k % n) /
                                                      static_cast<double>(n));
                }
                const std::size_t bin = k1 * columns + k2;
                EXPECT_NEAR(bins[2 * bin], sum.real(), 1e-9) << k;
                EXPECT_NEAR(bins[2 * bin + 1], sum.imag(), 1e-9) << k;
            }
        }
        for (std::size_t b = 0; b < fft.columnBlocks(); ++b) {
            fft.inverseColumns(b);
        }
        std::vector<double> back(n);
        fft.store(back);
        for (std::size_t t = 0; t < n; ++t) {
            EXPECT_NEAR(back[t] / static_cast<double>(n), x[t], 1e-12) << t;
        }
    }
}

TEST(CalcAcf, SineGivesCosineAndItsSpectralLine) {
    const int N = 1024;
    const int p = 32;
    // 1024 rows hold exactly 32 periods of 32, so the circular autocorrelation is a pure cosine
    // and the spectrum has its line at index 32.
    const auto ts = series(N, 1, [&](int i, int) { return std::sin(kTwoPi * i / p); });
    const AcfResult r = CalcAcf(ts, N, 1, {});
    ASSERT_TRUE(r.ACFMatrix && r.FFTMatrix);
    EXPECT_TRUE(r.ACFMatrix->isReadOnly());
    EXPECT_TRUE(r.FFTMatrix->isReadOnly());
    for (int k = 0; k < N; ++k) {
        EXPECT_NEAR(at(r.ACFMatrix, k, 1, 0), std::cos(kTwoPi * k / p), 1e-9) << k;
    }
    int best = 2;
    for (int k = 2; k < N / 2; ++k) {
        if (at(r.FFTMatrix, k, 1, 0) > at(r.FFTMatrix, best, 1, 0)) {
            best = k;
        }
    }
    EXPECT_EQ(best, N / p);
    // The series lasts 1024 * 0.5 = 512 and holds 32 periods of 16, giving 6.283185 / 16. The
    // short constant is deliberate in the comparison: kTwoPi would differ by more than
    // EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(MainFrequency(r.FFTMatrix->values(), N, 1, 0.5),
                     6.283185 / (N * 0.5 / (N / p)));
}

TEST(CalcAcf, ColumnsAreIndependentAndCircular) {
    const int N = 256;
    const int D = 3;
    const auto ts = series(N, D, [](int i, int c) {
        return c == 0 ? std::sin(0.2 * i) : c == 1 ? std::cos(0.05 * i * i) : i % 7;
    });
    const AcfResult all = CalcAcf(ts, N, D, {});
    for (int c = 0; c < D; ++c) {
        const auto single = series(N, 1, [&](int i, int) { return ts[i * D + c]; });
        const AcfResult one = CalcAcf(single, N, 1, {});
        for (int k = 0; k < N; ++k) {
            // Exact equality: the neighbouring columns must not change even the last bit of a
            // column's result.
            EXPECT_EQ(at(all.ACFMatrix, k, D, c), at(one.ACFMatrix, k, 1, 0));
            EXPECT_EQ(at(all.FFTMatrix, k, D, c), at(one.FFTMatrix, k, 1, 0));
        }
        EXPECT_EQ(at(all.FFTMatrix, 0, D, c), 0.0);
        EXPECT_EQ(at(all.FFTMatrix, 1, D, c), 0.0);
        EXPECT_DOUBLE_EQ(at(all.ACFMatrix, 0, D, c), 1.0);
        for (int k = 1; k < N; ++k) {
            // Lags wrap round the end, so lag k and lag N - k sum the same products.
            EXPECT_NEAR(at(all.ACFMatrix, k, D, c), at(all.ACFMatrix, N - k, D, c), 1e-12);
        }
    }
    // The normalisation against the direct circular sum of the centred column.
    double mean = 0.0;
    for (int i = 0; i < N; ++i) {
        mean += ts[i * D + 1];
    }
    mean /= N;
    auto lagSum = [&](int k) {
        double s = 0.0;
        for (int j = 0; j < N; ++j) {
            s += (ts[j * D + 1] - mean) * (ts[((j + k) % N) * D + 1] - mean);
        }
        return s;
    };
    for (int k : {1, 5, 100}) {
        EXPECT_NEAR(at(all.ACFMatrix, k, D, 1), lagSum(k) / lagSum(0), 1e-10);
    }
}

TEST(CalcAcf, ConstantColumnHasADefinedAutocorrelation) {
    const int N = 64;
    const auto ts = series(N, 2, [](int i, int c) { return c == 0 ? 4.25 : std::sin(0.7 * i); });
    const AcfResult r = CalcAcf(ts, N, 2, {});
    EXPECT_EQ(at(r.ACFMatrix, 0, 2, 0), 1.0);
    for (int k = 0; k < N; ++k) {
        // A constant column is all zeros once centred, so dividing by its lag 0 sum would be 0/0.
        // The expected result is 1 at lag 0 and 0 elsewhere, and the sine beside it must stay
        // finite.
        EXPECT_EQ(at(r.FFTMatrix, k, 2, 0), 0.0);
        if (k > 0) {
            EXPECT_EQ(at(r.ACFMatrix, k, 2, 0), 0.0);
        }
        EXPECT_TRUE(std::isfinite(at(r.ACFMatrix, k, 2, 1)));
    }
    EXPECT_EQ(MainFrequency(r.FFTMatrix->values(), N, 2, 1.0), 0.0);
}

TEST(CalcAcf, OneRowAndStopAndBadShapes) {
    const std::vector<double> one{3.0};
    const AcfResult r = CalcAcf(one, 1, 1, {});
    ASSERT_TRUE(r.ACFMatrix);
    EXPECT_EQ((*r.ACFMatrix)[0], 1.0);
    EXPECT_EQ((*r.FFTMatrix)[0], 0.0);

    std::stop_source stop;
    stop.request_stop();
    const auto ts = series(64, 1, [](int i, int) { return i; });
    EXPECT_FALSE(CalcAcf(ts, 64, 1, stop.get_token()).ACFMatrix);
    EXPECT_FALSE(CalcAcf(ts, 128, 1, {}).ACFMatrix);
    // A length that is no power of two would run the transform past its buffer.
    for (const int n : {3, 48, 63}) {
        // Each of these lengths is below the 64 values supplied, so the refusal is not for want of
        // data.
        EXPECT_FALSE(CalcAcf(ts, n, 1, {}).ACFMatrix) << n;
    }
    EXPECT_FALSE(CalcAcf(ts, 0, 1, {}).ACFMatrix);
}

TEST(MainFrequency, FirstOfEqualMaximaAndZeroSampling) {
    std::vector<double> fft(16, 0.0);
    fft[3] = 5.0;
    fft[5] = 5.0;
    // Index 3 wins the tie with index 5, giving a period of 16/3 samples.
    EXPECT_DOUBLE_EQ(MainFrequency(fft, 16, 1, 1.0), 6.283185 / (16.0 / 3));
    EXPECT_EQ(MainFrequency(fft, 16, 1, 0.0), 0.0);
    fft[9] = 50.0;  // beyond N/2 - 1: not scanned
    EXPECT_DOUBLE_EQ(MainFrequency(fft, 16, 1, 1.0), 6.283185 / (16.0 / 3));
}

}  // namespace
}  // namespace kov
