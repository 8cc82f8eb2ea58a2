/*
 * Checks the matrix class in double and float, and the integer matrix briefly. The fixture builds
 * a matrix from nested double rows, and the same rows later serve as the reference, since Inverse
 * overwrites its matrix. Inverse and hshold return 0 on success and 1 for a singular or
 * rank-deficient block, and take the block size as an argument, so a matrix may be larger than the
 * part worked on. The Householder tests size q, r and a1 before the call and pass the factors to
 * ExpectQr.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dMatrix.h"

namespace kov {
namespace {

template <class T>
class MatrixToolkit : public ::testing::Test {
protected:
    // There must be at least one row, and the others must be as long as the first, since its
    // length sets the column count. Values are narrowed to T.
    static BasicMatrix<T> make(const std::vector<std::vector<double>>& rows) {
        BasicMatrix<T> a;
        a.dResize(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
        for (int i = 0; i < a.row; ++i) {
            for (int j = 0; j < a.col; ++j) {
                a.m[i][j] = static_cast<T>(rows[i][j]);
            }
        }
        return a;
    }
    static double tolerance() { return sizeof(T) == sizeof(float) ? 1e-5 : 1e-12; }
};

using Precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(MatrixToolkit, Precisions);

TYPED_TEST(MatrixToolkit, ResizeLinksContiguousRowsOfZeros) {
    BasicMatrix<TypeParam> a = this->make({{1, 2, 3}, {4, 5, 6}});
    a.dResize(3, 4);
    EXPECT_EQ(a.row, 3);
    EXPECT_EQ(a.col, 4);
    for (int i = 0; i < 3; ++i) {
        // The row pointers step through one block: with 4 columns, m[2] is m[0] + 8. None of the
        // old 2 x 3 contents may survive the resize.
        EXPECT_EQ(a.m[i], a.m[0] + 4 * i);
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(a.m[i][j], TypeParam(0));
        }
    }
    a.dclear();
    EXPECT_EQ(a.row, 0);
    EXPECT_EQ(a.col, 0);
    EXPECT_TRUE(a.m.empty());
}

TYPED_TEST(MatrixToolkit, DiagonalSetsOnlyTheDiagonal) {
    BasicMatrix<TypeParam> a = this->make({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    a.Diagonal(TypeParam(-2));
    const BasicMatrix<TypeParam> expected = this->make({{-2, 2, 3}, {4, -2, 6}, {7, 8, -2}});
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(a.m[i][j], expected.m[i][j]);
        }
    }
}

TYPED_TEST(MatrixToolkit, AssignmentCopiesOverOwnRangeAndSwapExchanges) {
    const BasicMatrix<TypeParam> big = this->make({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    BasicMatrix<TypeParam> small;
    small.dResize(2, 2);
    // Assignment keeps the size of the target and copies what fits, here the upper left block 1,
    // 2, 4, 5; it does not grow small to 3 x 3.
    small = big;
    EXPECT_EQ(small.row, 2);
    EXPECT_EQ(small.m[0][0], TypeParam(1));
    EXPECT_EQ(small.m[0][1], TypeParam(2));
    EXPECT_EQ(small.m[1][0], TypeParam(4));
    EXPECT_EQ(small.m[1][1], TypeParam(5));
    small.SwapElements(0, 1, 1, 0);
    EXPECT_EQ(small.m[0][1], TypeParam(4));
    EXPECT_EQ(small.m[1][0], TypeParam(2));
    small.Reset();
    EXPECT_EQ(small.m[1][1], TypeParam(0));
}

TYPED_TEST(MatrixToolkit, InverseOfIdentityAndPermutation) {
    // Both matrices are their own inverse and consist of 0 and 1, so exact equality can be asked
    // even in float. The permutation has zeros on its diagonal and needs an exchange of rows or
    // columns before anything can be divided.
    for (const auto& rows : {std::vector<std::vector<double>>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                             std::vector<std::vector<double>>{{0, 1}, {1, 0}}}) {
        BasicMatrix<TypeParam> a = this->make(rows);
        EXPECT_EQ(a.Inverse(a.row), 0);
        EXPECT_EQ(a.ising, 0);
        for (int i = 0; i < a.row; ++i) {
            for (int j = 0; j < a.col; ++j) {
                EXPECT_EQ(a.m[i][j], static_cast<TypeParam>(rows[i][j]));
            }
        }
    }
}

TYPED_TEST(MatrixToolkit, InverseOfGeneralBlockLeavesTheRest) {
    const std::vector<std::vector<double>> rows = {
        {2, -1, 0, 9}, {-1, 2, -1, 9}, {0.5, -1, 3, 9}, {9, 9, 9, 9}};
    BasicMatrix<TypeParam> a = this->make(rows);
    // Only the leading 3 x 3 block is inverted, in place, so the product below takes the original
    // from rows. The border of 9s shows whether anything was written outside the block.
    ASSERT_EQ(a.Inverse(3), 0);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) {
                sum += rows[i][k] * static_cast<double>(a.m[k][j]);
            }
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, this->tolerance());
        }
        EXPECT_EQ(a.m[i][3], TypeParam(9));
        EXPECT_EQ(a.m[3][i], TypeParam(9));
    }
}

TYPED_TEST(MatrixToolkit, InverseReportsSingularBlocks) {
    // The cases are a zero row, a row that is twice the other, and NaN, for which ordered
    // comparisons are false, so that a pivot test of the form "is it too small" would let it
    // through.
    for (const auto& rows : {std::vector<std::vector<double>>{{1, 2}, {0, 0}},
                             std::vector<std::vector<double>>{{1, 2}, {2, 4}},
                             std::vector<std::vector<double>>{{NAN, NAN}, {NAN, NAN}}}) {
        BasicMatrix<TypeParam> a = this->make(rows);
        EXPECT_EQ(a.Inverse(2), 1);
        EXPECT_EQ(a.ising, 1);
    }
}

// Checks Q R = A, Q orthonormal, R upper triangular with a positive diagonal, A restored.
template <class T>
void ExpectQr(const BasicMatrix<T>& a, const BasicMatrix<T>& q, const BasicMatrix<T>& r,
              const std::vector<std::vector<double>>& rows, int n, double tol) {
    for (int i = 0; i < n; ++i) {
        // A positive diagonal makes the factorisation of a nonsingular matrix unique; without it a
        // column of Q and the matching row of R could flip signs together.
        EXPECT_GT(r.m[i][i], T(0));
        for (int j = 0; j < n; ++j) {
            EXPECT_EQ(a.m[i][j], static_cast<T>(rows[i][j]));
            if (i > j) {
                EXPECT_EQ(std::abs(r.m[i][j]), T(0));
            }
            double qr = 0.0;
            double qtq = 0.0;
            for (int k = 0; k < n; ++k) {
                qr += static_cast<double>(q.m[i][k]) * static_cast<double>(r.m[k][j]);
                qtq += static_cast<double>(q.m[k][i]) * static_cast<double>(q.m[k][j]);
            }
            EXPECT_NEAR(qr, rows[i][j], tol * 10);
            EXPECT_NEAR(qtq, i == j ? 1.0 : 0.0, tol * 10);
        }
    }
}

TYPED_TEST(MatrixToolkit, HouseholderOfOrthogonalMatrixGivesIdentityR) {
    const double c = std::cos(0.7);
    const double s = std::sin(0.7);
    // An orthogonal matrix factors into itself and the identity. The -1 tests the sign rule: it
    // has to end up in Q and leave +1 in R.
    const std::vector<std::vector<double>> rows = {{c, -s, 0}, {s, c, 0}, {0, 0, -1}};
    BasicMatrix<TypeParam> a = this->make(rows);
    BasicMatrix<TypeParam> q, r, a1;
    q.dResize(3, 3);
    r.dResize(3, 3);
    a1.dResize(3, 3);
    ASSERT_EQ(a.hshold(q, r, a1, 3), 0);
    ExpectQr(a, q, r, rows, 3, this->tolerance());
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(static_cast<double>(r.m[i][j]), i == j ? 1.0 : 0.0, this->tolerance());
            EXPECT_NEAR(static_cast<double>(q.m[i][j]), rows[i][j], this->tolerance());
        }
    }
}

TYPED_TEST(MatrixToolkit, HouseholderOfGeneralMatrices) {
    const std::vector<std::vector<double>> rows = {
        {-3, 1, 2, 0.5}, {1, 4, -1, 2}, {2, 0.25, 5, -1}, {0, 1, 1, -6}};
    // The leading n x n block is factored. For n = 1 that is -3, which gives Q = -1 and R = 3.
    for (int n : {1, 2, 4}) {
        BasicMatrix<TypeParam> a = this->make(rows);
        BasicMatrix<TypeParam> q, r, a1;
        q.dResize(4, 4);
        r.dResize(4, 4);
        a1.dResize(4, 4);
        ASSERT_EQ(a.hshold(q, r, a1, n), 0) << n;
        ExpectQr(a, q, r, rows, n, this->tolerance());
    }
}

TYPED_TEST(MatrixToolkit, HouseholderHandlesMoreThanTwentyColumns) {
    const int n = 25;
    std::vector<std::vector<double>> rows(n, std::vector<double>(n));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // The diagonal is at least 29, while the other 24 entries of a row add up to at most
            // 24 in magnitude, so the matrix cannot be singular.
            rows[i][j] = (i == j ? 30.0 : 0.0) + std::sin(1.0 + i * 7 + j * 3);
        }
    }
    BasicMatrix<TypeParam> a = this->make(rows);
    BasicMatrix<TypeParam> q, r, a1;
    q.dResize(n, n);
    r.dResize(n, n);
    a1.dResize(n, n);
    ASSERT_EQ(a.hshold(q, r, a1, n), 0);
    ExpectQr(a, q, r, rows, n, this->tolerance() * 100);
}

TYPED_TEST(MatrixToolkit, HouseholderReportsRankDeficiency) {
    // The zero column comes first in one matrix and second in the other, so the second is met only
    // after a reflection. Reflecting a zero column leaves it exactly zero in either precision.
    for (const auto& rows : {std::vector<std::vector<double>>{{0, 1, 2}, {0, 3, 1}, {0, 1, 1}},
                             std::vector<std::vector<double>>{{1, 0, 2}, {2, 0, 1}, {3, 0, 1}}}) {
        BasicMatrix<TypeParam> a = this->make(rows);
        BasicMatrix<TypeParam> q, r, a1;
        q.dResize(3, 3);
        r.dResize(3, 3);
        a1.dResize(3, 3);
        EXPECT_EQ(a.hshold(q, r, a1, 3), 1);
    }
}

TEST(IntegerMatrix, ResizeAndClear) {
    iMatrix k;
    k.iResize(200, 5);
    EXPECT_EQ(k.row, 200);
    EXPECT_EQ(k.col, 5);
    k.m[199][4] = 7;
    // This is the last element reached from row 0: 199 * 5 + 4 = 999 in a block of 1000 ints.
    EXPECT_EQ(k.m[0][199 * 5 + 4], 7);
    k.iclear();
    EXPECT_EQ(k.row, 0);
    EXPECT_TRUE(k.m.empty());
}

}  // namespace
}  // namespace kov
