#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace kov {

// The norms the neighbour searches measure in.
enum class Norm { Euclidean, Maximum };

// Delay vectors y_i = (x_i, x_(i+delay), ..., x_(i+(dim-1)delay)), i = 0 ... count-1, of one
// column x; x holds at least count + (dim - 1) * delay values.
struct DelayVectors {
    std::span<const double> x;
    int delay = 1;
    int dim = 1;
    std::int64_t count = 0;

    double at(std::int64_t i, int d) const {
        return x[static_cast<std::size_t>(i + static_cast<std::int64_t>(d) * delay)];
    }
};

// Delay vectors of dimension dim that fit into `size` values with that delay (0 when none).
std::int64_t DelayVectorCount(std::int64_t size, int delay, int dim);

// Distance of y_i and y_j over the first `dim` components.
double VectorDistance(const DelayVectors& v, std::int64_t i, std::int64_t j, int dim, Norm norm);

// Column c of a row-major series of N rows and D columns.
std::vector<double> SeriesColumn(std::span<const double> ts, int N, int D, int c);

// Column c of the series as a view: ts itself for one column, else the column copied into
// `copy`.
std::span<const double> ColumnSpan(std::span<const double> ts, int N, int D, int c,
                                   std::vector<double>& copy);

// Largest minus smallest value (0 for an empty column).
double ColumnRange(std::span<const double> x);

// The mean square deviation from the mean (dividing by the count) of a column of values.
double ColumnVariance(std::span<const double> x);

// Distances up to this share of the column's range differ only by rounding; the searches treat
// such vectors as equal, since the logarithm of a rounding error carries no information.
inline constexpr double kRoundingShare = 1e-10;

// A k-d tree over delay vectors (at most INT32_MAX of them, whose values must outlive the
// tree) for nearest-neighbour and fixed-radius searches. Candidates
// whose time index lies within `window` of the query's (|i - j| <= window) are skipped, so
// window 0 only skips the query itself. Build O(n log n); a query visits O(log n) cells on a
// low-dimensional set.
class KdTree {
public:
    // The cells are split on `threads` workers (0 = every core); the tree does not depend on them.
    KdTree(const DelayVectors& vectors, Norm norm, unsigned threads = 1);

    struct Neighbour {
        std::int64_t index = -1;  // -1 when no vector qualifies
        double distance = std::numeric_limits<double>::infinity();
    };

    // Measures in `norm` from now on; the cells do not depend on the norm.
    void setNorm(Norm norm) { m_norm = norm; }

    // The nearest vector to y_i among those with |i - j| > window and a distance above
    // `floor` (a negative floor skips none).
    Neighbour nearest(std::int64_t i, std::int64_t window, double floor = -1.0) const;

    // Appends every j with |i - j| > window and distance to y_i at most `radius` to `out`.
    void within(std::int64_t i, double radius, std::int64_t window,
                std::vector<std::int32_t>& out) const;

private:
    // A cell: positions first ... last-1 of m_order; an inner cell's low child follows it in
    // m_nodes, its high child is at `high`.
    struct Node {
        double split = 0.0;
        std::int32_t first = 0;
        std::int32_t last = 0;
        std::int32_t high = -1;  // -1 for a leaf
        std::int32_t axis = 0;
    };

    // A cell still to be split: its place in m_nodes and its range of m_order.
    struct Pending {
        std::int32_t self = 0;
        std::int32_t first = 0;
        std::int32_t last = 0;
    };
    void build(const Pending& cell);
    std::array<Pending, 2> split(const Pending& cell);
    double coordinate(std::int64_t i, int d) const { return m_vectors.at(i, d); }
    // Distance of y_i and y_j in the tree's comparison scale (squared for the Euclidean norm).
    double scaledDistance(std::int64_t i, std::int64_t j) const;
    double scaledGap(double gap) const {
        return m_norm == Norm::Euclidean ? gap * gap : (gap < 0.0 ? -gap : gap);
    }
    // Visits every vector of the cells within `bound` (scaled, may shrink while visiting) of
    // y_i as visit(time index, scaled distance).
    template <class Visit>
    void search(std::int64_t i, double& bound, Visit visit) const;

    // The vectors are read where they lie, so the tree adds 4 bytes per vector and its cells.
    DelayVectors m_vectors;
    Norm m_norm;
    std::vector<std::int32_t> m_order;  // time index at each position
    std::vector<Node> m_nodes;
};

}  // namespace kov
