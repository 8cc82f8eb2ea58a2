#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "neighbours.h"

namespace kov {

// Number of radius bins of the correlation integral.
inline constexpr int kCorrBins = 100;

// The logarithmic radius scale of the pair counts: bin b starts at epsmin * 10^(b * delta).
struct CorrBinScale {
    float epsmin = 1.0f / 8192.0f;
    double logEpsmin = 0.0;  // log10 of epsmin
    double delta = 0.0;      // bin width in decades, positive and finite
};

// The bin of a pair whose squared distance is s (s >= 0, finite): the distance is the single
// precision square root of s; distances up to epsmin go to bin 0, and the bin is
// trunc((log10 dist - log10 epsmin) / delta), at most kCorrBins - 1.
int CorrBinOfSquaredDistance(double s, const CorrBinScale& scale);

// The same bin without a logarithm: CorrBinOfSquaredDistance never decreases with s, so the
// smallest s of every bin is found once by bisection over the doubles, and a table over the
// leading bits of s gives the bin at the start of each cell; a fixed number of comparisons
// with the following thresholds (one, unless the bins are narrower than a cell) finishes the
// lookup without a data-dependent branch. Gives exactly the bins of CorrBinOfSquaredDistance
// for every finite s >= 0.
class CorrBinTable {
    struct Cell {
        double next;  // the smallest squared distance of bin + 1
        int bin;      // the bin at the start of the cell
    };

public:
    explicit CorrBinTable(const CorrBinScale& scale);

    // The table's fields by value, so that a hot loop keeps them in registers.
    class Lookup {
    public:
        // kOneStep: the caller has checked oneStep(), so no cell holds two thresholds.
        template <bool kOneStep = false>
        int bin(double s) const {
            // Distances below the first cell share its bin 0; raising them to its start keeps
            // the index arithmetic free of branches.
            const double floored = s > lowest ? s : lowest;
            const auto raw = std::bit_cast<std::uint64_t>(floored) >> shift;
            std::uint64_t cell = raw - firstCell;
            cell = cell > lastCell ? lastCell : cell;
            const Cell& c = cells[cell];
            int b = c.bin + (s >= c.next ? 1 : 0);
            for (int step = 1; !kOneStep && step < steps; ++step) {
                b += s >= threshold[b + 1] ? 1 : 0;
            }
            return b;
        }
        bool oneStep() const { return steps == 1; }

    private:
        friend class CorrBinTable;
        friend struct CorrBinGather;
        const Cell* cells;
        const double* threshold;
        double lowest;  // start of the first cell
        std::uint64_t firstCell;
        std::uint64_t lastCell;
        int shift;
        int steps;
    };

    Lookup lookup() const {
        Lookup l;
        l.cells = m_cells.data();
        l.threshold = m_threshold.data();
        l.lowest = std::bit_cast<double>(m_firstCell << m_shift);
        l.firstCell = m_firstCell;
        l.lastCell = m_lastCell;
        l.shift = m_shift;
        l.steps = m_steps;
        return l;
    }
    int bin(double s) const { return lookup().bin(s); }

    // Smallest squared distance of bin b (1 <= b < kCorrBins).
    double threshold(int b) const { return m_threshold[static_cast<std::size_t>(b)]; }

private:
    std::vector<double> m_threshold;  // [1 .. kCorrBins-1] as above, [kCorrBins] = infinity
    std::vector<Cell> m_cells;
    int m_shift = 0;
    int m_steps = 1;  // most thresholds in one cell
    std::uint64_t m_firstCell = 0;
    std::uint64_t m_lastCell = 0;  // index of the last cell
};

// Pair counts per bin and embedding dimension, element [b * dims + k] for dimension k + 1.
struct CorrPairCounts {
    int dims = 0;
    std::vector<std::uint64_t> all;  // every pair j > k
    std::vector<std::uint64_t> far;  // pairs with j - k > window
    double maxSquared = 0.0;         // largest squared distance met in dimension dims
};

// Called with the percentage of rows done.
using CorrIntProgress = std::function<void(int percent)>;

// Positions [first, last) of one diagonal: the pairs (k + lag, k), first <= k < last.
struct CorrSegment {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// The inner loops: the fastest the processor runs (AVX2 where it has it), or the portable
// ones; both give the same counts.
enum class CorrPairKernel { Fastest, Portable };

// The pairs to count: delay vectors y_j = (x_j, x_(j+delay), ..., x_(j+(dims-1)delay)),
// j = 0 ... n-1, of x (at least n + (dims - 1) * delay values), measured in `norm`.
struct CorrPairSet {
    std::span<const double> x;
    std::int64_t n = 0;
    int delay = 1;
    int dims = 1;
    std::int64_t window = 0;  // pairs with j - k <= window are only counted in `all`
    Norm norm = Norm::Euclidean;
    // Share of each diagonal's pairs counted, in one segment (CorrSampledSegment); 1 = all.
    double share = 1.0;
    CorrPairKernel kernel = CorrPairKernel::Fastest;
};

// The pairs of diagonal `lag` (1 <= lag < n) that the set counts: all n - lag of them when its
// share is 1; else round(share * (n - lag)) consecutive ones starting at a position that
// moves along the series from one lag to the next (the fractional parts of lag times the
// golden ratio), so that the pairs counted spread evenly over the lags and the times.
CorrSegment CorrSampledSegment(const CorrPairSet& set, std::int64_t lag);

// Pairs (j, k), k < j, that the set counts outside the window (j - k > window).
std::uint64_t CorrFarPairs(const CorrPairSet& set);

// Counts the pairs (j, k), k < j, of the set over the bins of the table for every
// dimension 1 ... dims in one pass per pair: the squared distance of dimension m + 1 extends
// that of dimension m (Euclidean: the sum of the squared coordinate differences; maximum norm:
// their largest). The pairs are taken diagonal by diagonal (fixed j - k), so that each
// coordinate difference is formed once for all dimensions, in tiles shared among `threads`
// threads (0 = all cores) with a histogram each; the counts are integers, so they do not
// depend on the split or the kernel. Progress is reported from the calling thread. Empty when
// stopped.
std::optional<CorrPairCounts> CountCorrPairs(const CorrPairSet& set, const CorrBinTable& table,
                                             unsigned threads, const CorrIntProgress& progress,
                                             std::stop_token stop);

// Every pair in the Euclidean norm.
std::optional<CorrPairCounts> CountCorrPairs(std::span<const double> x, std::int64_t n, int delay,
                                             int dims, std::int64_t window,
                                             const CorrBinTable& table, unsigned threads,
                                             const CorrIntProgress& progress, std::stop_token stop);

// The smallest distance above `floor` between delay vectors of the set (its share ignored)
// outside its window, in its norm over its dims coordinates: the value a k-d tree's nearest
// neighbours give, found in boxes on the first two coordinates whose side doubles until a pair
// closer than the side turns up. Infinity when no pair lies above the floor. Needs no copy of
// the vectors: 4 bytes per vector and a fixed grid.
double CorrSmallestDistance(const CorrPairSet& set, double floor, unsigned threads,
                            std::stop_token stop);

// Correlation-sum counts of the pairs outside the window, element [k * kCorrBins + b] for
// dimension k + 1: `within` pairs have a bin of at most b among `among` pairs counted.
struct CorrSumCounts {
    int dims = 0;
    std::vector<std::uint64_t> within;
    std::vector<double> among;
    int sampledFrom = kCorrBins;  // first bin whose dimensions 2 ... dims come from the budget
};

// The pairs of the set's delay vectors outside its window (its share is ignored), on a budget
// of `budget` pairs. A budget of 0 or one that covers half the pairs or more counts every pair
// with CountCorrPairs. Otherwise: a share of every diagonal (CorrSampledSegment) gives the counts of
// about `budget` pairs; from them the radius limit is chosen below which an eighth as many
// candidates lie, and every pair within the limit is counted exactly by putting the vectors
// into boxes on their first two coordinates; dimension 1 is counted exactly at every radius
// from the sorted values. The bins below the limit (sampledFrom) rest on every pair, those
// above on the sampled pairs. Empty when stopped.
std::optional<CorrSumCounts> CountCorrSums(const CorrPairSet& set, const CorrBinTable& table,
                                           double budget, unsigned threads,
                                           const CorrIntProgress& progress, std::stop_token stop);

}  // namespace kov
