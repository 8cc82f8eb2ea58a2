#pragma once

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

// Largest minus smallest value (0 for an empty column).
double ColumnRange(std::span<const double> x);

// The mean square deviation from the mean (dividing by the count) of a column of values.
double ColumnVariance(std::span<const double> x);

// Distances up to this share of the column's range differ only by rounding; the searches treat
// such vectors as equal, since the logarithm of a rounding error carries no information.
inline constexpr double kRoundingShare = 1e-10;

// A k-d tree over delay vectors for nearest-neighbour and fixed-radius searches. Candidates
// whose time index lies within `window` of the query's (|i - j| <= window) are skipped, so
// window 0 only skips the query itself. Build O(n log n); a query visits O(log n) cells on a
// low-dimensional set.
class KdTree {
public:
    KdTree(const DelayVectors& vectors, Norm norm);

    struct Neighbour {
        std::int64_t index = -1;  // -1 when no vector qualifies
        double distance = std::numeric_limits<double>::infinity();
    };

    // The nearest vector to y_i among those with |i - j| > window and a distance above
    // `floor` (a negative floor skips none).
    Neighbour nearest(std::int64_t i, std::int64_t window, double floor = -1.0) const;

    // Appends every j with |i - j| > window and distance to y_i at most `radius` to `out`.
    void within(std::int64_t i, double radius, std::int64_t window,
                std::vector<std::int64_t>& out) const;

private:
    struct Node {
        std::int32_t first = 0;  // range of m_order
        std::int32_t last = 0;
        std::int32_t low = -1;  // children; -1 for a leaf
        std::int32_t high = -1;
        int axis = 0;
        double split = 0.0;
    };

    std::int32_t build(std::int32_t first, std::int32_t last);
    // Distance in the tree's comparison scale (squared for the Euclidean norm).
    double scaledDistance(const double* q, std::int32_t pos) const;
    double scaledGap(double gap) const {
        return m_norm == Norm::Euclidean ? gap * gap : (gap < 0.0 ? -gap : gap);
    }
    // Visits every point of the cells within `bound` (scaled, may shrink while visiting) of
    // y_i as visit(position, scaled distance).
    template <class Visit>
    void search(std::int64_t i, double& bound, Visit visit) const;

    Norm m_norm;
    int m_dim;
    std::vector<double> m_points;          // m_dim values per position, in tree order
    std::vector<std::int64_t> m_order;     // time index at each position
    std::vector<std::int32_t> m_position;  // position of each time index
    std::vector<Node> m_nodes;
};

}  // namespace kov
