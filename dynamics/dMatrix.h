#pragma once

#include <cstdint>
#include <vector>

namespace kov {

// A dynamically sized matrix with row access for the Lyapunov analyses: row i starts at element
// i * col of one contiguous row-major block, so m[i][j] is element (i, j) and m[0] is the whole
// block. The element type is double for the exponents and float for the convergence picture;
// every operation computes in the element type.
template <class T>
class BasicMatrix {
public:
    int row = 0;
    int col = 0;
    std::vector<T*> m;  // row pointers into the element block
    int ising = 0;      // 1 after the last Inverse found the matrix singular

    BasicMatrix() = default;
    // A copy would share the row pointers of the original; matrices copy elements with
    // operator= instead. Moving keeps the element block in place, so the row pointers stay valid.
    BasicMatrix(const BasicMatrix&) = delete;
    BasicMatrix(BasicMatrix&&) noexcept = default;
    BasicMatrix& operator=(BasicMatrix&&) = delete;

    // Copies X's elements over this matrix's own row x col range; X must be at least that
    // large. The sizes are not changed.
    BasicMatrix& operator=(const BasicMatrix& X);

    // Discards the contents and makes an r x c matrix of zeros.
    void dResize(int r, int c);
    // Sets every element to 0.
    void Reset();
    // Sets element (i, i) to value for every i below col; the matrix needs at least col rows.
    void Diagonal(T value);
    void SwapElements(int r1, int c1, int r2, int c2);

    // Replaces the leading r x r block by its inverse (Gauss-Jordan elimination with full
    // pivoting; among equal pivots the later element in row-major order wins). Returns 0 and
    // sets ising = 0, or returns 1 and sets ising = 1 when the block is singular; the block is
    // then left partly transformed.
    int Inverse(int r);

    // Householder QR of the leading n x n block A of this matrix: q receives Q, r receives R
    // (upper triangular with a positive diagonal), A is restored, and the result is 0. Returns
    // 1 on rank deficiency (a column below the diagonal with squared norm under 1e-50, or an R
    // that cannot be inverted); A and a1 are then left as they were at that moment. q, r and a1
    // must be at least n x n; a1 is scratch space.
    int hshold(BasicMatrix& q, BasicMatrix& r, BasicMatrix& a1, int n);

    // Releases the storage; row = col = 0.
    void dclear();

private:
    void linkRows();

    std::vector<T> m_block;
};

using dMatrix = BasicMatrix<double>;
using fMatrix = BasicMatrix<float>;

extern template class BasicMatrix<double>;
extern template class BasicMatrix<float>;

// A dynamically sized matrix of 32-bit integers with the same row layout as dMatrix.
class iMatrix {
public:
    int row = 0;
    int col = 0;
    std::vector<std::int32_t*> m;

    iMatrix() = default;
    iMatrix(const iMatrix&) = delete;
    iMatrix& operator=(const iMatrix&) = delete;

    // Discards the contents and makes an r x c matrix (the elements have no defined value).
    void iResize(int r, int c);
    // Releases the storage; row = col = 0.
    void iclear();

private:
    std::vector<std::int32_t> m_block;
};

}  // namespace kov
