/*
 * Takes columns and delay vectors from a series and finds a vector's near neighbours with a k-d
 * tree. Building permutes the vector indexes in m_order and fills m_nodes; queries then walk those
 * nodes without changing them. Both queries share one search that skips cells farther than a
 * bound: nearest tightens the bound as it finds closer vectors, within keeps it at the radius.
 * Inside the tree, Euclidean distances stay squared, which preserves their order and saves the
 * root.
 */
#include "neighbours.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "work_share.h"

namespace kov {

namespace {

constexpr std::int32_t kLeafSize = 8;

// The cells of trees over s and s + 1 vectors: halving either gives only s / 2 and s / 2 + 1
// vectors, so the count follows from those of s / 2 and s / 2 + 1.
std::pair<std::size_t, std::size_t> cellCounts(std::int64_t s) {
    const std::int64_t h = s / 2;
    const std::pair<std::size_t, std::size_t> halves =
        s + 1 > kLeafSize ? cellCounts(h) : std::pair<std::size_t, std::size_t>{1, 1};
    const auto of = [&](std::int64_t t) -> std::size_t {
        const auto half = [&](std::int64_t u) { return u == h ? halves.first : halves.second; };
        // With s = 17 the halves hold 8 vectors (a leaf, 1 cell) and 9 (split into 4 and 5, 3
        // cells), so the count is 1 + 1 + 3 = 5.
        return t <= kLeafSize ? 1 : 1 + half(t / 2) + half(t - t / 2);
    };
    return {of(s), of(s + 1)};
}

std::size_t cellCount(std::int64_t size) { return cellCounts(size).first; }

}  // namespace

std::int64_t DelayVectorCount(std::int64_t size, int delay, int dim) {
    if (delay < 1 || dim < 1) {
        return 0;
    }
    // The last vector still needs its component (dim - 1) * delay samples on: 10 values with delay
    // 3 and dim 3 leave 4 vectors.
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

// With one column the result views ts itself and copy stays untouched; otherwise it views copy,
// which must then outlive the span unchanged.
std::span<const double> ColumnSpan(std::span<const double> ts, int N, int D, int c,
                                   std::vector<double>& copy) {
    if (D == 1) {
        return ts.first(static_cast<std::size_t>(N));
    }
    copy = SeriesColumn(ts, N, D, c);
    return copy;
}

double ColumnRange(std::span<const double> x) {
    if (x.empty()) {
        return 0.0;
    }
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    return *hi - *lo;
}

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

KdTree::KdTree(const DelayVectors& vectors, Norm norm, unsigned threads)
    : m_vectors(vectors), m_norm(norm), m_order(static_cast<std::size_t>(vectors.count)) {
    for (std::int64_t i = 0; i < vectors.count; ++i) {
        m_order[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(i);
    }
    if (vectors.count == 0) {
        return;
    }
    // Every cell's place follows from its range, so the subtrees can be built apart: the top
    // cells level by level on the workers, then the subtrees below them, one per worker at a
    // time. The tree is the same for any number of workers.
    m_nodes.resize(cellCount(vectors.count));
    std::vector<Pending> level{{0, 0, static_cast<std::int32_t>(vectors.count)}};
    const unsigned workers = WorkerCount(threads, vectors.count / 4096 + 1);
    // Splits until there are at least eight cells per worker, so that uneven subtrees balance out.
    // Cells of one level cover disjoint ranges of m_order and write different nodes, so no lock is
    // needed. With one worker, build does everything from the root.
    while (workers > 1 && !level.empty() && level.size() < 8 * std::size_t{workers}) {
        std::vector<std::array<Pending, 2>> children(level.size());
        ForEachItem(
            workers, static_cast<std::int64_t>(level.size()), {}, [&](unsigned, std::int64_t c) {
                children[static_cast<std::size_t>(c)] = split(level[static_cast<std::size_t>(c)]);
            });
        level.clear();
        for (const auto& pair : children) {
            for (const Pending& child : pair) {
                if (child.last - child.first > 0) {
                    level.push_back(child);
                }
            }
        }
    }
    ForEachItem(workers, static_cast<std::int64_t>(level.size()), {},
                [&](unsigned, std::int64_t c) { build(level[static_cast<std::size_t>(c)]); });
}

void KdTree::build(const Pending& cell) {
    for (const Pending& child : split(cell)) {
        if (child.last - child.first > 0) {
            build(child);
        }
    }
}

// Splits the widest axis of the cell's range at its median; returns its children (empty
// ranges for a leaf).
std::array<KdTree::Pending, 2> KdTree::split(const Pending& cell) {
    const auto [self, first, last] = cell;
    Node& node = m_nodes[static_cast<std::size_t>(self)];
    // The node starts as a leaf, marked by the negative high that search tests; a split overwrites
    // it below.
    node = Node{0.0, first, last, -1, 0};
    if (last - first <= kLeafSize) {
        return {};
    }
    int axis = 0;
    double widest = -1.0;
    for (int d = 0; d < m_vectors.dim; ++d) {
        double lo = coordinate(m_order[static_cast<std::size_t>(first)], d);
        double hi = lo;
        for (std::int32_t p = first + 1; p < last; ++p) {
            const double v = coordinate(m_order[static_cast<std::size_t>(p)], d);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (hi - lo > widest) {
            widest = hi - lo;
            axis = d;
        }
    }
    // The low half gets the rounded-down count, as cellCounts assumes; another division would make
    // subtrees overlap in m_nodes.
    const std::int32_t mid = first + (last - first) / 2;
    std::nth_element(
        m_order.begin() + first, m_order.begin() + mid, m_order.begin() + last,
        [&](std::int32_t a, std::int32_t b) { return coordinate(a, axis) < coordinate(b, axis); });
    node.axis = axis;
    node.split = coordinate(m_order[static_cast<std::size_t>(mid)], axis);
    // The low child sits right behind its parent, the high child behind the whole low subtree. For
    // a root of 17 vectors the low half of 8 takes cell 1, so high is 2.
    node.high = self + 1 + static_cast<std::int32_t>(cellCount(mid - first));
    return {Pending{self + 1, first, mid}, Pending{node.high, mid, last}};
}

double KdTree::scaledDistance(std::int64_t i, std::int64_t j) const {
    const double* q = m_vectors.x.data() + i;
    const double* p = m_vectors.x.data() + j;
    const std::size_t step = static_cast<std::size_t>(m_vectors.delay);
    double acc = 0.0;
    for (int d = 0; d < m_vectors.dim; ++d) {
        const double diff = q[d * step] - p[d * step];
        acc = m_norm == Norm::Euclidean ? acc + diff * diff : std::max(acc, std::fabs(diff));
    }
    return acc;
}

// Visits the vectors of each leaf that may hold one within bound, i itself included, so visit must
// filter. It may also lower bound during the walk, which prunes cells already on the stack. Needs
// a non-empty tree.
template <class Visit>
void KdTree::search(std::int64_t i, double& bound, Visit visit) const {
    struct Pending {
        std::int32_t node;
        double gap;  // scaled distance from the query to the node's side of the split
    };
    // Each split takes one entry off and puts two on, so the stack grows by one per level; halving
    // a 32-bit count stays far below 128 levels.
    Pending stack[128];
    int top = 0;
    stack[top++] = {0, 0.0};
    while (top > 0) {
        const Pending p = stack[--top];
        // A gap equal to bound is still followed, as within accepts vectors exactly at the radius.
        if (p.gap > bound) {
            continue;
        }
        const Node& node = m_nodes[static_cast<std::size_t>(p.node)];
        if (node.high < 0) {
            for (std::int32_t pos = node.first; pos < node.last; ++pos) {
                const std::int64_t j = m_order[static_cast<std::size_t>(pos)];
                visit(j, scaledDistance(i, j));
            }
            continue;
        }
        const double diff = coordinate(i, node.axis) - node.split;
        const std::int32_t low = p.node + 1;
        const std::int32_t nearSide = diff < 0.0 ? low : node.high;
        const std::int32_t farSide = diff < 0.0 ? node.high : low;
        // The far side goes on first, so the near side is popped first and can tighten bound
        // early. The largest gap on the way down never exceeds the distance to a vector in the
        // cell, under either norm.
        stack[top++] = {farSide, std::max(p.gap, scaledGap(diff))};
        stack[top++] = {nearSide, p.gap};
    }
}

// A window of 5 leaves out i - 5 ... i + 5, a window of 0 only i. A negative floor lets identical
// vectors count; otherwise the distance must exceed the floor. Of equally distant vectors the
// first visited stays.
KdTree::Neighbour KdTree::nearest(std::int64_t i, std::int64_t window, double floor) const {
    Neighbour best;
    if (m_nodes.empty()) {
        return best;
    }
    const double scaledFloor = floor < 0.0 ? -1.0 : scaledGap(floor);
    double bound = std::numeric_limits<double>::infinity();
    search(i, bound, [&](std::int64_t j, double s) {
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

// Appends to out without clearing it, in tree order rather than by index or distance. The window
// works as in nearest.
void KdTree::within(std::int64_t i, double radius, std::int64_t window,
                    std::vector<std::int32_t>& out) const {
    if (m_nodes.empty()) {
        return;
    }
    double bound = scaledGap(radius);
    search(i, bound, [&](std::int64_t j, double s) {
        if (s <= bound && (j - i > window || i - j > window)) {
            out.push_back(static_cast<std::int32_t>(j));
        }
    });
}

}  // namespace kov
