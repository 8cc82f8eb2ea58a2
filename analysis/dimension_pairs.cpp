/*
 * Counts, for a whole range of embedding dimensions in one pass, how many pairs of delay vectors
 * fall into each distance bin. The table constructor finds the bin limits as squared distances, so
 * the counting loops need neither a square root nor a logarithm. CountCorrPairs gives each thread
 * its own histogram, and the threads draw chunks of rows from one shared dealer through its atomic
 * counters. Increments go to 32-bit counters that are folded into 64-bit ones, and these are
 * summed once the helpers have joined. The series and the table must outlive the histograms, which
 * hold only views of them.
 */
#include "dimension_pairs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace kov {

int CorrBinOfSquaredDistance(double s, const CorrBinScale& scale) {
    const float dist = static_cast<float>(std::sqrt(s));
    // The negated comparisons also catch NaN: a NaN distance lands in bin 0 here and a NaN z in
    // the last bin below, so the cast to int never meets one.
    if (!(dist > scale.epsmin)) {
        return 0;
    }
    // With epsmin = 1/8192 and delta = 0.05, a distance of 1/1024 gives log10(8) / 0.05 = 18.06,
    // hence bin 18.
    const double z = (std::log10(static_cast<double>(dist)) - scale.logEpsmin) / scale.delta;
    if (!(z < kCorrBins - 1)) {
        return kCorrBins - 1;
    }
    return z > 0.0 ? static_cast<int>(z) : 0;
}

namespace {

double fromBits(std::uint64_t u) { return std::bit_cast<double>(u); }
std::uint64_t toBits(double s) { return std::bit_cast<std::uint64_t>(s); }

// Smallest s >= 0 with a bin of at least b; non-negative doubles order like their bit patterns.
double smallestOfBin(int b, const CorrBinScale& scale) {
    std::uint64_t lo = 0;                                                // bin(lo) < b
    std::uint64_t hi = toBits(std::numeric_limits<double>::infinity());  // bin(hi) >= b
    // Halving the range of bit patterns instead of values takes at most 63 rounds and ends on two
    // adjacent doubles, so the limit is exact. If no double falls into bin b, the result is the
    // start of the next bin that is reached.
    while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (CorrBinOfSquaredDistance(fromBits(mid), scale) >= b) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return fromBits(hi);
}

constexpr int kMaxCellBits = 20;
constexpr std::uint64_t kMaxCells = std::uint64_t{1} << 16;

// Mantissa bits kept in the cell index: a cell should span at most a quarter of a bin.
int cellMantissaBits(double delta) {
    // Relative growth of the squared distance across one bin, 10^(2 delta) - 1; expm1 keeps its
    // digits when delta is tiny. For delta = 0.05 it is 0.259, so log2(4 / 0.259) = 3.95 rounds up
    // to 4 bits, and a cell spans at most 1/16 of its value.
    const double binGrowth = std::expm1(2.0 * delta * std::log(10.0));
    const double bits = std::ceil(std::log2(4.0 / binGrowth));
    return static_cast<int>(std::clamp(bits, 0.0, double{kMaxCellBits}));
}

}  // namespace

CorrBinTable::CorrBinTable(const CorrBinScale& scale) : m_threshold(kCorrBins + 1, 0.0) {
    for (int b = 1; b < kCorrBins; ++b) {
        m_threshold[b] = smallestOfBin(b, scale);
    }
    // The infinite sentinel lets cells of the last bin compare against a next threshold like the
    // others, and no finite distance passes it.
    m_threshold[kCorrBins] = std::numeric_limits<double>::infinity();

    const std::uint64_t lowest = toBits(m_threshold[1]);
    const std::uint64_t highest = toBits(m_threshold[kCorrBins - 1]);
    // Shifting by 52 - bits keeps the exponent and the leading mantissa bits, so cells widen in
    // proportion to the distance. Each bit given up roughly halves the table, until it holds at
    // most kMaxCells cells; at 0 bits there is one cell per exponent.
    for (int bits = cellMantissaBits(scale.delta);; --bits) {
        m_shift = 52 - bits;
        m_firstCell = lowest >> m_shift;
        m_lastCell = (highest >> m_shift) - m_firstCell;
        if (m_lastCell < kMaxCells || bits == 0) {
            break;
        }
    }
    m_cells.resize(static_cast<std::size_t>(m_lastCell) + 1);
    for (std::uint64_t c = 0; c <= m_lastCell; ++c) {
        const double start = fromBits((m_firstCell + c) << m_shift);
        Cell& cell = m_cells[static_cast<std::size_t>(c)];
        cell.bin = CorrBinOfSquaredDistance(start, scale);
        cell.next = m_threshold[static_cast<std::size_t>(cell.bin) + 1];
    }
    // The last cell also takes every larger distance, up to the last bin.
    for (std::size_t c = 0; c < m_cells.size(); ++c) {
        const int end = c + 1 < m_cells.size() ? m_cells[c + 1].bin : kCorrBins - 1;
        // The bins gained between one cell start and the next bound the thresholds a lookup may
        // have to pass inside the cell. The minimum of 1 stands for the comparison with next that
        // each lookup makes.
        m_steps = std::max(m_steps, end - m_cells[c].bin);
    }
}

namespace {

// Pairs of one row are taken in blocks whose running squared distances stay in L1.
constexpr std::int64_t kBlock = 256;
// Rows handed out at a time; rows are taken from the longest down.
constexpr std::int64_t kRowsPerChunk = 8;
// 32-bit counters are flushed before any of them could reach 2^32.
constexpr std::uint64_t kFlushPairs = std::uint64_t{1} << 31;

// Neighbouring pairs often share a bin; spreading them over interleaved copies of the
// histogram keeps each increment from waiting on the one before.
constexpr int kCopies = 4;

// One thread's histograms, laid out [copy][k][b] so a dimension's row stays together.
class ThreadHistogram {
public:
    ThreadHistogram(std::span<const double> x, int delay, int dims, std::int64_t window,
                    const CorrBinTable& table)
        : m_x(x),
          m_delay(delay),
          m_dims(dims),
          m_window(window),
          m_lookup(table.lookup()),
          m_stride(static_cast<std::size_t>(dims) * kCorrBins),
          m_near(m_stride * kCopies),
          m_far(m_near.size()),
          m_near64(m_stride),
          m_far64(m_stride) {}

    // Counts rows [first, last) block by block, so a block of x serves all rows from L1.
    void countRows(std::int64_t first, std::int64_t last) {
        // Row j pairs with k = 0 ... j - 1, so the longest row, last - 1, sets where the blocks
        // end.
        for (std::int64_t k0 = 0; k0 < last - 1; k0 += kBlock) {
            // Flushing ahead of the block leaves room for the most it can add, 256 * 8 pairs,
            // since a pair raises a given dimension's counters by one in total. This relies on
            // callers passing at most kRowsPerChunk rows.
            if (m_pending + kBlock * kRowsPerChunk >= kFlushPairs) {
                flush();
            }
            for (std::int64_t j = last - 1; j >= first; --j) {
                const std::int64_t kEnd = std::min(k0 + kBlock, j);
                // Rows run downwards, so once one has no pairs left in this block, the shorter
                // ones after it have none either. The check also guarantees k0 <= kEnd, which the
                // clamp below requires.
                if (kEnd <= k0) {
                    break;
                }
                // A pair is far when j - k > window, that is k < j - window. With j = 300, window
                // = 50 and the block 0 ... 255, k = 0 ... 249 are far and 250 ... 255 near.
                const std::int64_t farEnd = std::clamp(j - m_window, k0, kEnd);
                if (m_lookup.oneStep()) {
                    countRange<true>(j, k0, farEnd, m_far);
                    countRange<true>(j, farEnd, kEnd, m_near);
                } else {
                    countRange<false>(j, k0, farEnd, m_far);
                    countRange<false>(j, farEnd, kEnd, m_near);
                }
                m_pending += static_cast<std::uint64_t>(kEnd - k0);
            }
        }
    }

    // Adds this thread's counts into the totals ([b * dims + k] layout).
    void addTo(CorrPairCounts& counts) {
        // Counts still in the 32-bit arrays would be missed without this flush.
        flush();
        for (int k = 0; k < m_dims; ++k) {
            for (int b = 0; b < kCorrBins; ++b) {
                const std::size_t mine = static_cast<std::size_t>(k) * kCorrBins + b;
                const std::size_t theirs = static_cast<std::size_t>(b) * m_dims + k;
                counts.far[theirs] += m_far64[mine];
                // Each pair was counted either as near or as far, so the total over all pairs is
                // the sum of both.
                counts.all[theirs] += m_far64[mine] + m_near64[mine];
            }
        }
        counts.maxSquared = std::max(counts.maxSquared, m_maxSquared);
    }

private:
    // Counts row j against k in [kBegin, kEnd). The dimension loop is the outer one: after pass d,
    // s[i] holds the squared distance in dimension d + 1, which the next pass extends by one more
    // term.
    template <bool kOneStep>
    void countRange(std::int64_t j, std::int64_t kBegin, std::int64_t kEnd,
                    std::vector<std::uint32_t>& hist) {
        const CorrBinTable::Lookup table = m_lookup;
        double s[kBlock];
        for (std::int64_t k0 = kBegin; k0 < kEnd; k0 += kBlock) {
            const std::int64_t len = std::min(kBlock, kEnd - k0);
            std::fill(s, s + len, 0.0);
            for (int d = 0; d < m_dims; ++d) {
                const std::int64_t lag = static_cast<std::int64_t>(d) * m_delay;
                const double xj = m_x[static_cast<std::size_t>(j + lag)];
                const double* xk = m_x.data() + k0 + lag;
                std::uint32_t* h0 = hist.data() + static_cast<std::size_t>(d) * kCorrBins;
                std::uint32_t* h1 = h0 + m_stride;
                std::uint32_t* h2 = h1 + m_stride;
                std::uint32_t* h3 = h2 + m_stride;
                const auto update = [&](std::int64_t i, std::uint32_t* h) {
                    const double diff = xj - xk[i];
                    const double sum = s[i] + diff * diff;
                    s[i] = sum;
                    ++h[table.bin<kOneStep>(sum)];
                };
                std::int64_t i = 0;
                // Four consecutive pairs go to four different copies, and the remainder goes to
                // the first. For len = 10, each copy takes two pairs and h0 two more.
                for (; i + kCopies <= len; i += kCopies) {
                    update(i, h0);
                    update(i + 1, h1);
                    update(i + 2, h2);
                    update(i + 3, h3);
                }
                for (; i < len; ++i) {
                    update(i, h0);
                }
            }
            // Squared terms only add, so after the last pass s holds the largest values of each
            // pair. An empty range never gets here, so max_element has an element to return.
            m_maxSquared = std::max(m_maxSquared, *std::max_element(s, s + len));
        }
    }

    void flush() {
        for (std::size_t i = 0; i < m_near.size(); ++i) {
            // The remainder drops the copy number. With 10 dimensions a copy has 1000 counters,
            // and index 2345 (copy 2, dimension index 3, bin 45) is added to 345.
            m_near64[i % m_stride] += m_near[i];
            m_far64[i % m_stride] += m_far[i];
            m_near[i] = 0;
            m_far[i] = 0;
        }
        m_pending = 0;
    }

    std::span<const double> m_x;
    int m_delay;
    int m_dims;
    std::int64_t m_window;
    CorrBinTable::Lookup m_lookup;
    std::size_t m_stride;  // counters of one copy
    std::vector<std::uint32_t> m_near;
    std::vector<std::uint32_t> m_far;
    std::vector<std::uint64_t> m_near64;
    std::vector<std::uint64_t> m_far64;
    std::uint64_t m_pending = 0;
    double m_maxSquared = 0.0;
};

// Hands out chunks of rows, longest rows first, and counts the rows finished.
class RowDealer {
public:
    explicit RowDealer(std::int64_t n) : m_n(n) {}

    // Rows [first, last) of the next chunk, or false when none is left.
    bool next(std::int64_t& first, std::int64_t& last) {
        // Relaxed order is enough, because only the uniqueness of the number matters and the
        // histograms are read after the threads have joined. For n = 20 the chunks are [12, 20),
        // [4, 12) and [0, 4); the short rows come last, which evens out the finishing times.
        const std::int64_t c = m_next.fetch_add(1, std::memory_order_relaxed);
        last = m_n - c * kRowsPerChunk;
        if (last <= 0) {
            return false;
        }
        first = std::max<std::int64_t>(0, last - kRowsPerChunk);
        return true;
    }
    void finished(std::int64_t rows) { m_done.fetch_add(rows, std::memory_order_relaxed); }
    std::int64_t done() const { return m_done.load(std::memory_order_relaxed); }

private:
    std::int64_t m_n;
    std::atomic<std::int64_t> m_next{0};
    std::atomic<std::int64_t> m_done{0};
};

void countChunks(RowDealer& dealer, ThreadHistogram& hist, const std::stop_token& stop,
                 const std::function<void()>& afterChunk) {
    std::int64_t first = 0;
    std::int64_t last = 0;
    // Stop is checked between chunks only, so a chunk that was begun is counted to its end.
    while (!stop.stop_requested() && dealer.next(first, last)) {
        hist.countRows(first, last);
        dealer.finished(last - first);
        if (afterChunk) {
            afterChunk();
        }
    }
}

}  // namespace

std::optional<CorrPairCounts> CountCorrPairs(std::span<const double> x, std::int64_t n, int delay,
                                             int dims, std::int64_t window,
                                             const CorrBinTable& table, unsigned threads,
                                             const CorrIntProgress& progress,
                                             std::stop_token stop) {
    if (threads == 0) {
        threads = std::max(1u, std::thread::hardware_concurrency());
    }
    // No more threads than full chunks of rows, but at least one: n = 20 allows two.
    threads = static_cast<unsigned>(
        std::min<std::int64_t>(threads, std::max<std::int64_t>(1, n / kRowsPerChunk)));

    RowDealer dealer(n);
    std::vector<ThreadHistogram> hists;
    hists.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        hists.emplace_back(x, delay, dims, window, table);
    }

    int shown = -1;
    const auto report = [&] {
        // The division needs n >= 1. Only the calling thread runs this, so shown needs no lock.
        const int percent = static_cast<int>(dealer.done() * 100 / n);
        if (percent != shown && progress) {
            shown = percent;
            progress(percent);
        }
    };
    {
        // The closing brace joins the helpers, so the code after it sees finished histograms.
        std::vector<std::jthread> helpers;
        for (unsigned t = 1; t < threads; ++t) {
            // t is captured by value because the loop goes on changing it while the helper starts.
            helpers.emplace_back([&, t] { countChunks(dealer, hists[t], stop, {}); });
        }
        countChunks(dealer, hists[0], stop, report);
    }
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    // Helpers may finish after the calling thread's last chunk, so the final percentage is
    // reported once more here.
    report();

    CorrPairCounts counts;
    counts.dims = dims;
    counts.all.assign(static_cast<std::size_t>(dims) * kCorrBins, 0);
    counts.far.assign(counts.all.size(), 0);
    for (ThreadHistogram& h : hists) {
        h.addTo(counts);
    }
    return counts;
}

}  // namespace kov
