/*
 * Measures how much a series tells about itself tau steps later, for each delay up to a limit, and
 * picks a delay from that curve. The column is turned once into bin indexes, and all later steps
 * count those integers: workers fill the curve one delay at a time, then shuffled copies of the
 * indexes give the noise floor. The delay is chosen last because that needs both the whole curve
 * and the floor.
 */
#include "mutual_hist.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <tuple>

#include "neighbours.h"
#include "work_share.h"

namespace kov {

namespace {

// Needs range > 0. The column's maximum lands on bins itself and is clamped into the last bin:
// with 16 bins over 0 ... 1, 0.5 gives 8 and 1.0 gives 16, stored as 15.
std::vector<int> binIndexes(std::span<const double> x, int bins, double lo, double range) {
    std::vector<int> idx(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const int b = static_cast<int>((x[i] - lo) / range * bins);
        idx[i] = std::clamp(b, 0, bins - 1);
    }
    return idx;
}

// The information of the pairs (first[t], second[t]) of bin indexes.
double informationOf(std::span<const int> first, std::span<const int> second, int bins,
                     std::vector<double>& joint) {
    const std::size_t pairs = first.size();
    // The caller reuses this buffer of bins * bins cells, so the counts of its previous delay must
    // go first.
    std::fill(joint.begin(), joint.end(), 0.0);
    std::vector<double> p(static_cast<std::size_t>(bins), 0.0);
    std::vector<double> q(p.size(), 0.0);
    for (std::size_t t = 0; t < pairs; ++t) {
        const int a = first[t];
        const int b = second[t];
        joint[static_cast<std::size_t>(a * bins + b)] += 1.0;
        p[static_cast<std::size_t>(a)] += 1.0;
        q[static_cast<std::size_t>(b)] += 1.0;
    }
    const double n = static_cast<double>(pairs);
    double info = 0.0;
    for (int a = 0; a < bins; ++a) {
        for (int b = 0; b < bins; ++b) {
            const double c = joint[static_cast<std::size_t>(a * bins + b)];
            // An empty cell adds nothing and would bring ln 0 into the sum. In counts, p_ij / (p_i
            // q_j) becomes c n / (p q): four pairs, two in cell (0, 0) and two in (1, 1), give
            // twice 2/4 ln(2 * 4 / (2 * 2)), which is ln 2.
            if (c > 0.0) {
                info += c / n *
                        std::log(c * n /
                                 (p[static_cast<std::size_t>(a)] * q[static_cast<std::size_t>(b)]));
            }
        }
    }
    return info;
}

// Pairs idx[t] with idx[t + tau] through two overlapping views. CalcMutualHist keeps tau at N - 2
// or less, so at least two pairs remain.
double informationAt(std::span<const int> idx, int bins, int tau, std::vector<double>& joint) {
    const std::size_t pairs = idx.size() - static_cast<std::size_t>(tau);
    return informationOf(idx.first(pairs), idx.subspan(static_cast<std::size_t>(tau)), bins, joint);
}

// Mean and standard deviation of the information between the indexes and shuffled copies; the
// copies are drawn in turn, their information found on the workers.
std::pair<double, double> shuffledInformation(std::span<const int> idx, int bins,
                                              unsigned threads) {
    std::mt19937_64 rng(kMutualHistShuffleSeed);
    std::vector<std::vector<int>> shuffled(kMutualHistShuffles);
    std::vector<int> current(idx.begin(), idx.end());
    // Each copy shuffles the one before it further, on this thread alone, so the random sequence
    // does not depend on the number of workers.
    for (std::vector<int>& copy : shuffled) {
        // Fisher-Yates with the generator's raw output, the same on every platform.
        for (std::size_t i = current.size(); i > 1; --i) {
            std::swap(current[i - 1], current[static_cast<std::size_t>(rng() % i)]);
        }
        copy = current;
    }
    std::vector<double> info(shuffled.size());
    ForEachItem(threads, kMutualHistShuffles, {}, [&](unsigned, std::int64_t s) {
        std::vector<double> joint(static_cast<std::size_t>(bins) * static_cast<std::size_t>(bins));
        info[static_cast<std::size_t>(s)] =
            informationOf(idx, shuffled[static_cast<std::size_t>(s)], bins, joint);
    });
    double sum = 0.0;
    double squares = 0.0;
    for (const double i : info) {
        sum += i;
        squares += i * i;
    }
    const double mean = sum / kMutualHistShuffles;
    // The factor 8 / 7 makes this the sample variance of the eight values. Rounding can bring the
    // difference slightly below 0, where the square root would give NaN.
    const double variance = std::max(0.0, squares / kMutualHistShuffles - mean * mean) *
                            kMutualHistShuffles / (kMutualHistShuffles - 1);
    return {mean, std::sqrt(variance)};
}

// The noise floor of the curve, the first minimum that clears it, the decay delay and the
// warning, from the column's bin indexes.
void chooseDelay(MutualHistResult& r, std::span<const int> binIndexes, int bins, unsigned threads) {
    std::tie(r.floor, r.floorSpread) = shuffledInformation(binIndexes, bins, threads);
    const double limit = r.floorLimit();
    const std::vector<double>& info = r.information;
    r.decayDelay = -1;
    for (std::size_t tau = 1; tau < info.size() && r.decayDelay < 0; ++tau) {
        r.decayDelay = info[tau] <= limit ? static_cast<int>(tau) : -1;
    }
    r.firstMinimum = FirstMinimum(info);
    r.warning.clear();
    if (r.firstMinimum < 0) {
        r.warning = "the mutual information has no minimum in the delays";
    } else if (info[static_cast<std::size_t>(r.firstMinimum)] <= limit) {
        // Later minima are not tried. The decay delay is certain to be set here, as this minimum
        // itself lies at or below the limit.
        r.firstMinimum = -1;
        r.warning = "the first minimum lies within the noise floor; use the decay delay";
    }
}

}  // namespace

// Equality is allowed on the right only, so a plateau counts at its left end even if the curve
// falls again after it: 3, 2, 2, 1 gives 1. Fewer than three values give -1.
int FirstMinimum(std::span<const double> curve) {
    for (std::size_t t = 1; t + 1 < curve.size(); ++t) {
        if (curve[t] < curve[t - 1] && curve[t] <= curve[t + 1]) {
            return static_cast<int>(t);
        }
    }
    return -1;
}

std::optional<MutualHistResult> CalcMutualHist(std::span<const double> ts, int N, int D,
                                               const MutualHistParams& params,
                                               const EstimatorProgress& progress,
                                               std::stop_token stop) {
    MutualHistResult r;
    if (params.column < 0 || params.column >= D) {
        r.refusal = "the column does not exist";
        return r;
    }
    if (params.bins < 2 || params.bins > 1024 || params.maxDelay < 1) {
        r.refusal = "bins must lie in 2 ... 1024 and the largest delay be at least 1";
        return r;
    }
    if (params.maxDelay >= N - 1) {
        r.refusal = "the series is too short for the largest delay";
        return r;
    }
    std::vector<double> copy;
    const std::span<const double> x = ColumnSpan(ts, N, D, params.column, copy);
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    const double range = *hi - *lo;
    // Written as a negation so that a NaN range is refused too; binIndexes divides by it.
    if (!(range > 0.0) || !std::isfinite(range)) {
        r.refusal = "the column is constant";
        return r;
    }
    const std::vector<int> idx = binIndexes(x, params.bins, *lo, range);
    r.information.resize(static_cast<std::size_t>(params.maxDelay) + 1);
    // The delays are independent; each worker keeps a histogram.
    const unsigned workers = WorkerCount(params.threads, params.maxDelay + 1);
    std::vector<std::vector<double>> joints(
        workers, std::vector<double>(static_cast<std::size_t>(params.bins) * params.bins));
    std::atomic<int> done{0};
    const bool finished =
        ForEachItem(workers, params.maxDelay + 1, stop, [&](unsigned worker, std::int64_t tau) {
            r.information[static_cast<std::size_t>(tau)] =
                informationAt(idx, params.bins, static_cast<int>(tau), joints[worker]);
            // The count covers all workers but only worker 0 reports, so percentages may be
            // skipped and the last may be below 100.
            const int now = ++done;
            if (worker == 0 && progress) {
                progress(now * 100 / (params.maxDelay + 1));
            }
        });
    if (!finished) {
        return std::nullopt;
    }
    chooseDelay(r, idx, params.bins, params.threads);
    return r;
}

}  // namespace kov
