#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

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

// Counts all pairs of delay vectors y_j = (x_j, x_(j+delay), ..., x_(j+(dims-1)delay)),
// j = 0 ... n-1, over the bins of the table for every dimension 1 ... dims in one pass per pair
// (the squared distance of dimension m + 1 extends that of dimension m). x must hold at least
// n + (dims - 1) * delay values. The rows are shared among `threads` threads (0 = all cores)
// with a histogram each; the counts are integers, so they do not depend on the split. Progress
// is reported from the calling thread. Empty when stopped.
std::optional<CorrPairCounts> CountCorrPairs(std::span<const double> x, std::int64_t n, int delay,
                                             int dims, std::int64_t window,
                                             const CorrBinTable& table, unsigned threads,
                                             const CorrIntProgress& progress, std::stop_token stop);

}  // namespace kov
