/*
 * Checks the decomposition svdcmp and the job svd, which turns a series into logarithms of
 * normalised singular values. svdcmp is tested first by multiplying its factors back together,
 * then on a matrix with known values and on empty shapes. The job is then compared with a
 * calculation written out here on top of svdcmp, and run on constant, zero, sine and noise series.
 * The last tests fix the limits on the delay vectors and the checks of the dialog.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "StatsFixtures.h"
#include "svd.h"

namespace kov {
namespace {

// Checks a = U diag(w) V^T, V^T V = I, U^T U = I and w >= 0 for an m x n matrix.
void ExpectDecomposes(int m, int n, const std::vector<double>& original) {
    // svdcmp replaces its input by U, so it gets a copy and the original stays available for the
    // comparison.
    std::vector<double> u = original;
    std::vector<double> w(n), v(static_cast<std::size_t>(n) * n);
    ASSERT_EQ(svdcmp(u, m, n, w, v), 0);
    // The tolerance follows the largest entry, so matrices of different magnitude are held to the
    // same relative error.
    double scale = 0.0;
    for (double x : original) {
        scale = std::max(scale, std::fabs(x));
    }
    for (int j = 0; j < n; ++j) {
        EXPECT_GE(w[j], 0.0);
    }
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            double s = 0.0;
            for (int k = 0; k < n; ++k) {
                // The result v is V itself, not its transpose, which is why row j is read here.
                s += u[i * n + k] * w[k] * v[j * n + k];
            }
            EXPECT_NEAR(s, original[i * n + j], 1e-12 * scale) << i << " " << j;
        }
    }
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            double vv = 0.0, uu = 0.0;
            for (int k = 0; k < n; ++k) {
                vv += v[k * n + a] * v[k * n + b];
            }
            for (int k = 0; k < m; ++k) {
                // U has m rows and n columns, so this sum runs over m. Columns that belong to zero
                // singular values must be orthonormal too.
                uu += u[k * n + a] * u[k * n + b];
            }
            EXPECT_NEAR(vv, a == b ? 1.0 : 0.0, 1e-12);
            EXPECT_NEAR(uu, a == b ? 1.0 : 0.0, 1e-12);
        }
    }
}

TEST(svdcmp, DecomposesSquareTallAndGradedMatrices) {
    ExpectDecomposes(5, 5, test::NoiseValues(25, 1));
    ExpectDecomposes(9, 4, test::NoiseValues(36, 2));
    std::vector<double> graded = test::NoiseValues(36, 3);
    for (int i = 0; i < 36; ++i) {
        // Scales the columns from 1 down to 1e-10, which spreads the singular values over many
        // orders of magnitude.
        graded[i] *= std::pow(10.0, -(i % 6) * 2);
    }
    ExpectDecomposes(6, 6, graded);
    // A matrix of rank 1 with exact zeros among its singular values.
    std::vector<double> rank1(16);
    for (int i = 0; i < 16; ++i) {
        // The outer product of (1, 2, 3, 4) with itself has one nonzero singular value, 30.
        rank1[i] = (i / 4 + 1) * (i % 4 + 1);
    }
    ExpectDecomposes(4, 4, rank1);
}

TEST(svdcmp, KnownValuesAndDegenerateShapes) {
    // [[3, 0], [4, 5]] has singular values sqrt(45) and sqrt(5).
    std::vector<double> a = {3, 0, 4, 5};
    std::vector<double> w(2), v(4);
    ASSERT_EQ(svdcmp(a, 2, 2, w, v), 0);
    // Sorting first keeps the test independent of the order in which svdcmp returns the values.
    std::sort(w.begin(), w.end());
    EXPECT_NEAR(w[0], std::sqrt(5.0), 1e-14);
    EXPECT_NEAR(w[1], std::sqrt(45.0), 1e-14);
    std::vector<double> none;
    // No rows or no columns is reported as 1. The same empty vector can serve for every argument,
    // as there is nothing to store.
    EXPECT_EQ(svdcmp(none, 0, 3, none, none), 1);
    EXPECT_EQ(svdcmp(none, 3, 0, none, none), 1);
}

SVDSTRUCT Params(int delay, int dim, int points) {
    SVDSTRUCT p;
    p.delay = delay;
    p.dim_E = dim;
    p.no_process = points;
    return p;
}

// Dereferences the matrix, so callers must first assert that the job succeeded.
std::vector<double> Values(const SvdResult& r) {
    return {r.SVDMatrix->values().begin(), r.SVDMatrix->values().end()};
}

TEST(svd, ConstantSeriesHasRankOne) {
    const std::vector<double> x(4096, 2.5);
    SvdResult r = svd(x, 4096, 1, Params(1, 20, 409), {}, {});
    ASSERT_TRUE(r.SVDMatrix) << r.refusal;
    EXPECT_TRUE(r.SVDMatrix->isReadOnly());
    const std::vector<double> s = Values(r);
    ASSERT_EQ(s.size(), 20u);
    // One value makes up practically the whole sum, and log10(1) is 0.
    EXPECT_NEAR(s[0], 0.0, 1e-7);
    for (std::size_t i = 1; i < s.size(); ++i) {
        EXPECT_TRUE(std::isfinite(s[i]));
        // Either far below the first value or an exact zero stored as 0.
        EXPECT_TRUE(s[i] == 0.0 || s[i] < -5.0) << i << " " << s[i];
    }
}

// Normalising by a zero sum would give NaN; the job has to store zeros instead.
TEST(svd, ZeroSeriesGivesZeros) {
    const std::vector<double> x(1024, 0.0);
    SvdResult r = svd(x, 1024, 1, Params(1, 10, 100), {}, {});
    ASSERT_TRUE(r.SVDMatrix);
    for (double v : Values(r)) {
        EXPECT_EQ(v, 0.0);
    }
}

TEST(svd, SineHasTwoDominantValuesAndOrderIsDescending) {
    constexpr int N = 8192;
    const std::vector<double> sine =
        test::MakeSeries(N, 2, [](int i, int c) { return c == 0 ? std::sin(0.05 * i) : 99.0; });
    SvdResult r = svd(sine, N, 2, Params(1, 12, N / 10), {}, {});
    ASSERT_TRUE(r.SVDMatrix);
    const std::vector<double> s = Values(r);
    // Delay vectors of a sine span a plane, since x(i+1) + x(i-1) is a fixed multiple of x(i). So
    // two values stand out, and the third must be at least 10^4 times smaller than the second.
    EXPECT_GT(s[1], -3.0);
    EXPECT_LT(s[2], s[1] - 4.0);

    const std::vector<double> noise = test::NoiseValues(N, 11);
    SvdResult n = svd(noise, N, 1, Params(3, 20, N / 10), {}, {});
    ASSERT_TRUE(n.SVDMatrix);
    const std::vector<double> t = Values(n);
    EXPECT_TRUE(std::is_sorted(t.begin(), t.end(), std::greater<>()));
    EXPECT_TRUE(std::is_sorted(s.begin(), s.end(), std::greater<>()));
}

// The job's result against the method written out with the full moment matrix.
TEST(svd, SymmetricMomentMatrixGivesTheSameNumbersAsTheFullSum) {
    constexpr int N = 4096, m = 15, tau = 4, K = 700;
    const std::vector<double> x = test::NoiseValues(N, 5);
    std::vector<double> A(m * m, 0.0), V(m * m, 0.0), w(m);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j) {
            for (int k = 0; k < K; ++k) {
                // Sums the products in order of k, because the final comparison is exact and
                // another order could change the last bits.
                A[i * m + j] += x[k + i * tau] * x[k + j * tau];
            }
        }
    }
    svdcmp(A, m, m, w, V);
    for (double& v : w) {
        // The singular values of the moment matrix are the squares of those of the matrix of delay
        // vectors, so the root is taken.
        v = std::sqrt(v);
    }
    // The sort comes before the sum because the order of addition affects its rounding.
    std::sort(w.begin(), w.end(), std::greater<>());
    double sum = 0.0;
    for (double v : w) {
        sum += v;
    }
    SvdResult r = svd(x, N, 1, Params(tau, m, K), {}, {});
    ASSERT_TRUE(r.SVDMatrix);
    for (int i = 0; i < m; ++i) {
        EXPECT_EQ((*r.SVDMatrix)[i], std::log10(w[i] / sum)) << i;
    }
}

TEST(svd, RefusesVectorsBeyondTheSeries) {
    const std::vector<double> x = test::NoiseValues(100, 9);
    struct Case {
        int delay, dim, points;
        bool accepted;
    };
    // The last index read is points - 1 + (dim - 1) * delay: 89 + 2 * 5 = 99 just fits 100 rows,
    // while a delay of 6 gives 101. The job accepts a delay of 0, which the dialog refuses.
    const Case cases[] = {{5, 3, 90, true},   {6, 3, 90, false}, {1, 1, 100, true},
                          {1, 1, 101, false}, {1, 0, 10, false}, {-1, 3, 10, false},
                          {0, 3, 100, true}};
    for (const Case& c : cases) {
        SvdResult r = svd(x, 100, 1, Params(c.delay, c.dim, c.points), {}, {});
        EXPECT_EQ(static_cast<bool>(r.SVDMatrix), c.accepted) << c.delay << " " << c.dim;
        EXPECT_EQ(r.refusal.empty(), c.accepted);
    }
}

TEST(SvdDlg, InitialTextsAndChecks) {
    // The proposed number of points is a tenth of the rows, rounded down: 4096 / 10 gives 409.
    EXPECT_EQ(SvdDlgInit(4096), (SvdFields{"1", "20", "409"}));
    struct Case {
        SvdFields fields;
        const char* text;
    };
    const Case cases[] = {{{"0", "20", "100"}, "Delay time Error :"},
                          {{"1", "0", "100"}, "Processing Error :"},
                          {{"1", "20", ""}, "Processing Error :"},
                          {{"2", "8", "300"}, nullptr}};
    for (const Case& c : cases) {
        SVDSTRUCT rec;
        const std::optional<DialogRefusal> refusal = SvdDlgAccept(c.fields, rec);
        if (c.text == nullptr) {
            EXPECT_FALSE(refusal);
            // The expected numbers are those of the one accepted row in the table.
            EXPECT_EQ(rec.delay, 2);
            EXPECT_EQ(rec.dim_E, 8);
            EXPECT_EQ(rec.no_process, 300);
        } else {
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->text, c.text);
            EXPECT_EQ(refusal->title, "Please check the actual values");
        }
    }
}

}  // namespace
}  // namespace kov
