/*
 * Computes the singular spectrum of the delay vectors of a series, together with the general
 * decomposition it rests on. svd checks the parameters, builds the second-moment matrix, hands it
 * to svdcmp and turns the result into sorted logarithms. svdcmp runs Bidiagonalise,
 * AccumulateRight, AccumulateLeft and Diagonalise in this order on shared arrays: the first leaves
 * its Householder vectors in a, the next two build V and U from them, and the last applies its
 * rotations to both. The dialog functions at the end supply and read the three parameters as text.
 */
#include "svd.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <vector>

#include "TextNumbers.h"

namespace kov {

namespace {

// One-based view of a row-major matrix, so the decomposition reads like its description.
class OneBased {
public:
    // Holds a view and no data of its own. With 3 columns, element (2, 1) is data[3]; a vector is
    // viewed as a single row and read as w(1, i).
    OneBased(std::span<double> data, int columns) : m_data(data), m_columns(columns) {}
    double& operator()(int i, int j) {
        return m_data[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(m_columns) +
                      static_cast<std::size_t>(j - 1)];
    }

private:
    std::span<double> m_data;
    int m_columns;
};

// sqrt(a^2 + b^2) without overflow or destructive underflow of the squares.
double Hypotenuse(double a, double b) {
    const double absA = std::fabs(a);
    const double absB = std::fabs(b);
    // The larger magnitude is factored out, so r is at most 1 and its square cannot overflow: 3
    // and 4 give r = 0.75 and 4 * 1.25 = 5.
    if (absA > absB) {
        const double r = absB / absA;
        return absA * std::sqrt(1.0 + r * r);
    }
    if (absB == 0.0) {
        return 0.0;
    }
    const double r = absA / absB;
    return absB * std::sqrt(1.0 + r * r);
}

// |a| with the sign of b.
double WithSignOf(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// True when x is lost in rounding next to norm: with norm 1, 1e-17 is negligible and 1e-15 is not.
// With norm 0 only x = 0 qualifies.
bool Negligible(double x, double norm) { return std::fabs(x) + norm == norm; }

// Rotates columns p and q of the first rows rows: (p, q) <- (p c + q s, q c - p s).
void RotateColumns(OneBased& x, int rows, int p, int q, double c, double s) {
    for (int r = 1; r <= rows; ++r) {
        const double y = x(r, p);
        const double z = x(r, q);
        x(r, p) = y * c + z * s;
        x(r, q) = z * c - y * s;
    }
}

struct Bidiagonal {
    std::vector<double> superdiagonal;  // one-based; element 1 is always 0
    double anorm = 0.0;                 // largest |w_i| + |e_i|, the scale of the zero tests
};

// Householder reduction of a to bidiagonal form. The diagonal goes to w, the superdiagonal is
// returned; the Householder vectors stay in a for the accumulation steps.
Bidiagonal Bidiagonalise(OneBased& a, int m, int n, OneBased& w) {
    Bidiagonal b{std::vector<double>(static_cast<std::size_t>(n) + 1, 0.0), 0.0};
    std::vector<double>& e = b.superdiagonal;
    double g = 0.0;
    double scale = 0.0;
    for (int i = 1; i <= n; ++i) {
        const int l = i + 1;
        // scale and g still come from the row step of the previous pass, so e_i is stored one pass
        // later. Both are 0 at i = 1, which makes e_1 exactly 0.
        e[static_cast<std::size_t>(i)] = scale * g;
        g = 0.0;
        scale = 0.0;
        double s = 0.0;
        if (i <= m) {
            for (int k = i; k <= m; ++k) {
                scale += std::fabs(a(k, i));
            }
            // Dividing by the sum of magnitudes keeps the squares in range. A zero column needs no
            // reflection and leaves w_i at 0.
            if (scale != 0.0) {
                for (int k = i; k <= m; ++k) {
                    a(k, i) /= scale;
                    s += a(k, i) * a(k, i);
                }
                const double f = a(i, i);
                // g takes the sign opposite to f, so f - g adds magnitudes and no digits cancel. A
                // column (3, 4) has scale 7, f = 3/7 and g = -5/7, so w_i becomes -5; Diagonalise
                // turns negative values positive at the end.
                g = -WithSignOf(std::sqrt(s), f);
                const double h = f * g - s;
                a(i, i) = f - g;
                for (int j = l; j <= n; ++j) {
                    double dot = 0.0;
                    for (int k = i; k <= m; ++k) {
                        dot += a(k, i) * a(k, j);
                    }
                    const double factor = dot / h;
                    for (int k = i; k <= m; ++k) {
                        a(k, j) += factor * a(k, i);
                    }
                }
                for (int k = i; k <= m; ++k) {
                    a(k, i) *= scale;
                }
            }
        }
        w(1, i) = scale * g;
        g = 0.0;
        scale = 0.0;
        s = 0.0;
        if (i <= m && i != n) {
            for (int k = l; k <= n; ++k) {
                scale += std::fabs(a(i, k));
            }
            if (scale != 0.0) {
                for (int k = l; k <= n; ++k) {
                    a(i, k) /= scale;
                    s += a(i, k) * a(i, k);
                }
                const double f = a(i, l);
                g = -WithSignOf(std::sqrt(s), f);
                const double h = f * g - s;
                a(i, l) = f - g;
                // The tail of e serves as scratch space for the scaled row; each entry gets its
                // real value when i reaches it.
                for (int k = l; k <= n; ++k) {
                    e[static_cast<std::size_t>(k)] = a(i, k) / h;
                }
                for (int j = l; j <= m; ++j) {
                    double dot = 0.0;
                    for (int k = l; k <= n; ++k) {
                        dot += a(j, k) * a(i, k);
                    }
                    for (int k = l; k <= n; ++k) {
                        a(j, k) += dot * e[static_cast<std::size_t>(k)];
                    }
                }
                for (int k = l; k <= n; ++k) {
                    a(i, k) *= scale;
                }
            }
        }
        b.anorm = std::max(b.anorm, std::fabs(w(1, i)) + std::fabs(e[static_cast<std::size_t>(i)]));
    }
    return b;
}

// Builds V from the right-hand Householder vectors left in the rows of a.
void AccumulateRight(OneBased& a, int n, OneBased& v, const std::vector<double>& e) {
    double g = 0.0;
    int l = n + 1;
    // Going backwards, each reflection touches only the block l ... n filled so far. g is e_{i+1};
    // when it is 0, row i had no reflection and a is not read, which also covers the rows beyond m
    // when m < n.
    for (int i = n; i >= 1; --i) {
        if (i < n) {
            if (g != 0.0) {
                // Two divisions keep the quotient away from underflow.
                for (int j = l; j <= n; ++j) {
                    v(j, i) = (a(i, j) / a(i, l)) / g;
                }
                for (int j = l; j <= n; ++j) {
                    double dot = 0.0;
                    for (int k = l; k <= n; ++k) {
                        dot += a(i, k) * v(k, j);
                    }
                    for (int k = l; k <= n; ++k) {
                        v(k, j) += dot * v(k, i);
                    }
                }
            }
            for (int j = l; j <= n; ++j) {
                v(i, j) = 0.0;
                v(j, i) = 0.0;
            }
        }
        v(i, i) = 1.0;
        g = e[static_cast<std::size_t>(i)];
        l = i;
    }
}

// Builds U in place of a from the left-hand Householder vectors in its columns.
void AccumulateLeft(OneBased& a, int m, int n, OneBased& w) {
    for (int i = std::min(m, n); i >= 1; --i) {
        const int l = i + 1;
        double g = w(1, i);
        // This wipes the row vectors that AccumulateRight reads, so that step must come first. The
        // zeros also let the dot product below start at l instead of i.
        for (int j = l; j <= n; ++j) {
            a(i, j) = 0.0;
        }
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j <= n; ++j) {
                double dot = 0.0;
                for (int k = l; k <= m; ++k) {
                    dot += a(k, i) * a(k, j);
                }
                const double factor = (dot / a(i, i)) * g;
                for (int k = i; k <= m; ++k) {
                    a(k, j) += factor * a(k, i);
                }
            }
            for (int j = i; j <= m; ++j) {
                a(j, i) *= g;
            }
        } else {
            for (int j = i; j <= m; ++j) {
                a(j, i) = 0.0;
            }
        }
        a(i, i) += 1.0;
    }
}

// Zeroes e_l ... e_k by rotations from the left when w_{l-1} is negligible, splitting the matrix.
void CancelSuperdiagonal(OneBased& a, int m, OneBased& w, std::vector<double>& e, double anorm,
                         int l, int k) {
    const int nm = l - 1;
    // With c = 0 and s = 1 the first pass sets e_l to 0 and takes its old value as f, which the
    // rotations then push along row l - 1. Later e_i are only scaled by c, and the chase ends
    // early once f is negligible.
    double c = 0.0;
    double s = 1.0;
    for (int i = l; i <= k; ++i) {
        const double f = s * e[static_cast<std::size_t>(i)];
        e[static_cast<std::size_t>(i)] = c * e[static_cast<std::size_t>(i)];
        if (Negligible(f, anorm)) {
            break;
        }
        const double g = w(1, i);
        double h = Hypotenuse(f, g);
        w(1, i) = h;
        h = 1.0 / h;
        c = g * h;
        s = -f * h;
        RotateColumns(a, m, nm, i, c, s);
    }
}

// One implicit-shift QR sweep over the block l ... k, the shift taken from its trailing 2 x 2.
void QrSweep(OneBased& a, int m, int n, OneBased& w, OneBased& v, std::vector<double>& e, int l,
             int k) {
    double x = w(1, l);
    const int nm = k - 1;
    double y = w(1, nm);
    double z = w(1, k);
    double g = e[static_cast<std::size_t>(nm)];
    double h = e[static_cast<std::size_t>(k)];
    // The divisions here and in the next lines rely on the scan in Diagonalise, which reaches an l
    // below k only after finding e_k, w_{k-1} and w_l not negligible.
    double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
    g = Hypotenuse(f, 1.0);
    f = ((x - z) * (x + z) + h * ((y / (f + WithSignOf(g, f))) - h)) / x;
    double c = 1.0;
    double s = 1.0;
    // Each pass applies one rotation from the right, collected in V, and one from the left,
    // collected in U. Between them they move the element h that lies outside the bidiagonal form
    // one place further down.
    for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = e[static_cast<std::size_t>(i)];
        y = w(1, i);
        h = s * g;
        g = c * g;
        z = Hypotenuse(f, h);
        e[static_cast<std::size_t>(j)] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        RotateColumns(v, n, j, i, c, s);
        z = Hypotenuse(f, h);
        w(1, j) = z;
        // With z = 0 there is nothing to rotate away, so c and s keep their values from the
        // right-hand rotation instead of dividing by 0.
        if (z != 0.0) {
            z = 1.0 / z;
            c = f * z;
            s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        RotateColumns(a, m, j, i, c, s);
    }
    // e_l held a scratch value during the sweep. Resetting it to 0 keeps the block cut off from
    // the one above and preserves e_1 = 0.
    e[static_cast<std::size_t>(l)] = 0.0;
    e[static_cast<std::size_t>(k)] = f;
    w(1, k) = x;
}

// Diagonalises the bidiagonal form, from the last singular value up. Returns false when one
// does not converge within the sweep limit.
bool Diagonalise(OneBased& a, int m, int n, OneBased& w, OneBased& v, Bidiagonal& b) {
    std::vector<double>& e = b.superdiagonal;
    for (int k = n; k >= 1; --k) {
        for (int iteration = 1; iteration <= kSvdMaxIterations; ++iteration) {
            int l = k;
            bool cancel = true;
            // Looks upwards for the start l of a block that can be treated alone. e_1 is 0, so the
            // scan ends at l = 1 at the latest and w(1, 0) is never read.
            for (; l >= 1; --l) {
                if (Negligible(e[static_cast<std::size_t>(l)], b.anorm)) {
                    cancel = false;
                    break;
                }
                if (Negligible(w(1, l - 1), b.anorm)) {
                    break;
                }
            }
            if (cancel) {
                CancelSuperdiagonal(a, m, w, e, b.anorm, l, k);
            }
            // A block of one element has converged. Negating column k of V together with w_k
            // leaves the product U diag(w) V^T unchanged.
            if (l == k) {
                if (w(1, k) < 0.0) {
                    w(1, k) = -w(1, k);
                    for (int j = 1; j <= n; ++j) {
                        v(j, k) = -v(j, k);
                    }
                }
                break;
            }
            // The last pass only tests for convergence, so a limit of 30 allows 29 sweeps per
            // value.
            if (iteration == kSvdMaxIterations) {
                return false;
            }
            QrSweep(a, m, n, w, v, e, l, k);
        }
    }
    return true;
}

// A[i][j] = sum_k x_{k+i tau} x_{k+j tau}. The matrix is symmetric and each product is
// commutative with the same summation order, so the lower triangle is a copy of the upper.
bool MomentMatrix(std::span<const double> series, std::size_t D, int m, int tau, int K,
                  std::span<double> A, const std::function<void(int)>& progress,
                  const std::stop_token& stop) {
    const std::size_t width = static_cast<std::size_t>(m);
    for (int i = 0; i < m; ++i) {
        if (stop.stop_requested()) {
            return false;
        }
        for (int j = i; j < m; ++j) {
            // Rows lie D values apart. The last row read is K - 1 + (m - 1) tau, which
            // CheckParameters has kept below N.
            const double* xi = series.data() + static_cast<std::size_t>(i) * tau * D;
            const double* xj = series.data() + static_cast<std::size_t>(j) * tau * D;
            double sum = 0.0;
            for (std::size_t k = 0; k < static_cast<std::size_t>(K); ++k) {
                sum += xi[k * D] * xj[k * D];
            }
            A[static_cast<std::size_t>(i) * width + static_cast<std::size_t>(j)] = sum;
            A[static_cast<std::size_t>(j) * width + static_cast<std::size_t>(i)] = sum;
        }
        if (progress) {
            progress((i + 1) * 100 / m);
        }
    }
    return true;
}

// Returns the refusal text, empty when the parameters fit. 100 points with dimension 20 and delay
// 1 need 100 + 19 = 119 rows; the sum is 64-bit because the product can exceed an int. Zero points
// and a zero delay pass here.
std::string CheckParameters(const SVDSTRUCT& p, int N) {
    if (p.dim_E < 1 || p.delay < 0 || p.no_process < 0) {
        return "The delay, the embedding dimension and the number of data points must not be "
               "negative, the dimension at least 1.";
    }
    const std::int64_t rows =
        static_cast<std::int64_t>(p.no_process) + static_cast<std::int64_t>(p.dim_E - 1) * p.delay;
    if (rows > N) {
        return "The series is too short: " + std::to_string(p.no_process) +
               " data points with dimension " + std::to_string(p.dim_E) + " and delay " +
               std::to_string(p.delay) + " need " + std::to_string(rows) +
               " rows, the series has " + std::to_string(N) + ".";
    }
    return {};
}

}  // namespace

int svdcmp(std::span<double> a, int m, int n, std::span<double> w, std::span<double> v) {
    if (m <= 0 || n <= 0) {
        return 1;
    }
    OneBased A(a, n);
    OneBased W(w, n);
    OneBased V(v, n);
    Bidiagonal b = Bidiagonalise(A, m, n, W);
    AccumulateRight(A, n, V, b.superdiagonal);
    AccumulateLeft(A, m, n, W);
    return Diagonalise(A, m, n, W, V, b) ? 0 : 1;
}

SvdResult svd(std::span<const double> series, int N, int D, const SVDSTRUCT& params,
              const std::function<void(int)>& progress, std::stop_token stop) {
    if (N < 1 || D < 1 ||
        series.size() < static_cast<std::size_t>(N) * static_cast<std::size_t>(D)) {
        return {nullptr, "There is no series to analyse.", true};
    }
    if (std::string refusal = CheckParameters(params, N); !refusal.empty()) {
        return {nullptr, refusal, true};
    }
    const int m = params.dim_E;
    const std::size_t cells = static_cast<std::size_t>(m) * static_cast<std::size_t>(m);
    BlockPtr values = AllocateBlock(static_cast<std::size_t>(m));
    std::vector<double> A;
    std::vector<double> V;
    try {
        A.assign(cells, 0.0);
        V.assign(cells, 0.0);
    } catch (const std::bad_alloc&) {
        // Dropping the block lets a failed A or V end in the same refusal as a failed block.
        values.reset();
    }
    if (!values) {
        return {nullptr, "Cannot allocate the memory", true};
    }
    if (!MomentMatrix(series, static_cast<std::size_t>(D), m, params.delay, params.no_process, A,
                      progress, stop)) {
        // No matrix and no refusal text tell the caller that the run was stopped.
        return {};
    }
    std::span<double> s = values->values();
    const bool converged = svdcmp(A, m, m, s, V) == 0;
    // The matrix is X^T X for the K x m matrix X of delay vectors, so these roots are the singular
    // values of X.
    for (double& x : s) {
        x = std::sqrt(x);
    }
    std::sort(s.begin(), s.end(), std::greater<>());
    double sum = 0.0;
    for (double x : s) {
        sum += x;
    }
    if (sum == 0.0) {
        sum = 1.0;
    }
    // Roots of 90, 9 and 1 have the sum 100 and become -0.046, -1.046 and -2. A root of 0 stays 0,
    // since its logarithm would be minus infinity.
    for (double& x : s) {
        if (x != 0.0) {
            x = std::log10(x / sum);
        }
    }
    values->makeReadOnly();
    return {std::move(values), {}, converged};
}

// Integer division: 1000 rows suggest 100 data points, fewer than 10 rows suggest 0.
SvdFields SvdDlgInit(int size) { return {"1", "20", std::to_string(size / 10)}; }

// rec is written before the checks, so a refusal leaves the new values in it. Only zeros are
// refused here; negative numbers are caught by CheckParameters when svd runs.
std::optional<DialogRefusal> SvdDlgAccept(const SvdFields& fields, SVDSTRUCT& rec) {
    rec.delay = ReadDecimalInt(fields[0]);
    rec.dim_E = ReadDecimalInt(fields[1]);
    rec.no_process = ReadDecimalInt(fields[2]);
    if (rec.delay == 0) {
        return DialogRefusal{"Delay time Error :", kCheckValuesTitle};
    }
    if (rec.no_process == 0 || rec.dim_E == 0) {
        return DialogRefusal{"Processing Error :", kCheckValuesTitle};
    }
    return std::nullopt;
}

}  // namespace kov
