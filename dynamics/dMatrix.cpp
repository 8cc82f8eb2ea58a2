/*
 * Provides dense matrices in one row-major block with a table of row pointers, plus in-place
 * inversion and a QR decomposition built on it. Sizing a matrix fills the block with zeros and
 * then links the rows, and the other methods reach elements through those pointers or the block.
 * Indexes and sizes are not checked, so callers must size every matrix involved beforehand,
 * including the output and work matrices of hshold.
 */
#include "dMatrix.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace kov {

// Must run after each reallocation of m_block, since the old row pointers then dangle. With col =
// 3, row 2 starts at element 6.
template <class T>
void BasicMatrix<T>::linkRows() {
    m.assign(static_cast<std::size_t>(row), nullptr);
    for (int i = 0; i < row; ++i) {
        m[i] = m_block.data() + static_cast<std::size_t>(i) * col;
    }
}

// Copies by this matrix's own dimensions and does not resize, so X needs at least as many rows and
// columns.
template <class T>
BasicMatrix<T>& BasicMatrix<T>::operator=(const BasicMatrix& X) {
    if (this != &X) {
        for (int i = 0; i < row; ++i) {
            for (int j = 0; j < col; ++j) {
                m[i][j] = X.m[i][j];
            }
        }
    }
    return *this;
}

template <class T>
void BasicMatrix<T>::dResize(int r, int c) {
    row = r;
    col = c;
    m_block.assign(static_cast<std::size_t>(r) * c, T(0));
    linkRows();
}

template <class T>
void BasicMatrix<T>::Reset() {
    for (T& element : m_block) {
        element = T(0);
    }
}

// Leaves the other elements alone; it runs over the columns, so there must be at least as many
// rows.
template <class T>
void BasicMatrix<T>::Diagonal(T value) {
    for (int i = 0; i < col; ++i) {
        m[i][i] = value;
    }
}

template <class T>
void BasicMatrix<T>::SwapElements(int r1, int c1, int r2, int c2) {
    std::swap(m[r1][c1], m[r2][c2]);
}

// Gauss-Jordan elimination with full pivoting on the leading r by r block, replacing it by its
// inverse. On a return of 1 the block may be left partly reduced.
template <class T>
int BasicMatrix<T>::Inverse(int r) {
    std::vector<int> ipiv(static_cast<std::size_t>(r), 0);
    std::vector<int> indxr(static_cast<std::size_t>(r), 0);
    std::vector<int> indxc(static_cast<std::size_t>(r), 0);
    auto singular = [this]() {
        ising = 1;
        return 1;
    };
    for (int i = 0; i < r; ++i) {
        T big = T(0);
        int irow = -1;
        int icol = -1;
        for (int j = 0; j < r; ++j) {
            if (ipiv[j] == 1) {
                continue;
            }
            for (int k = 0; k < r; ++k) {
                if (ipiv[k] == 0) {
                    // Accepting equality with the initial 0 lets an all-zero remainder still
                    // choose a pivot, which the zero test further down then reports as singular.
                    if (std::abs(m[j][k]) >= big) {
                        big = std::abs(m[j][k]);
                        irow = j;
                        icol = k;
                    }
                } else if (ipiv[k] > 1) {
                    return singular();
                }
            }
        }
        // Only unordered (NaN) elements were left: there is no pivot.
        if (icol < 0) {
            return singular();
        }
        ++ipiv[icol];
        // Brings the pivot onto the diagonal; the row exchange is recorded so that it can be
        // undone on the columns at the end.
        if (irow != icol) {
            for (int l = 0; l < r; ++l) {
                std::swap(m[irow][l], m[icol][l]);
            }
        }
        indxr[i] = irow;
        indxc[i] = icol;
        if (m[icol][icol] == T(0)) {
            return singular();
        }
        const T pivinv = T(1) / m[icol][icol];
        // The pivot column is reused for the inverse: writing 1 before scaling leaves 1/pivot
        // here, so a lone element 4 becomes 0.25.
        m[icol][icol] = T(1);
        for (int l = 0; l < r; ++l) {
            m[icol][l] *= pivinv;
        }
        for (int ll = 0; ll < r; ++ll) {
            if (ll == icol) {
                continue;
            }
            const T dum = m[ll][icol];
            m[ll][icol] = T(0);
            for (int l = 0; l < r; ++l) {
                m[ll][l] -= m[icol][l] * dum;
            }
        }
    }
    // Row exchanges of the matrix are column exchanges of its inverse, and they have to be undone
    // in reverse order.
    for (int l = r - 1; l >= 0; --l) {
        if (indxr[l] != indxc[l]) {
            for (int k = 0; k < r; ++k) {
                std::swap(m[k][indxr[l]], m[k][indxc[l]]);
            }
        }
    }
    ising = 0;
    return 0;
}

// Householder QR of the leading n by n block. On success this matrix is unchanged, r holds R with
// a positive diagonal, a1 the inverse of R and q the orthogonal factor. The reduction works in
// place, so the four matrices must be distinct.
template <class T>
int BasicMatrix<T>::hshold(BasicMatrix& q, BasicMatrix& r, BasicMatrix& a1, int n) {
    q.Reset();
    r.Reset();
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            a1.m[i][j] = m[i][j];
        }
    }
    // The diagonal of R; sized by n, so any n is safe.
    std::vector<T> d(static_cast<std::size_t>(n), T(0));
    for (int p = 0; p < n; ++p) {
        T sum = T(0);
        for (int i = p; i < n; ++i) {
            sum += m[i][p] * m[i][p];
        }
        // Compared in double: in single precision the bound only rejects an exact zero.
        if (static_cast<double>(sum) < 1e-50) {
            return 1;
        }
        // Sigma takes the sign opposite to the diagonal element, so the subtraction below cannot
        // cancel. For the column (3, 4), sum = 25, sigma = -5, beta = 1/40 and the reflection
        // vector is (8, 4).
        const T sigma = m[p][p] < T(0) ? std::sqrt(sum) : -std::sqrt(sum);
        d[p] = sigma;
        const T beta = T(1) / (sum - sigma * m[p][p]);
        m[p][p] = m[p][p] - sigma;
        // Applies the reflection to the remaining columns only; column p keeps the vector, and its
        // diagonal result lives in d.
        for (int j = p + 1; j < n; ++j) {
            T s = T(0);
            for (int i = p; i < n; ++i) {
                s += m[i][p] * m[i][j];
            }
            s = beta * s;
            for (int i = p; i < n; ++i) {
                m[i][j] = m[i][j] - m[i][p] * s;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            r.m[i][j] = m[i][j];
        }
        r.m[i][i] = d[i];
        // Flips the whole row to make the diagonal positive, -5 becoming 5 in the example; q
        // follows because it is computed from this R.
        if (d[i] <= T(0)) {
            for (int j = 0; j < n; ++j) {
                r.m[i][j] = -r.m[i][j];
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // Restores the input from a1 before a1 is reused for R.
            m[i][j] = a1.m[i][j];
            a1.m[i][j] = r.m[i][j];
        }
    }
    if (a1.Inverse(n) != 0) {
        return 1;
    }
    // Q = A * R^-1, so the reflections need not be accumulated.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            T s = T(0);
            for (int k = 0; k < n; ++k) {
                s += m[i][k] * a1.m[k][j];
            }
            q.m[i][j] = s;
        }
    }
    return 0;
}

template <class T>
void BasicMatrix<T>::dclear() {
    row = 0;
    col = 0;
    m_block.clear();
    m_block.shrink_to_fit();
    m.clear();
    m.shrink_to_fit();
}

// The member definitions are in this source file, so these instantiations supply the code for the
// two element types.
template class BasicMatrix<double>;
template class BasicMatrix<float>;

void iMatrix::iResize(int r, int c) {
    row = r;
    col = c;
    // Reassigning can move the block, so the row pointers are rebuilt afterwards.
    m_block.assign(static_cast<std::size_t>(r) * c, 0);
    m.assign(static_cast<std::size_t>(r), nullptr);
    for (int i = 0; i < r; ++i) {
        m[i] = m_block.data() + static_cast<std::size_t>(i) * c;
    }
}

void iMatrix::iclear() {
    row = 0;
    col = 0;
    m_block.clear();
    m_block.shrink_to_fit();
    m.clear();
    m.shrink_to_fit();
}

}  // namespace kov
