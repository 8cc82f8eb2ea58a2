#include "fnn.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "neighbours.h"

namespace kov {

namespace {

std::string checkParams(const FnnParams& p, int N, int D) {
    if (p.column < 0 || p.column >= D) {
        return "the column does not exist";
    }
    if (p.delay < 1 || p.dimMax < 1 || p.theiler < 0) {
        return "delay and highest dimension must be at least 1, the Theiler window not negative";
    }
    if (!(p.rtol > 0.0) || !(p.atol > 0.0)) {
        return "the tolerances must be positive";
    }
    if (DelayVectorCount(N, p.delay, p.dimMax + 2) < 2 * (p.theiler + 2)) {
        return "the series is too short for this delay and dimension";
    }
    return {};
}

// A vector's nearest neighbour at dimension m: their distance (infinite when there is none) and
// how far their (m+1)-th components lie apart.
struct Found {
    double distance = HUGE_VAL;
    double added = 0.0;
};
using Neighbours = std::vector<Found>;

// The nearest neighbour of every vector at dimension m in `norm`, from a k-d tree.
Neighbours treeNeighbours(const DelayVectors& v, int m, Norm norm, int theiler, double floor,
                          const std::stop_token& stop) {
    const DelayVectors vm{v.x, v.delay, m, v.count};
    const KdTree tree(vm, norm);
    Neighbours out(static_cast<std::size_t>(v.count));
    for (std::int64_t i = 0; i < v.count && !stop.stop_requested(); ++i) {
        if (const KdTree::Neighbour nb = tree.nearest(i, theiler, floor); nb.index >= 0) {
            out[static_cast<std::size_t>(i)] = {nb.distance,
                                                std::fabs(v.at(i, m) - v.at(nb.index, m))};
        }
    }
    return out;
}

// The nearest neighbours of every vector at the dimensions first ... last in both norms, from
// one sweep over all pairs outside the window, each pair's distances growing one component at a
// time. In a high dimension a k-d tree compares nearly every pair anyway; the sweep does so
// once for all dimensions, and leaves a pair as soon as its distance (which only grows with
// the dimension) reaches the largest nearest distance either of its vectors has left to beat.
class PairSweep {
public:
    PairSweep(const DelayVectors& v, int first, int last, int theiler, double floor)
        : m_v(v),
          m_first(first),
          m_rows(last - first + 1),
          m_theiler(theiler),
          m_floor(floor),
          m_cells(static_cast<std::size_t>(v.count) * static_cast<std::size_t>(m_rows)),
          m_ceiling(static_cast<std::size_t>(v.count)) {}

    // False when stopped; `progress` gets the share of the pairs done.
    bool run(const std::function<void(double)>& progress, const std::stop_token& stop) {
        const std::int64_t n = m_v.count;
        const double pairs = 0.5 * static_cast<double>(n - m_theiler - 1) * (n - m_theiler);
        double done = 0.0;
        for (std::int64_t i = 0; i < n; ++i) {
            if (stop.stop_requested()) {
                return false;
            }
            for (std::int64_t j = i + m_theiler + 1; j < n; ++j) {
                follow(i, j);
            }
            done += static_cast<double>(std::max<std::int64_t>(0, n - i - m_theiler - 1));
            if (progress) {
                progress(done / pairs);
            }
        }
        return true;
    }

    Neighbours neighbours(int m, Norm norm) const {
        Neighbours out(static_cast<std::size_t>(m_v.count));
        for (std::size_t i = 0; i < out.size(); ++i) {
            const Cell& c = m_cells[i * static_cast<std::size_t>(m_rows) +
                                    static_cast<std::size_t>(m - m_first)];
            out[i] = norm == Norm::Euclidean ? Found{std::sqrt(c.squared), c.squaredAdded}
                                             : Found{c.largest, c.largestAdded};
        }
        return out;
    }

private:
    // One vector's nearest distances at one dimension and the added components' gaps.
    struct Cell {
        double squared = HUGE_VAL;  // Euclidean, squared
        double squaredAdded = 0.0;
        double largest = HUGE_VAL;  // maximum norm
        double largestAdded = 0.0;
    };
    // The largest nearest distance of a vector over its dimensions, in both norms.
    struct Ceiling {
        double squared = HUGE_VAL;
        double largest = HUGE_VAL;
    };

    Cell* cellsOf(std::int64_t i) {
        return m_cells.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(m_rows);
    }

    void follow(std::int64_t i, std::int64_t j) {
        Cell* ci = cellsOf(i);
        Cell* cj = cellsOf(j);
        Ceiling& hi = m_ceiling[static_cast<std::size_t>(i)];
        Ceiling& hj = m_ceiling[static_cast<std::size_t>(j)];
        const int last = m_first + m_rows - 1;
        double squared = 0.0;
        double largest = 0.0;
        for (int m = 1; m <= last; ++m) {
            const double diff = m_v.at(i, m - 1) - m_v.at(j, m - 1);
            squared += diff * diff;
            largest = std::max(largest, std::fabs(diff));
            if (squared >= hi.squared && squared >= hj.squared && largest >= hi.largest &&
                largest >= hj.largest) {
                return;
            }
            if (m >= m_first) {
                const double added = std::fabs(m_v.at(i, m) - m_v.at(j, m));
                const std::size_t row = static_cast<std::size_t>(m - m_first);
                offer(ci, hi, row, squared, largest, added);
                offer(cj, hj, row, squared, largest, added);
            }
        }
    }

    void offer(Cell* cells, Ceiling& ceiling, std::size_t row, double squared, double largest,
               double added) const {
        Cell& c = cells[row];
        bool lowered = false;
        if (squared > m_floor * m_floor && squared < c.squared) {
            lowered = lowered || c.squared >= ceiling.squared;
            c.squared = squared;
            c.squaredAdded = added;
        }
        if (largest > m_floor && largest < c.largest) {
            lowered = lowered || c.largest >= ceiling.largest;
            c.largest = largest;
            c.largestAdded = added;
        }
        if (lowered) {
            ceiling.squared = ceiling.largest = 0.0;
            for (int r = 0; r < m_rows; ++r) {
                ceiling.squared = std::max(ceiling.squared, cells[r].squared);
                ceiling.largest = std::max(ceiling.largest, cells[r].largest);
            }
        }
    }

    const DelayVectors& m_v;
    int m_first;
    int m_rows;
    std::int64_t m_theiler;
    double m_floor;
    std::vector<Cell> m_cells;  // per vector, its dimensions first ... last
    std::vector<Ceiling> m_ceiling;
};

// Calls `use(distance, added)` for every vector at dimension m with a neighbour at positive
// distance; returns how many there were (1 when none, so that shares of them stay 0).
template <class Use>
double forEachNeighbour(const Neighbours& neighbours, Use use) {
    long used = 0;
    for (const Found& nb : neighbours) {
        if (std::isfinite(nb.distance)) {
            use(nb.distance, nb.added);
            ++used;
        }
    }
    return used > 0 ? static_cast<double>(used) : 1.0;
}

struct KennelShares {
    double either = 0.0;
    double first = 0.0;
    double second = 0.0;
};

// Kennel's criteria at dimension m over the vectors with a neighbour at positive distance.
KennelShares kennelAt(const Neighbours& neighbours, const FnnParams& p, double size) {
    long either = 0;
    long first = 0;
    long second = 0;
    const double n = forEachNeighbour(neighbours, [&](double distance, double added) {
        const bool grows = added / distance > p.rtol;
        const bool large = std::sqrt(distance * distance + added * added) / size > p.atol;
        first += grows ? 1 : 0;
        second += large ? 1 : 0;
        either += grows || large ? 1 : 0;
    });
    return {either / n, first / n, second / n};
}

struct CaoMeans {
    double E = 0.0;      // mean of the distance ratio a(i, m)
    double Estar = 0.0;  // mean of |x_(i+m tau) - x_(n+m tau)|
};

// Cao's means at dimension m with neighbours in the maximum norm.
CaoMeans caoAt(const Neighbours& neighbours) {
    double ratio = 0.0;
    double star = 0.0;
    const double n = forEachNeighbour(neighbours, [&](double distance, double added) {
        ratio += std::max(distance, added) / distance;
        star += added;
    });
    return {ratio / n, star / n};
}

}  // namespace

void ChooseCaoDimension(FnnResult& r) {
    r.caoDim = 0;
    r.warning.clear();
    r.caoE2Min = r.E2.empty() ? 0.0 : *std::min_element(r.E2.begin(), r.E2.end());
    const bool random = std::all_of(
        r.E2.begin(), r.E2.end(), [](double e2) { return std::fabs(e2 - 1.0) <= kCaoDeterminism; });
    if (random) {
        r.warning = "E2 stays within 0.1 of 1 for every m: the series looks random";
        return;
    }
    for (std::size_t m = 1; m < r.E1.size() && r.caoDim == 0; ++m) {
        const double e1 = r.E1[m - 1];
        r.caoDim =
            e1 >= kCaoNearOne && std::fabs(r.E1[m] - e1) <= kCaoSaturated ? static_cast<int>(m) : 0;
    }
}

std::optional<FnnResult> CalcFnn(std::span<const double> ts, int N, int D, const FnnParams& params,
                                 const EstimatorProgress& progress, std::stop_token stop) {
    FnnResult r;
    if (std::string why = checkParams(params, N, D); !why.empty()) {
        r.refusal = std::move(why);
        return r;
    }
    const std::vector<double> x = SeriesColumn(ts, N, D, params.column);
    const double size = std::sqrt(ColumnVariance(x));
    const double floor = kRoundingShare * ColumnRange(x);
    if (!(size > 0.0) || !std::isfinite(size)) {
        r.refusal = "the column is constant";
        return r;
    }
    // Every dimension reads one component beyond m, up to m_max + 1 for E*(m_max + 1).
    const DelayVectors v{x, params.delay, params.dimMax + 2,
                         DelayVectorCount(N, params.delay, params.dimMax + 2)};
    // The k-d tree serves the low dimensions, one sweep over the pairs the higher ones.
    const int treeLast = std::min(params.dimMax + 1, kFnnTreeDimensions);
    std::optional<PairSweep> sweep;
    // Progress in searches: one per norm and dimension, the sweep's share first.
    const int steps = 2 * params.dimMax + 1;
    const int sweepSteps = steps - std::min(treeLast, params.dimMax) - treeLast;
    if (treeLast < params.dimMax + 1) {
        sweep.emplace(v, treeLast + 1, params.dimMax + 1, params.theiler, floor);
        const auto share = [&](double done) {
            if (progress) {
                progress(static_cast<int>(done * sweepSteps * 100 / steps));
            }
        };
        if (!sweep->run(share, stop)) {
            return std::nullopt;
        }
    }
    const auto neighboursAt = [&](int m, Norm norm) {
        return m <= treeLast ? treeNeighbours(v, m, norm, params.theiler, floor, stop)
                             : sweep->neighbours(m, norm);
    };
    std::vector<CaoMeans> cao;
    int done = sweepSteps;
    const auto advance = [&](int m) {
        done += m <= treeLast ? 1 : 0;
        if (progress) {
            progress(done * 100 / steps);
        }
    };
    for (int m = 1; m <= params.dimMax + 1; ++m) {
        if (m <= params.dimMax) {
            const KennelShares k = kennelAt(neighboursAt(m, Norm::Euclidean), params, size);
            r.falseShare.push_back(k.either);
            r.firstShare.push_back(k.first);
            r.secondShare.push_back(k.second);
            advance(m);
        }
        cao.push_back(caoAt(neighboursAt(m, Norm::Maximum)));
        advance(m);
        if (stop.stop_requested()) {
            return std::nullopt;
        }
    }
    for (int m = 1; m <= params.dimMax; ++m) {
        const CaoMeans& now = cao[static_cast<std::size_t>(m - 1)];
        const CaoMeans& next = cao[static_cast<std::size_t>(m)];
        r.E1.push_back(now.E > 0.0 ? next.E / now.E : 0.0);
        r.E2.push_back(now.Estar > 0.0 ? next.Estar / now.Estar : 0.0);
    }
    for (int m = 1; m <= params.dimMax && r.fnnDim == 0; ++m) {
        r.fnnDim = r.falseShare[static_cast<std::size_t>(m - 1)] < kFnnEnough ? m : 0;
    }
    ChooseCaoDimension(r);
    return r;
}

}  // namespace kov
