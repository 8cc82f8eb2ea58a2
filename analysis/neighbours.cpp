/*
 * Provides distance and column helpers for delay vectors and a k-d tree that finds neighbours
 * among them. The tree's constructor copies the vectors, lets the recursive build permute only the
 * time indices, and afterwards rearranges the coordinates so that each leaf is contiguous in
 * memory. A query names a vector by time index, looks up its position, and walks the cells with an
 * explicit stack, leaving it to a callback to accept points. Comparisons run on squared distances
 * for the Euclidean norm, and a root is taken only for a distance that is returned. Queries do not
 * modify the tree.
 */
#include "neighbours.h"

#include <algorithm>
#include <cmath>

namespace kov {

namespace {

constexpr std::int32_t kLeafSize = 8;

}  // namespace

// Each vector spans (dim - 1) * delay values beyond its first: size 100, delay 5 and dim 3 leave
// 90 vectors. A series shorter than the span gives 0 rather than a negative count.
std::int64_t DelayVectorCount(std::int64_t size, int delay, int dim) {
    if (delay < 1 || dim < 1) {
        return 0;
    }
    return std::max<std::int64_t>(0, size - static_cast<std::int64_t>(dim - 1) * delay);
}

double VectorDistance(const DelayVectors& v, std::int64_t i, std::int64_t j, int dim, Norm norm) {
    double acc = 0.0;
    for (int d = 0; d < dim; ++d) {
        const double diff = v.at(i, d) - v.at(j, d);
        acc = norm == Norm::Euclidean ? acc + diff * diff : std::max(acc, std::fabs(diff));
    }
    return norm == Norm::Euclidean ? std::sqrt(acc) : acc;
}

std::vector<double> SeriesColumn(std::span<const double> ts, int N, int D, int c) {
    std::vector<double> out(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) {
        out[static_cast<std::size_t>(i)] =
            ts[static_cast<std::size_t>(i) * static_cast<std::size_t>(D) +
               static_cast<std::size_t>(c)];
    }
    return out;
}

double ColumnRange(std::span<const double> x) {
    if (x.empty()) {
        return 0.0;
    }
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    return *hi - *lo;
}

// Takes one pass for the mean and a second for the squared deviations. The column must not be
// empty, since both sums are divided by its size.
double ColumnVariance(std::span<const double> x) {
    double mean = 0.0;
    for (double v : x) {
        mean += v;
    }
    mean /= static_cast<double>(x.size());
    double variance = 0.0;
    for (double v : x) {
        variance += (v - mean) * (v - mean);
    }
    return variance / static_cast<double>(x.size());
}

// The steps depend on their order: build reads m_points by time index, so the coordinates may move
// to tree order only once it has finished. Positions are stored as 32-bit integers, which limits
// the count of vectors to that range.
KdTree::KdTree(const DelayVectors& vectors, Norm norm)
    : m_norm(norm),
      m_dim(vectors.dim),
      m_points(static_cast<std::size_t>(vectors.count) * static_cast<std::size_t>(vectors.dim)),
      m_order(static_cast<std::size_t>(vectors.count)) {
    for (std::int64_t i = 0; i < vectors.count; ++i) {
        m_order[static_cast<std::size_t>(i)] = i;
    }
    // The points are copied in time order first, then permuted along with m_order.
    for (std::int64_t i = 0; i < vectors.count; ++i) {
        for (int d = 0; d < m_dim; ++d) {
            m_points[static_cast<std::size_t>(i * m_dim + d)] = vectors.at(i, d);
        }
    }
    if (vectors.count > 0) {
        m_nodes.reserve(static_cast<std::size_t>(2 * vectors.count / kLeafSize + 2));
        build(0, static_cast<std::int32_t>(vectors.count));
    }
    std::vector<double> ordered(m_points.size());
    for (std::size_t pos = 0; pos < m_order.size(); ++pos) {
        const std::size_t from = static_cast<std::size_t>(m_order[pos]) * m_dim;
        std::copy_n(m_points.begin() + static_cast<std::ptrdiff_t>(from), m_dim,
                    ordered.begin() + static_cast<std::ptrdiff_t>(pos * m_dim));
    }
    m_points = std::move(ordered);
    m_position.resize(m_order.size());
    for (std::size_t pos = 0; pos < m_order.size(); ++pos) {
        // Inverts m_order, so that a query given by time index finds its own coordinates in the
        // rearranged array.
        m_position[static_cast<std::size_t>(m_order[pos])] = static_cast<std::int32_t>(pos);
    }
}

// Splits the widest axis of the range at its median; m_points is still in time order here.
std::int32_t KdTree::build(std::int32_t first, std::int32_t last) {
    // The node is remembered by index and entered as a leaf first; only a range of more than
    // kLeafSize points goes on to receive children.
    const auto self = static_cast<std::int32_t>(m_nodes.size());
    m_nodes.push_back(Node{first, last, -1, -1, 0, 0.0});
    if (last - first <= kLeafSize) {
        return self;
    }
    const auto coord = [this](std::int64_t t, int d) {
        return m_points[static_cast<std::size_t>(t * m_dim + d)];
    };
    int axis = 0;
    double widest = -1.0;
    for (int d = 0; d < m_dim; ++d) {
        double lo = coord(m_order[first], d);
        double hi = lo;
        for (std::int32_t p = first + 1; p < last; ++p) {
            const double v = coord(m_order[p], d);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // Starting from -1 lets axis 0 win even if the points coincide; among equally wide axes
        // the first is kept.
        if (hi - lo > widest) {
            widest = hi - lo;
            axis = d;
        }
    }
    // Both halves are non-empty whatever the values are, so the recursion ends even for identical
    // points; 9 points split into 4 and 5. Values equal to the split can end up on either side.
    const std::int32_t mid = first + (last - first) / 2;
    std::nth_element(
        m_order.begin() + first, m_order.begin() + mid, m_order.begin() + last,
        [&](std::int64_t a, std::int64_t b) { return coord(a, axis) < coord(b, axis); });
    const double split = coord(m_order[mid], axis);
    const std::int32_t low = build(first, mid);
    const std::int32_t high = build(mid, last);
    // The reference is taken only after both recursive calls, because their push_back may
    // reallocate m_nodes. The reserved capacity is an estimate: 36 points produce 15 nodes against
    // 11 reserved.
    Node& node = m_nodes[static_cast<std::size_t>(self)];
    node.axis = axis;
    node.split = split;
    node.low = low;
    node.high = high;
    return self;
}

double KdTree::scaledDistance(const double* q, std::int32_t pos) const {
    const double* p = m_points.data() + static_cast<std::size_t>(pos) * m_dim;
    double acc = 0.0;
    for (int d = 0; d < m_dim; ++d) {
        const double diff = q[d] - p[d];
        acc = m_norm == Norm::Euclidean ? acc + diff * diff : std::max(acc, std::fabs(diff));
    }
    return acc;
}

template <class Visit>
void KdTree::search(std::int64_t i, double& bound, Visit visit) const {
    const double* q =
        m_points.data() + static_cast<std::size_t>(m_position[static_cast<std::size_t>(i)]) * m_dim;
    struct Pending {
        std::int32_t node;
        double gap;  // scaled distance from the query to the node's side of the split
    };
    // An inner node is replaced by its two children, so the stack grows by one entry per level.
    // Halving a 32-bit range down to 8 points takes under thirty levels, well within 128.
    Pending stack[128];
    int top = 0;
    stack[top++] = {0, 0.0};
    while (top > 0) {
        const Pending p = stack[--top];
        // The bound may have shrunk since the cell was pushed, so it is tested again here. Cells
        // exactly at the bound are still opened, which within needs for its inclusive radius.
        if (p.gap > bound) {
            continue;
        }
        const Node& node = m_nodes[static_cast<std::size_t>(p.node)];
        if (node.low < 0) {
            for (std::int32_t pos = node.first; pos < node.last; ++pos) {
                visit(pos, scaledDistance(q, pos));
            }
            continue;
        }
        const double diff = q[node.axis] - node.split;
        const std::int32_t nearSide = diff < 0.0 ? node.low : node.high;
        const std::int32_t farSide = diff < 0.0 ? node.high : node.low;
        // The largest single-axis gap never exceeds the true distance, so no qualifying cell is
        // cut off. Euclidean gaps of 3 and 4 on two axes give max(9, 16) = 16, below the real 25.
        stack[top++] = {farSide, std::max(p.gap, scaledGap(diff))};
        // Pushed last and therefore popped first, so that nearest finds close points early and can
        // discard more far cells.
        stack[top++] = {nearSide, p.gap};
    }
}

KdTree::Neighbour KdTree::nearest(std::int64_t i, std::int64_t window, double floor) const {
    Neighbour best;
    if (m_nodes.empty()) {
        return best;
    }
    // A negative floor is mapped separately because squaring would make it positive; -1 lies below
    // any scaled distance. A floor of 0 skips exact duplicates of the query.
    const double scaledFloor = floor < 0.0 ? -1.0 : scaledGap(floor);
    double bound = std::numeric_limits<double>::infinity();
    search(i, bound, [&](std::int32_t pos, double s) {
        const std::int64_t j = m_order[static_cast<std::size_t>(pos)];
        // With i = 10 and window 2, the indices 8 to 12 are skipped. Of equally distant candidates
        // the first one visited is kept.
        if (s < bound && (j - i > window || i - j > window) && s > scaledFloor) {
            bound = s;
            best.index = j;
        }
    });
    if (best.index >= 0) {
        best.distance = m_norm == Norm::Euclidean ? std::sqrt(bound) : bound;
    }
    return best;
}

void KdTree::within(std::int64_t i, double radius, std::int64_t window,
                    std::vector<std::int64_t>& out) const {
    if (m_nodes.empty()) {
        return;
    }
    // Unlike in nearest, the bound stays fixed during the search. Matches are appended in tree
    // order, not time order, and earlier contents of out are kept.
    double bound = scaledGap(radius);
    search(i, bound, [&](std::int32_t pos, double s) {
        const std::int64_t j = m_order[static_cast<std::size_t>(pos)];
        if (s <= bound && (j - i > window || i - j > window)) {
            out.push_back(j);
        }
    });
}

}  // namespace kov
