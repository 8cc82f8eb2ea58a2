/*
 * Computes correlation sums of a column's delay vectors over logarithmically spaced radii, and
 * from them the local slopes, the entropies and a plateau that yields D2 and K2. CalcCorrSum
 * checks the parameters, takes the radius scale from the smallest and largest distances, counts
 * pairs, fills the curves and then searches for a plateau. The plateau can be chosen again later
 * on the same result, by radius limits or by tolerances, without counting anew. Both ways store
 * their choice through setPlateau, which reads the curves and the vector count already in the
 * result.
 */
#include "corrsum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Kov_memory.h"
#include "dimension_pairs.h"
#include "neighbours.h"

namespace kov {

namespace {

// Marks slopes and entropies with too few pairs; the plateau code skips them by testing for finite
// values.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Returns the reason for a refusal, or an empty string when the parameters can be used.
std::string checkParams(const CorrSumParams& p, int N, int D) {
    if (p.column < 0 || p.column >= D) {
        return "the column does not exist";
    }
    if (p.delay < 1 || p.dimMax < 1) {
        return "delay and highest dimension must be at least 1";
    }
    // Written as negated comparisons so that NaN is refused too.
    if (!(p.agreement > 0.0) || !(p.flatness > 0.0)) {
        return "the plateau tolerances must be positive";
    }
    const std::int64_t n = DelayVectorCount(N, p.delay, p.dimMax + 1);
    const std::int64_t w =
        p.theiler >= 0 ? p.theiler : static_cast<std::int64_t>(p.dimMax - 1) * p.delay + 1;
    // With dimMax 5, delay 3 and a negative theiler, w is 4 * 3 + 1 = 13, so at least 23 vectors
    // are needed.
    if (n < w + 10) {
        return "the series is too short for this delay, dimension and Theiler window";
    }
    return {};
}

// Fills sums, slopes and K2 from the counts of the pairs outside the window.
void fillCurves(CorrSumResult& r, const CorrSumCounts& counts) {
    // Row m - 1 holds dimension m. The last row, dimension mMax + 1, gets sums but no slopes: it
    // only serves the entropy of the row before it.
    const int dims = counts.dims;
    const std::size_t bins = r.eps.size();
    r.sums.assign(static_cast<std::size_t>(dims) * bins, 0.0);
    r.pairs.assign(r.sums.size(), 0.0);
    const std::vector<std::uint64_t>& below = counts.within;
    for (std::size_t i = 0; i < r.sums.size(); ++i) {
        r.pairs[i] = static_cast<double>(below[i]);
        r.sums[i] = r.pairs[i] / counts.among[i];
    }
    r.sampledFrom = counts.sampledFrom < kCorrBins ? counts.sampledFrom : -1;
    const int mMax = dims - 1;
    r.slopes.assign(static_cast<std::size_t>(mMax) * bins, kNaN);
    r.entropy.assign(r.slopes.size(), kNaN);
    const double tauTime = r.delay * r.t_sec;
    for (int m = 1; m <= mMax; ++m) {
        const std::size_t row = static_cast<std::size_t>(m - 1) * bins;
        // The central difference needs a bin on either side, so the first and last bins stay NaN.
        for (std::size_t b = 1; b + 1 < bins; ++b) {
            if (below[row + b - 1] >= static_cast<std::uint64_t>(kCorrSumMinPairs)) {
                r.slopes[row + b] =
                    (std::log(r.sums[row + b + 1]) - std::log(r.sums[row + b - 1])) /
                    (std::log(r.eps[b + 1]) - std::log(r.eps[b - 1]));
            }
        }
        // Sums of 0.02 at m and 0.01 at m + 1 with delay 5 and t_sec 0.1 give ln 2 / 0.5 = 1.386.
        // The pair minimum is tested on the higher dimension, the divisor.
        for (std::size_t b = 0; b < bins; ++b) {
            const std::uint64_t next = below[row + bins + b];
            if (next >= static_cast<std::uint64_t>(kCorrSumMinPairs)) {
                r.entropy[row + b] = std::log(r.sums[row + b] / r.sums[row + bins + b]) / tauTime;
            }
        }
    }
}

// The three highest dimensions with slopes (fewer when m_max < 3).
std::vector<int> topDimensions(const CorrSumResult& r) {
    std::vector<int> dims;
    for (int m = r.dimMax(); m >= 1 && dims.size() < 3; --m) {
        dims.push_back(m);
    }
    return dims;
}

bool definedAt(const CorrSumResult& r, const std::vector<int>& dims, int b) {
    return std::all_of(dims.begin(), dims.end(),
                       [&](int m) { return std::isfinite(r.slope(m, b)); });
}

// Takes the mean slope over all given dimensions and bins, then tests each bin against it. With
// mean 2, flatness 0.1 and agreement 0.05, slopes must lie within 1.8 to 2.2 and differ by at most
// 0.1 between dimensions in one bin.
bool qualifies(const CorrSumResult& r, const std::vector<int>& dims, int first, int last,
               double agreement, double flatness) {
    double mean = 0.0;
    for (int b = first; b <= last; ++b) {
        for (int m : dims) {
            mean += r.slope(m, b);
        }
    }
    mean /= static_cast<double>(dims.size()) * (last - first + 1);
    // Both tolerances are shares of the mean, so they make sense only when it is positive.
    if (!(mean > 0.0)) {
        return false;
    }
    for (int b = first; b <= last; ++b) {
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        for (int m : dims) {
            const double s = r.slope(m, b);
            lo = std::min(lo, s);
            hi = std::max(hi, s);
            if (std::fabs(s - mean) > flatness * mean) {
                return false;
            }
        }
        if (hi - lo > agreement * mean) {
            return false;
        }
    }
    return true;
}

// "D2 = 15.6 cannot be resolved with 16384 points (2 log10 N = 8.43)", or empty when it can.
std::string unresolvable(const CorrSumResult& r) {
    if (!(r.d2 > r.resolvable())) {
        return {};
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "D2 = %.2f cannot be resolved with %lld points (2 log10 N = %.2f)", r.d2,
                  static_cast<long long>(r.vectors), r.resolvable());
    return text;
}

// Averages over the highest dimension alone. Slopes and entropies are counted separately because a
// bin may have one without the other. The warning comes last, since it judges the new d2.
void setPlateau(CorrSumResult& r, int first, int last) {
    r.plateauFirst = first;
    r.plateauLast = last;
    double d2 = 0.0;
    double k2 = 0.0;
    int slopes = 0;
    int entropies = 0;
    for (int b = first; b <= last; ++b) {
        if (const double s = r.slope(r.dimMax(), b); std::isfinite(s)) {
            d2 += s;
            ++slopes;
        }
        if (const double k = r.k2At(r.dimMax(), b); std::isfinite(k)) {
            k2 += k;
            ++entropies;
        }
    }
    r.d2 = slopes > 0 ? d2 / slopes : 0.0;
    r.k2 = entropies > 0 ? k2 / entropies : 0.0;
    r.warning = unresolvable(r);
}

void clearPlateau(CorrSumResult& r) {
    r.plateauFirst = r.plateauLast = -1;
    r.d2 = r.k2 = 0.0;
    r.warning.clear();
}

}  // namespace

// 1000 vectors give 6; without vectors the result is 0 and the logarithm is not taken.
double CorrSumResult::resolvable() const {
    return vectors > 0 ? 2.0 * std::log10(static_cast<double>(vectors)) : 0.0;
}

// Returns nullopt when stopped, a result with only a refusal when the input cannot be used, and
// otherwise the filled curves, with or without a plateau.
std::optional<CorrSumResult> CalcCorrSum(std::span<const double> ts, int N, int D, double t_sec,
                                         const CorrSumParams& params,
                                         const EstimatorProgress& progress, std::stop_token stop) {
    CorrSumResult r;
    r.t_sec = TimeUnit(t_sec);
    r.delay = params.delay;
    if (std::string why = checkParams(params, N, D); !why.empty()) {
        r.refusal = std::move(why);
        return r;
    }
    const int dims = params.dimMax + 1;
    // Declared at this level because x may view it, and x is used until the counting ends.
    std::vector<double> copy;
    const std::span<const double> x = ColumnSpan(ts, N, D, params.column, copy);
    const std::int64_t n = DelayVectorCount(N, params.delay, dims);
    // Must stay the same rule as in checkParams, which tested the series length against it.
    const std::int64_t window =
        params.theiler >= 0 ? params.theiler
                            : static_cast<std::int64_t>(params.dimMax - 1) * params.delay + 1;
    const double range = ColumnRange(x);
    if (!(range > 0.0) || !std::isfinite(range)) {
        r.refusal = "the column is constant";
        return r;
    }
    // The smallest positive nearest-neighbour distance outside the window at dimension m - 2.
    CorrPairSet low;
    low.x = x;
    low.n = n;
    low.delay = params.delay;
    // The floor of 1 covers dimMax 1 and 2.
    low.dims = std::max(1, params.dimMax - 2);
    low.window = window;
    low.norm = params.norm;
    const double smallest = CorrSmallestDistance(low, kRoundingShare * range, params.threads, stop);
    // Checked before the distance is judged, so that a stopped search is not reported as a
    // refusal.
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    if (!std::isfinite(smallest)) {
        r.refusal = "every pair outside the Theiler window is at distance 0 (up to rounding)";
        return r;
    }
    // No coordinate difference exceeds the range. Otherwise dims squared differences add up: range
    // 2 in 4 dimensions gives at most 4.
    const double largest =
        params.norm == Norm::Maximum ? range : range * std::sqrt(static_cast<double>(dims));
    // The pair counting's bins start at a single-precision radius.
    if (!(smallest >= std::numeric_limits<float>::min()) ||
        !(largest < std::numeric_limits<float>::max())) {
        r.refusal = "the data's distances lie outside single precision";
        return r;
    }
    CorrBinScale scale;
    scale.epsmin = static_cast<float>(smallest);
    // Taken from the rounded float, so that the logarithm and epsmin describe the same radius.
    scale.logEpsmin = std::log10(static_cast<double>(scale.epsmin));
    // The minimum width keeps the radii ascending even when the largest and smallest distances
    // coincide.
    scale.delta = std::max(1e-6, (std::log10(largest) - scale.logEpsmin) / kCorrBins);
    r.eps.resize(kCorrBins);
    for (int b = 0; b < kCorrBins; ++b) {
        // Each radius is the upper edge of its bin, hence b + 1; the last one reaches the largest
        // distance.
        r.eps[static_cast<std::size_t>(b)] =
            std::pow(10.0, scale.logEpsmin + (b + 1) * scale.delta);
    }
    const CorrBinTable table(scale);
    CorrPairSet set;
    set.x = x;
    set.n = n;
    set.delay = params.delay;
    set.dims = dims;
    set.window = window;
    set.norm = params.norm;
    const std::optional<CorrSumCounts> counts =
        CountCorrSums(set, table, params.pairs, params.threads, progress, stop);
    if (!counts) {
        return std::nullopt;
    }
    r.dims = dims;
    // Needed before the plateau search, whose resolution test reads it.
    r.vectors = n;
    r.norm = params.norm;
    fillCurves(r, *counts);
    AutoCorrSumPlateau(r, params.agreement, params.flatness);
    return r;
}

// Spans the first to the last bin that has a slope and a radius within lo to hi, both included.
// Gaps between them are allowed and left out of the averages. No tolerance is applied, and true
// may come with a warning. Without a matching bin the former plateau is cleared.
bool SetCorrSumPlateau(CorrSumResult& r, double lo, double hi) {
    int first = -1;
    int last = -1;
    for (int b = 0; b < static_cast<int>(r.eps.size()); ++b) {
        const double e = r.eps[static_cast<std::size_t>(b)];
        if (e >= lo && e <= hi && std::isfinite(r.slope(r.dimMax(), b))) {
            first = first < 0 ? b : first;
            last = b;
        }
    }
    if (first < 0) {
        clearPlateau(r);
        return false;
    }
    setPlateau(r, first, last);
    return true;
}

bool AutoCorrSumPlateau(CorrSumResult& r, double agreement, double flatness) {
    clearPlateau(r);
    const std::vector<int> dims = topDimensions(r);
    const int bins = static_cast<int>(r.eps.size());
    int bestFirst = -1;
    int bestLast = -1;
    for (int a = 0; a < bins; ++a) {
        // A run ends at the first bin lacking a slope, but not at a failed test: more bins shift
        // the mean, so a longer run may still qualify.
        for (int b = a; b < bins && definedAt(r, dims, b); ++b) {
            // The strict comparison keeps the earlier of two equally long runs, the one at smaller
            // radii. The costly test comes last.
            if (b - a + 1 >= kCorrSumMinPlateau && b - a > bestLast - bestFirst &&
                qualifies(r, dims, a, b, agreement, flatness)) {
                bestFirst = a;
                bestLast = b;
            }
        }
    }
    if (bestFirst < 0) {
        r.warning = kCorrSumNoPlateau;
        return false;
    }
    setPlateau(r, bestFirst, bestLast);
    if (!r.warning.empty()) {
        // Saved first because clearPlateau wipes the warning; the caller gets the reason but no
        // D2.
        const std::string why = r.warning;
        clearPlateau(r);
        r.warning = why;
        return false;
    }
    return true;
}

}  // namespace kov
