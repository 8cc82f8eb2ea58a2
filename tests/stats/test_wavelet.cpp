/*
 * Checks a discrete wavelet transform at three levels: a single step and the full one-dimensional
 * transform, the spectrum of a row-major series of time by channel, and the job that stores that
 * spectrum and sets the mode. Expected spectra are built by hand from wt1 on extracted rows and
 * columns, so the spectrum tests rest on the round-trip test of wt1. Noise input comes from the
 * fixtures with a fixed second argument, and the transforms work in place on copies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HeadlessShell.h"
#include "StatsFixtures.h"
#include "wavelet.h"

namespace kov {
namespace {

// Walks count values from start in steps of stride, so one column of a row-major matrix is summed
// without copying it: start 1, stride 3, count 2 reads v[1] and v[4].
double SumOfSquares(const std::vector<double>& v, std::size_t start, std::size_t stride,
                    std::size_t count) {
    double s = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        s += v[start + k * stride] * v[start + k * stride];
    }
    return s;
}

// Entry (i, c) of a row-major matrix lies at i * cols + c, and m must hold at least rows * cols
// values.
std::vector<double> Column(std::span<const double> m, int rows, int cols, int c) {
    std::vector<double> col(rows);
    for (int i = 0; i < rows; ++i) {
        col[i] = m[i * cols + c];
    }
    return col;
}

TEST(wt1, RoundTripRestoresAndPreservesSumOfSquares) {
    for (int n : {4, 8, 64, 1024}) {
        const std::vector<double> x = test::NoiseValues(n, n);
        std::vector<double> y = x;
        wt1(y, n, 1);
        // The forward transform is orthogonal and so keeps the sum of squares; the tolerance grows
        // with n because rounding errors add up over the terms.
        EXPECT_NEAR(SumOfSquares(y, 0, 1, n), SumOfSquares(x, 0, 1, n), 1e-12 * n);
        wt1(y, n, -1);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(y[i], x[i], 1e-13) << n << " " << i;
        }
    }
}

TEST(wtstep, RefusesVectorsShorterThanFour) {
    std::vector<double> a = {1.0, 2.0, 3.0};
    // A refused vector returns 1 and must come back unchanged, as the next line checks.
    EXPECT_EQ(wtstep(a, 3, 1), 1);
    EXPECT_EQ(a, (std::vector<double>{1.0, 2.0, 3.0}));
    std::vector<double> b = {1.0, 2.0, 3.0, 4.0};
    EXPECT_EQ(wtstep(b, 4, 1), 0);
    // The low half of the output holds the smooth values. The second one starts two samples on and
    // wraps around the end, so it weighs 3, 4, 1, 2.
    EXPECT_NEAR(b[0], kWaveC0 * 1 + kWaveC1 * 2 + kWaveC2 * 3 + kWaveC3 * 4, 1e-15);
    EXPECT_NEAR(b[1], kWaveC0 * 3 + kWaveC1 * 4 + kWaveC2 * 1 + kWaveC3 * 2, 1e-15);
}

TEST(WaveletSpectrum, ConstantColumnsKeepOnlyTheTwoCoarsestValues) {
    constexpr int N = 256;
    const double constants[] = {1.0, -3.0, 0.5};
    const std::vector<double> s = test::MakeSeries(N, 3, [&](int, int c) { return constants[c]; });
    WaveletResult r = WaveletSpectrum(s, N, 3, {}, {});
    ASSERT_TRUE(r.WAVEMatrix);
    EXPECT_TRUE(r.WAVEMatrix->isReadOnly());
    // One step scales a constant by the square root of 2. Steps run on lengths 256, 128 and so on
    // down to 4, which makes seven, so the gain is sqrt(2)^7, about 11.31, and two values are
    // left.
    const double gain = std::pow(std::sqrt(2.0), std::log2(N) - 1);
    for (int c = 0; c < 3; ++c) {
        const std::vector<double> col = Column(r.WAVEMatrix->values(), N, 3, c);
        EXPECT_NEAR(col[0], constants[c] * gain, 1e-12);
        EXPECT_NEAR(col[1], constants[c] * gain, 1e-12);
        // From index 2 on lie the detail values, which vanish for a constant column.
        for (int i = 2; i < N; ++i) {
            EXPECT_NEAR(col[i], 0.0, 1e-13) << c << " " << i;
        }
    }
}

TEST(WaveletSpectrum, NarrowSeriesTransformsEachColumnAlongTime) {
    constexpr int N = 512;
    const std::vector<double> s = test::NoiseValues(N * 3, 4);
    WaveletResult r = WaveletSpectrum(s, N, 3, {}, {});
    ASSERT_TRUE(r.WAVEMatrix);
    for (int c = 0; c < 3; ++c) {
        std::vector<double> expected = Column(s, N, 3, c);
        wt1(expected, N, 1);
        // Compared exactly, not within a tolerance: the spectrum must do the same arithmetic as
        // wt1 on the lone column. Three columns are no power of two, so the rows stay untouched.
        EXPECT_EQ(Column(r.WAVEMatrix->values(), N, 3, c), expected);
        EXPECT_NEAR(SumOfSquares(expected, 0, 1, N), SumOfSquares(s, c, 3, N), 1e-10);
    }
}

// Rows are transformed only for power-of-two widths; other widths behave like narrow series.
TEST(WaveletSpectrum, RowsAreTransformedForPowerOfTwoWidths) {
    constexpr int N = 64;
    for (int D : {5, 6, 7, 8, 10, 16}) {
        const std::vector<double> s = test::NoiseValues(static_cast<std::size_t>(N) * D, D);
        std::vector<double> expected = s;
        // A power of two shares no bit with its predecessor: 8 & 7 is 0, while 10 & 9 is 8.
        const bool rows = (D & (D - 1)) == 0;
        if (rows) {
            for (int i = 0; i < N; ++i) {
                // Rows go first and lie contiguously, so wt1 can work on a subspan. The columns
                // below must read the transformed rows, and the exact comparison would notice a
                // different order of rounding.
                wt1(std::span(expected).subspan(i * D, D), D, 1);
            }
        }
        for (int c = 0; c < D; ++c) {
            std::vector<double> col = Column(expected, N, D, c);
            wt1(col, N, 1);
            for (int i = 0; i < N; ++i) {
                expected[i * D + c] = col[i];
            }
        }
        WaveletResult r = WaveletSpectrum(s, N, D, {}, {});
        ASSERT_TRUE(r.WAVEMatrix);
        EXPECT_EQ(std::vector<double>(r.WAVEMatrix->values().begin(), r.WAVEMatrix->values().end()),
                  expected)
            << D;
        EXPECT_NEAR(SumOfSquares(expected, 0, 1, expected.size()), SumOfSquares(s, 0, 1, s.size()),
                    1e-10);
        // The same numbers as the general transform over both dimensions.
        if (rows) {
            std::vector<double> general = s;
            // The dimension whose values lie next to each other comes first, here the D columns of
            // a row.
            const int nn[] = {D, N};
            EXPECT_EQ(WTransform(general, nn, 1), 0);
            EXPECT_EQ(general, expected);
            EXPECT_EQ(WTransform(general, nn, -1), 0);
            for (std::size_t k = 0; k < s.size(); ++k) {
                EXPECT_NEAR(general[k], s[k], 1e-13);
            }
        }
    }
}

TEST(WaveletSpectrum, RefusesLengthsThatAreNoPowerOfTwoAndStops) {
    const std::vector<double> s = test::NoiseValues(96, 1);
    // 96 is 3 * 32, so the length is refused: no matrix, but a reason.
    WaveletResult r = WaveletSpectrum(s, 96, 1, {}, {});
    EXPECT_FALSE(r.WAVEMatrix);
    EXPECT_FALSE(r.refusal.empty());
    std::stop_source stop;
    // Stopping before the call makes the outcome certain. A stopped run also has no matrix, and
    // only its empty refusal tells it from a refused one.
    stop.request_stop();
    WaveletResult stopped = WaveletSpectrum(s, 64, 1, {}, stop.get_token());
    EXPECT_FALSE(stopped.WAVEMatrix);
    EXPECT_TRUE(stopped.refusal.empty());
}

TEST(Wavelet, JobFillsTheStoreAndSetsTheMode) {
    PTSSTR pts;
    HEADER header;
    header.Size = 128;
    header.ndim = 2;
    // 128 times by 2 dimensions gives the 256 values.
    pts.TSMatrix = AllocateBlock(256);
    for (std::size_t i = 0; i < 256; ++i) {
        (*pts.TSMatrix)[i] = std::sin(0.1 * i);
    }
    _CALCMODE mode;
    mode.Status = 1;
    STATPARAMS stat;
    HeadlessShell shell;
    EXPECT_EQ(Wavelet(pts, header, mode, stat, shell), 0);
    EXPECT_EQ(mode.Status, 2);
    ASSERT_TRUE(pts.WAVEMatrix);
    EXPECT_EQ(pts.WAVEMatrix->size(), 256u);
    EXPECT_TRUE(shell.calls().empty());

    header.Size = 100;
    // Status and matrix are put back first, so that the checks below see what the refused run did
    // and not what the successful one left.
    mode.Status = 1;
    pts.WAVEMatrix.reset();
    EXPECT_EQ(Wavelet(pts, header, mode, stat, shell), 1);
    EXPECT_EQ(mode.Status, 1);
    EXPECT_FALSE(pts.WAVEMatrix);
    ASSERT_EQ(shell.callsOf("messageBox").size(), 1u);
    // The first run made no shell calls, so entry 0 belongs to the refused run.
    EXPECT_EQ(shell.calls()[0].caption, "KOV Warning:");
}

}  // namespace
}  // namespace kov
