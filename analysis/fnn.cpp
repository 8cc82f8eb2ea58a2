#include "fnn.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include "neighbours.h"
#include "work_share.h"

namespace kov {

namespace {

std::string checkParams(const FnnParams& p, int N, int D) {
    if (p.column < 0 || p.column >= D) {
        return "the column does not exist";
    }
    if (p.delay < 1 || p.dimMax < 1 || p.theiler < 0) {
        return "delay and highest dimension must be at least 1, the Theiler window not negative";
    }
    // The negated form refuses NaN as well, which a test for <= 0 would let through.
    if (!(p.rtol > 0.0) || !(p.atol > 0.0)) {
        return "the tolerances must be positive";
    }
    // Even if a vector rules out itself and theiler others on both sides, that is 2 theiler + 1
    // vectors, and the 2 theiler + 4 asked for here still leave candidates.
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

// What the criteria need of the neighbours at one dimension: Kennel's counts (Euclidean) or
// Cao's sums (maximum norm), over the vectors with a neighbour at positive distance.
struct NeighbourSums {
    long used = 0;
    long either = 0;
    long first = 0;
    long second = 0;
    double ratio = 0.0;  // of the distance ratio a(i, m)
    double star = 0.0;   // of |x_(i+m tau) - x_(n+m tau)|

    void add(const NeighbourSums& block) {
        used += block.used;
        either += block.either;
        first += block.first;
        second += block.second;
        ratio += block.ratio;
        star += block.star;
    }
    // The count the shares and means divide by (1 when none, so that they stay 0).
    double count() const { return used > 0 ? static_cast<double>(used) : 1.0; }
};

// Vectors summed into one partial sum: the blocks are merged in order, so the sums do not
// depend on the number of threads.
constexpr std::int64_t kFnnBlock = 4096;

// Cao's means at one dimension.
struct CaoMeans {
    double E = 0.0;      // mean of the distance ratio a(i, m)
    double Estar = 0.0;  // mean of |x_(i+m tau) - x_(n+m tau)|
};

// The sums at one dimension over every vector's neighbour found(i), in blocks on the workers.
// Empty when stopped.
template <class FindNeighbour>
std::optional<NeighbourSums> sumNeighbours(std::int64_t count, Norm norm, const FnnParams& p,
                                           double size, const std::stop_token& stop,
                                           FindNeighbour found) {
    const auto block = [&](unsigned, std::int64_t first, std::int64_t last) {
        NeighbourSums sums;
        for (std::int64_t i = first; i < last && !stop.stop_requested(); ++i) {
            const Found nb = found(i);
            if (!std::isfinite(nb.distance)) {
                continue;
            }
            ++sums.used;
            if (norm == Norm::Euclidean) {
                const bool grows = nb.added / nb.distance > p.rtol;
                const bool large =
                    std::sqrt(nb.distance * nb.distance + nb.added * nb.added) / size > p.atol;
                sums.first += grows ? 1 : 0;
                sums.second += large ? 1 : 0;
                sums.either += grows || large ? 1 : 0;
            } else {
                sums.ratio += std::max(nb.distance, nb.added) / nb.distance;
                sums.star += nb.added;
            }
        }
        return sums;
    };
    NeighbourSums total;
    if (!ForEachBlockInOrder<NeighbourSums>(p.threads, count, kFnnBlock, stop, block,
                                            [&](NeighbourSums&& b) { total.add(b); })) {
        return std::nullopt;
    }
    return total;
}

// The nearest neighbours of every vector at the dimensions first ... last in both norms, from a
// sweep over all pairs outside the window, each pair's distances growing one component at a
// time. In a high dimension a k-d tree compares nearly every pair anyway; the sweep does so
// once for all dimensions, and leaves a pair as soon as its distance (which only grows with
// the dimension) reaches the largest nearest distance the vector has left to beat. Each vector
// looks at its partners in rising time, so ties go to the earliest partner, and the vectors
// are shared among the workers.
class PairSweep {
public:
    PairSweep(const DelayVectors& v, int first, int last, int theiler, double floor)
        : m_v(v),
          m_first(first),
          m_rows(last - first + 1),
          m_theiler(theiler),
          m_floor(floor),
          m_cells(static_cast<std::size_t>(v.count) * static_cast<std::size_t>(m_rows)) {}

    // False when stopped; `progress` gets the share of the vectors done, from the calling
    // thread.
    bool run(unsigned threads, const std::function<void(double)>& progress,
             const std::stop_token& stop) {
        const std::int64_t n = m_v.count;
        std::atomic<std::int64_t> done{0};
        return ForEachItem(threads, (n + kSweepBlock - 1) / kSweepBlock, stop,
                           [&](unsigned worker, std::int64_t b) {
                               const std::int64_t last = std::min(n, (b + 1) * kSweepBlock);
                               for (std::int64_t i = b * kSweepBlock; i < last; ++i) {
                                   sweep(i);
                               }
                               const std::int64_t now = done += last - b * kSweepBlock;
                               if (worker == 0 && progress) {
                                   progress(static_cast<double>(now) / static_cast<double>(n));
                               }
                           });
    }

    Found neighbour(std::int64_t i, int m, Norm norm) const {
        const Cell& c = m_cells[static_cast<std::size_t>(i) * static_cast<std::size_t>(m_rows) +
                                static_cast<std::size_t>(m - m_first)];
        return norm == Norm::Euclidean ? Found{std::sqrt(c.squared), c.squaredAdded}
                                       : Found{c.largest, c.largestAdded};
    }

private:
    static constexpr std::int64_t kSweepBlock = 16;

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

    void sweep(std::int64_t i) {
        Cell* cells =
            m_cells.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(m_rows);
        Ceiling ceiling;
        for (std::int64_t j = 0; j < m_v.count; ++j) {
            if (j - i > m_theiler || i - j > m_theiler) {
                follow(i, j, cells, ceiling);
            }
        }
    }

    void follow(std::int64_t i, std::int64_t j, Cell* cells, Ceiling& ceiling) const {
        const int last = m_first + m_rows - 1;
        double squared = 0.0;
        double largest = 0.0;
        for (int m = 1; m <= last; ++m) {
            const double diff = m_v.at(i, m - 1) - m_v.at(j, m - 1);
            squared += diff * diff;
            largest = std::max(largest, std::fabs(diff));
            if (squared >= ceiling.squared && largest >= ceiling.largest) {
                return;
            }
            if (m >= m_first) {
                const double added = std::fabs(m_v.at(i, m) - m_v.at(j, m));
                offer(cells, ceiling, static_cast<std::size_t>(m - m_first), squared, largest,
                      added);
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
};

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
    std::vector<double> copy;
    const std::span<const double> x = ColumnSpan(ts, N, D, params.column, copy);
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
        if (!sweep->run(params.threads, share, stop)) {
            return std::nullopt;
        }
    }
    std::vector<CaoMeans> cao;
    int done = sweepSteps;
    const auto advance = [&](int m) {
        done += m <= treeLast ? 1 : 0;
        if (progress) {
            progress(done * 100 / steps);
        }
    };
    for (int m = 1; m <= params.dimMax + 1; ++m) {
        // The tree's cells do not depend on the norm, so one tree serves both.
        std::optional<KdTree> tree;
        if (m <= treeLast) {
            tree.emplace(DelayVectors{v.x, v.delay, m, v.count}, Norm::Euclidean, params.threads);
        }
        const auto sumsAt = [&](Norm norm) {
            if (tree) {
                tree->setNorm(norm);
            }
            return sumNeighbours(v.count, norm, params, size, stop, [&](std::int64_t i) {
                if (!tree) {
                    return sweep->neighbour(i, m, norm);
                }
                const KdTree::Neighbour nb = tree->nearest(i, params.theiler, floor);
                return nb.index < 0 ? Found{}
                                    : Found{nb.distance, std::fabs(v.at(i, m) - v.at(nb.index, m))};
            });
        };
        if (m <= params.dimMax) {
            const std::optional<NeighbourSums> k = sumsAt(Norm::Euclidean);
            if (!k) {
                return std::nullopt;
            }
            r.falseShare.push_back(static_cast<double>(k->either) / k->count());
            r.firstShare.push_back(static_cast<double>(k->first) / k->count());
            r.secondShare.push_back(static_cast<double>(k->second) / k->count());
            advance(m);
        }
        const std::optional<NeighbourSums> c = sumsAt(Norm::Maximum);
        if (!c) {
            return std::nullopt;
        }
        cao.push_back({c->ratio / c->count(), c->star / c->count()});
        advance(m);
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
