#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "dimension_pairs.h"

// The pair loop of the correlation integral written out plainly, as the reference the fast
// counting is held to.
namespace kov {

inline CorrBinScale scaleFor(double range, int dims) {
    CorrBinScale scale;
    scale.epsmin = 1.0f / 8192.0f;
    scale.logEpsmin = std::log10(static_cast<double>(scale.epsmin));
    const float r = static_cast<float>(range);
    const double epsmax = std::sqrt(static_cast<double>(r * r * static_cast<float>(dims)));
    scale.delta = std::log10(epsmax / scale.epsmin) / kCorrBins;
    return scale;
}

// The bin exactly as the pair loop of the method defines it, written out independently.
inline int plainBin(double s, const CorrBinScale& scale) {
    const float dist = static_cast<float>(std::sqrt(s));
    if (dist <= scale.epsmin) {
        return 0;
    }
    const double z =
        (std::log10(static_cast<double>(dist)) - std::log10(static_cast<double>(scale.epsmin))) /
        scale.delta;
    return z >= kCorrBins - 1 ? kCorrBins - 1 : static_cast<int>(z);
}

// The straightforward pair loop: every pair j > k (those of the sample's segments when one is
// given), every dimension, one bin each.
inline CorrPairCounts plainCounts(const std::vector<double>& x, std::int64_t n, int delay, int dims,
                                  std::int64_t window, const CorrBinScale& scale,
                                  Norm norm = Norm::Euclidean,
                                  const CorrPairSet* sample = nullptr) {
    CorrPairCounts c;
    c.dims = dims;
    c.all.assign(static_cast<std::size_t>(dims) * kCorrBins, 0);
    c.far.assign(c.all.size(), 0);
    for (std::int64_t j = 0; j < n; ++j) {
        for (std::int64_t k = 0; k < j; ++k) {
            if (sample) {
                const CorrSegment s = CorrSampledSegment(*sample, j - k);
                if (k < s.first || k >= s.last) {
                    continue;
                }
            }
            double s = 0.0;
            for (int d = 0; d < dims; ++d) {
                const double diff = x[j + d * delay] - x[k + d * delay];
                s = norm == Norm::Maximum ? std::max(s, diff * diff) : s + diff * diff;
                const std::size_t at = static_cast<std::size_t>(plainBin(s, scale)) * dims + d;
                ++c.all[at];
                if (j - k > window) {
                    ++c.far[at];
                }
            }
            c.maxSquared = std::max(c.maxSquared, s);
        }
    }
    return c;
}

}  // namespace kov
