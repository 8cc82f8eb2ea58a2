/*
 * Estimates how many delay coordinates a series needs, by two methods run side by side. For each
 * dimension m, forEachNeighbour searches the delay vectors cut to m components and hands on each
 * neighbour's distance and the gap in the next component; kennelAt turns these into shares of
 * false neighbours, caoAt into means. CalcFnn picks the dimensions only after the last m, since E1
 * and E2 are quotients of means at successive m. A refusal comes back as text in the result, a
 * stop as an empty optional.
 */
#include "fnn.h"

#include <algorithm>
#include <cmath>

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

// Calls `use(distance, added)` for every vector at dimension m with a neighbour at positive
// distance in `norm`, `added` being how far their (m+1)-th components lie apart; returns how
// many there were (1 when none, so that shares of them stay 0).
template <class Use>
double forEachNeighbour(const DelayVectors& v, int m, Norm norm, const FnnParams& p, double floor,
                        const std::stop_token& stop, Use use) {
    // The view keeps v.count although shorter vectors would fit more often, so component m exists
    // for every i and the figures at different m rest on the same vectors.
    const DelayVectors vm{v.x, v.delay, m, v.count};
    const KdTree tree(vm, norm);
    long used = 0;
    // A stop leaves only partial sums behind; CalcFnn polls the same token after each m and then
    // drops the whole result.
    for (std::int64_t i = 0; i < v.count && !stop.stop_requested(); ++i) {
        const KdTree::Neighbour nb = tree.nearest(i, p.theiler, floor);
        if (nb.index >= 0) {
            use(nb.distance, std::fabs(v.at(i, m) - v.at(nb.index, m)));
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
KennelShares kennelAt(const DelayVectors& v, int m, const FnnParams& p, double size, double floor,
                      const std::stop_token& stop) {
    long either = 0;
    long first = 0;
    long second = 0;
    const double n =
        forEachNeighbour(v, m, Norm::Euclidean, p, floor, stop, [&](double distance, double added) {
            // With distance 0.1, added 2 and size 4, the growth is 20 and passes the default rtol
            // of 15, while the new distance over size is about 0.5 and stays below atol. Such a
            // vector counts in first and once in either. One failing both also counts once in
            // either, so first + second can exceed it.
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
CaoMeans caoAt(const DelayVectors& v, int m, const FnnParams& p, double floor,
               const std::stop_token& stop) {
    double ratio = 0.0;
    double star = 0.0;
    const double n =
        forEachNeighbour(v, m, Norm::Maximum, p, floor, stop, [&](double distance, double added) {
            // In the maximum norm the distance at m + 1 is the larger of the two, so no second
            // search is needed and each ratio is at least 1: distance 0.2 with added 0.5 gives
            // 2.5, with added 0.1 it gives 1.
            ratio += std::max(distance, added) / distance;
            star += added;
        });
    return {ratio / n, star / n};
}

}  // namespace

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
    std::vector<CaoMeans> cao;
    // One step for each Kennel pass (m_max) and each Cao pass (m_max + 1), so the last advance
    // reports 100.
    const int steps = 2 * params.dimMax + 1;
    int done = 0;
    const auto advance = [&] {
        ++done;
        if (progress) {
            progress(done * 100 / steps);
        }
    };
    for (int m = 1; m <= params.dimMax + 1; ++m) {
        if (m <= params.dimMax) {
            const KennelShares k = kennelAt(v, m, params, size, floor, stop);
            r.falseShare.push_back(k.either);
            r.firstShare.push_back(k.first);
            r.secondShare.push_back(k.second);
            advance();
        }
        cao.push_back(caoAt(v, m, params, floor, stop));
        advance();
        if (stop.stop_requested()) {
            return std::nullopt;
        }
    }
    bool random = true;
    for (int m = 1; m <= params.dimMax; ++m) {
        const CaoMeans& now = cao[static_cast<std::size_t>(m - 1)];
        const CaoMeans& next = cao[static_cast<std::size_t>(m)];
        r.E1.push_back(now.E > 0.0 ? next.E / now.E : 0.0);
        r.E2.push_back(now.Estar > 0.0 ? next.Estar / now.Estar : 0.0);
        // A single m with E2 too far from 1, say 0.7, settles that the series is not random.
        random = random && std::fabs(r.E2.back() - 1.0) <= kCaoDeterminism;
    }
    for (int m = 1; m <= params.dimMax && r.fnnDim == 0; ++m) {
        r.fnnDim = r.falseShare[static_cast<std::size_t>(m - 1)] < kFnnEnough ? m : 0;
    }
    // E1[m] holds E1(m + 1), hence m < dimMax. For E1 = 0.3, 0.7, 0.95, 0.98 the changes are 0.4,
    // 0.25 and 0.03, so caoDim becomes 3.
    for (int m = 1; !random && m < params.dimMax && r.caoDim == 0; ++m) {
        const double change =
            r.E1[static_cast<std::size_t>(m)] - r.E1[static_cast<std::size_t>(m - 1)];
        r.caoDim = std::fabs(change) <= kCaoSaturated ? m : 0;
    }
    return r;
}

}  // namespace kov
