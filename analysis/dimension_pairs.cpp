#include "dimension_pairs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <limits>
#include <thread>

#include "work_share.h"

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

// A tile: rows [first, last) and lags [lagFirst, lagLast), the pairs (j, j - lag), j - lag >= 0.
struct Tile {
    std::int64_t first;
    std::int64_t last;
    std::int64_t lagFirst;
    std::int64_t lagLast;
};

// Positions k of diagonal `lag` that the tile counts.
CorrSegment tileSegment(const CorrPairSet& set, const Tile& tile, std::int64_t lag) {
    const CorrSegment s = CorrSampledSegment(set, lag);
    return {std::max(s.first, tile.first - lag), std::min(s.last, tile.last - lag)};
}

constexpr std::int64_t kTileLags = 256;
// Positions of one diagonal taken at a time: their bins stay in L1 for all dimensions.
constexpr std::int64_t kSegment = 512;
// 32-bit counters are flushed before any of them could reach 2^32.
constexpr std::uint64_t kFlushPairs = std::uint64_t{1} << 31;
// Neighbouring pairs often share a bin; spreading them over interleaved copies of the
// histogram keeps each increment from waiting on the one before.
constexpr int kCopies = 4;
static_assert(kCorrBins <= 256, "bins are kept in bytes");

// Rows of one tile: long enough that the extra coordinate differences a diagonal segment
// needs for the higher dimensions ((dims - 1) * delay) stay a small share of its pairs.
std::int64_t tileRows(const CorrPairSet& set) {
    return std::max<std::int64_t>(2048, 8 * std::int64_t{set.dims - 1} * set.delay);
}

std::int64_t segmentLength(const CorrPairSet& set) {
    return std::max<std::int64_t>(kSegment, 4 * std::int64_t{set.dims - 1} * set.delay);
}

// The tiles of a pair set, numbered without storing them: the rows are cut into pieces (one
// when the set takes a share of each diagonal), and each piece into lag ranges up to its last
// row.
class TileDealer {
public:
    explicit TileDealer(const CorrPairSet& set) {
        const std::int64_t rows = set.share < 1.0 ? set.n : tileRows(set);
        for (std::int64_t j0 = 0; j0 < set.n; j0 += rows) {
            const std::int64_t j1 = std::min(set.n, j0 + rows);
            const std::int64_t lags = (j1 - 1 + kTileLags - 1) / kTileLags;
            if (lags > 0) {
                m_pieces.push_back({j0, j1});
                m_tilesBefore.push_back(m_tiles);
                m_tiles += lags;
            }
        }
        for (std::int64_t lag = 1; lag < set.n; ++lag) {
            const CorrSegment s = CorrSampledSegment(set, lag);
            m_pairs += static_cast<std::uint64_t>(s.last - s.first);
        }
    }

    // The next tile, or false when none is left.
    bool next(Tile& tile) {
        const std::int64_t t = m_next.fetch_add(1, std::memory_order_relaxed);
        if (t >= m_tiles) {
            return false;
        }
        const auto at = std::upper_bound(m_tilesBefore.begin(), m_tilesBefore.end(), t) - 1;
        const CorrSegment& piece = m_pieces[static_cast<std::size_t>(at - m_tilesBefore.begin())];
        const std::int64_t lag = 1 + (t - *at) * kTileLags;
        tile = {piece.first, piece.last, lag, std::min(lag + kTileLags, piece.last)};
        return true;
    }
    void finished(std::uint64_t pairs) { m_done.fetch_add(pairs, std::memory_order_relaxed); }
    int percentDone() const {
        return m_pairs == 0 ? 100
                            : static_cast<int>(m_done.load(std::memory_order_relaxed) * 100 /
                                               m_pairs);
    }

private:
    std::vector<CorrSegment> m_pieces;
    std::vector<std::int64_t> m_tilesBefore;
    std::int64_t m_tiles = 0;
    std::uint64_t m_pairs = 0;
    std::atomic<std::int64_t> m_next{0};
    std::atomic<std::uint64_t> m_done{0};
};

// One thread's histograms, laid out [copy][k][b] so a dimension's row stays together, and the
// buffers of one diagonal segment. Each thread's record has cache lines of its own: the fields
// it writes after every segment would otherwise sit beside those its neighbour reads.
struct alignas(128) ThreadHistogram {
    ThreadHistogram(const CorrPairSet& pairs, const CorrBinTable& table)
        : set(&pairs),
          x(pairs.x.data()),
          delay(pairs.delay),
          dims(pairs.dims),
          window(pairs.window),
          lookup(table.lookup()),
          stride(static_cast<std::size_t>(dims) * kCorrBins),
          segment(segmentLength(pairs)),
          near(stride * kCopies),
          far(near.size()),
          near64(stride),
          far64(stride),
          squares(static_cast<std::size_t>(segment + std::int64_t{dims - 1} * delay)),
          sums(static_cast<std::size_t>(segment)),
          bins(squares.size()),
          running(static_cast<std::size_t>(segment)) {}

    void flush() {
        for (std::size_t i = 0; i < near.size(); ++i) {
            near64[i % stride] += near[i];
            far64[i % stride] += far[i];
            near[i] = 0;
            far[i] = 0;
        }
        pending = 0;
    }

    // Adds this thread's counts into the totals ([b * dims + k] layout).
    void addTo(CorrPairCounts& counts) {
        flush();
        for (int k = 0; k < dims; ++k) {
            for (int b = 0; b < kCorrBins; ++b) {
                const std::size_t mine = static_cast<std::size_t>(k) * kCorrBins + b;
                const std::size_t theirs = static_cast<std::size_t>(b) * dims + k;
                counts.far[theirs] += far64[mine];
                counts.all[theirs] += far64[mine] + near64[mine];
            }
        }
        counts.maxSquared = std::max(counts.maxSquared, maxSquared);
    }

    const CorrPairSet* set;
    const double* x;
    int delay;
    int dims;
    std::int64_t window;
    CorrBinTable::Lookup lookup;
    std::size_t stride;  // counters of one copy
    std::int64_t segment;
    std::vector<std::uint32_t> near;
    std::vector<std::uint32_t> far;
    std::vector<std::uint64_t> near64;
    std::vector<std::uint64_t> far64;
    std::vector<double> squares;       // squared coordinate differences along the diagonal
    std::vector<double> sums;          // running Euclidean squared distances
    std::vector<std::uint8_t> bins;    // bins of the squares (maximum norm) or of the sums
    std::vector<std::uint8_t> running; // maximum norm: the running largest bin
    std::uint64_t pending = 0;
    double maxSquared = 0.0;
};

// The inner loops. Everything they call is inlined into the two entry points below, which the
// compiler builds once for the baseline processor and once for AVX2.
template <bool kOneStep>
inline void binsPortable(const CorrBinTable::Lookup& table, const double* s, std::int64_t len,
                         std::uint8_t* out) {
    for (std::int64_t i = 0; i < len; ++i) {
        out[i] = static_cast<std::uint8_t>(table.bin<kOneStep>(s[i]));
    }
}

}  // namespace

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KOV_PAIRS_AVX2 1

// The table look-up of CorrBinTable::Lookup::bin<true> for eight distances at a time, with the
// cell's bin and next threshold gathered from the table.
struct CorrBinGather {
    [[gnu::target("avx2")]] static __m128i four(const CorrBinTable::Lookup& t, const double* s) {
        const __m256d v = _mm256_loadu_pd(s);
        const __m256d floored = _mm256_max_pd(v, _mm256_set1_pd(t.lowest));
        const __m256i raw = _mm256_srl_epi64(_mm256_castpd_si256(floored),
                                             _mm_cvtsi32_si128(t.shift));
        const __m256i last = _mm256_set1_epi64x(static_cast<long long>(t.lastCell));
        __m256i cell = _mm256_sub_epi64(raw, _mm256_set1_epi64x(static_cast<long long>(t.firstCell)));
        cell = _mm256_blendv_epi8(cell, last, _mm256_cmpgt_epi64(cell, last));
        const auto* base = reinterpret_cast<const double*>(t.cells);
        const __m256d next = _mm256_i64gather_pd(base, _mm256_slli_epi64(cell, 1), 8);
        const __m128i bin = _mm256_i64gather_epi32(reinterpret_cast<const int*>(base + 1),
                                                   _mm256_slli_epi64(cell, 2), 4);
        const __m256i up = _mm256_castpd_si256(_mm256_cmp_pd(v, next, _CMP_GE_OQ));
        // The comparison's 64-bit lanes as 32-bit ones: -1 where the distance reaches next.
        const __m128i up32 = _mm256_castsi256_si128(
            _mm256_permutevar8x32_epi32(up, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
        return _mm_sub_epi32(bin, up32);
    }

    [[gnu::target("avx2")]] static void bins(const CorrBinTable::Lookup& t, const double* s,
                                             std::int64_t len, std::uint8_t* out) {
        std::int64_t i = 0;
        for (; i + 8 <= len; i += 8) {
            const __m128i words = _mm_packus_epi32(four(t, s + i), four(t, s + i + 4));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
        }
        binsPortable<true>(t, s + i, len - i, out + i);
    }
};
#endif

namespace {

template <bool kAvx2, bool kOneStep>
inline void binsOf(const CorrBinTable::Lookup& table, const double* s, std::int64_t len,
                   std::uint8_t* out) {
#ifdef KOV_PAIRS_AVX2
    if constexpr (kAvx2 && kOneStep) {
        CorrBinGather::bins(table, s, len, out);
        return;
    }
#endif
    binsPortable<kOneStep>(table, s, len, out);
}

inline void addBins(const std::uint8_t* bins, std::int64_t len, std::uint32_t* h0,
                    std::size_t stride) {
    std::uint32_t* h1 = h0 + stride;
    std::uint32_t* h2 = h1 + stride;
    std::uint32_t* h3 = h2 + stride;
    std::int64_t i = 0;
    for (; i + kCopies <= len; i += kCopies) {
        ++h0[bins[i]];
        ++h1[bins[i + 1]];
        ++h2[bins[i + 2]];
        ++h3[bins[i + 3]];
    }
    for (; i < len; ++i) {
        ++h0[bins[i]];
    }
}

// The largest of top and v[0 .. len), over four independent running maxima.
inline double largest(const double* v, std::int64_t len, double top) {
    double m[4] = {top, top, top, top};
    std::int64_t i = 0;
    for (; i + 4 <= len; i += 4) {
        for (int l = 0; l < 4; ++l) {
            m[l] = v[i + l] > m[l] ? v[i + l] : m[l];
        }
    }
    for (; i < len; ++i) {
        m[0] = v[i] > m[0] ? v[i] : m[0];
    }
    return std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
}

// Element-wise loops over blocks of 32 bytes in the compiler's vector types, which it maps to
// the widest registers of the target (one AVX2 register, or two of the baseline's).
constexpr std::int64_t kVectorBytes = 32;
using ByteBlock = std::uint8_t __attribute__((vector_size(kVectorBytes)));
using DoubleBlock = double __attribute__((vector_size(kVectorBytes)));
constexpr std::int64_t kDoubleLanes = kVectorBytes / sizeof(double);

// Blocks are copied in and out with memcpy, and never passed to a function: their calling
// convention would differ between the two builds of the loops.
// run[i] = max(run[i], next[i]).
inline void raiseTo(std::uint8_t* run, const std::uint8_t* next, std::int64_t len) {
    std::int64_t i = 0;
    for (; i + kVectorBytes <= len; i += kVectorBytes) {
        ByteBlock a;
        ByteBlock b;
        std::memcpy(&a, run + i, sizeof a);
        std::memcpy(&b, next + i, sizeof b);
        const ByteBlock higher = b > a;
        a ^= (a ^ b) & higher;
        std::memcpy(run + i, &a, sizeof a);
    }
    for (; i < len; ++i) {
        run[i] = next[i] > run[i] ? next[i] : run[i];
    }
}

// sum[i] += next[i].
inline void addTo(double* sum, const double* next, std::int64_t len) {
    std::int64_t i = 0;
    for (; i + kDoubleLanes <= len; i += kDoubleLanes) {
        DoubleBlock a;
        DoubleBlock b;
        std::memcpy(&a, sum + i, sizeof a);
        std::memcpy(&b, next + i, sizeof b);
        a += b;
        std::memcpy(sum + i, &a, sizeof a);
    }
    for (; i < len; ++i) {
        sum[i] += next[i];
    }
}

// Squared coordinate differences of the pairs (k + i + lag, k + i), i < len.
inline void squaresOf(const double* x, std::int64_t k, std::int64_t lag, std::int64_t len,
                      double* out) {
    const double* a = x + k + lag;
    const double* b = x + k;
    std::int64_t i = 0;
    for (; i + kDoubleLanes <= len; i += kDoubleLanes) {
        DoubleBlock u;
        DoubleBlock v;
        std::memcpy(&u, a + i, sizeof u);
        std::memcpy(&v, b + i, sizeof v);
        u -= v;
        u *= u;
        std::memcpy(out + i, &u, sizeof u);
    }
    for (; i < len; ++i) {
        const double diff = a[i] - b[i];
        out[i] = diff * diff;
    }
}

// Pairs (k + i + lag, k + i), i < len, in the maximum norm: the bin of each coordinate
// difference is found once, and since the bins never decrease with the squared distance, the
// bin of dimension m + 1 is the larger of that of dimension m and that of the new coordinate.
template <bool kAvx2, bool kOneStep>
inline void maxSegment(ThreadHistogram& t, std::int64_t k, std::int64_t lag, std::int64_t len,
                       std::uint32_t* hist) {
    const std::int64_t spread = std::int64_t{t.dims - 1} * t.delay;
    double* sq = t.squares.data();
    std::uint8_t* bins = t.bins.data();
    std::uint8_t* run = t.running.data();
    squaresOf(t.x, k, lag, len + spread, sq);
    binsOf<kAvx2, kOneStep>(t.lookup, sq, len + spread, bins);
    std::copy(bins, bins + len, run);
    addBins(run, len, hist, t.stride);
    for (int d = 1; d < t.dims; ++d) {
        raiseTo(run, bins + std::int64_t{d} * t.delay, len);
        addBins(run, len, hist + static_cast<std::size_t>(d) * kCorrBins, t.stride);
    }
    // Every coordinate difference formed belongs to a pair of the segment once len >= delay.
    if (len >= t.delay) {
        t.maxSquared = largest(sq, len + spread, t.maxSquared);
    } else {
        for (int d = 0; d < t.dims; ++d) {
            t.maxSquared = largest(sq + std::int64_t{d} * t.delay, len, t.maxSquared);
        }
    }
}

// The same pairs in the Euclidean norm: the squared distance of dimension m + 1 adds the next
// coordinate's square to that of dimension m, in the order of the coordinates.
template <bool kAvx2, bool kOneStep>
inline void euclidSegment(ThreadHistogram& t, std::int64_t k, std::int64_t lag, std::int64_t len,
                          std::uint32_t* hist) {
    const std::int64_t spread = std::int64_t{t.dims - 1} * t.delay;
    double* sq = t.squares.data();
    double* s = t.sums.data();
    std::uint8_t* bins = t.bins.data();
    squaresOf(t.x, k, lag, len + spread, sq);
    std::copy(sq, sq + len, s);
    for (int d = 0; d < t.dims; ++d) {
        if (d > 0) {
            addTo(s, sq + std::int64_t{d} * t.delay, len);
        }
        binsOf<kAvx2, kOneStep>(t.lookup, s, len, bins);
        addBins(bins, len, hist + static_cast<std::size_t>(d) * kCorrBins, t.stride);
    }
    t.maxSquared = largest(s, len, t.maxSquared);
}

template <bool kAvx2, bool kMax, bool kOneStep>
inline void countTileWith(ThreadHistogram& t, const Tile& tile) {
    for (std::int64_t lag = tile.lagFirst; lag < tile.lagLast; ++lag) {
        std::uint32_t* hist = lag > t.window ? t.far.data() : t.near.data();
        const CorrSegment pairs = tileSegment(*t.set, tile, lag);
        const std::int64_t end = pairs.last;
        for (std::int64_t k = pairs.first; k < end; k += t.segment) {
            const std::int64_t len = std::min(t.segment, end - k);
            if constexpr (kMax) {
                maxSegment<kAvx2, kOneStep>(t, k, lag, len, hist);
            } else {
                euclidSegment<kAvx2, kOneStep>(t, k, lag, len, hist);
            }
        }
    }
}

template <bool kAvx2>
inline void countTileBody(ThreadHistogram& t, const Tile& tile, bool maxNorm) {
    const bool oneStep = t.lookup.oneStep();
    if (maxNorm) {
        oneStep ? countTileWith<kAvx2, true, true>(t, tile)
                : countTileWith<kAvx2, true, false>(t, tile);
    } else {
        oneStep ? countTileWith<kAvx2, false, true>(t, tile)
                : countTileWith<kAvx2, false, false>(t, tile);
    }
}

[[gnu::flatten]] void countTilePortable(ThreadHistogram& t, const Tile& tile, bool maxNorm) {
    countTileBody<false>(t, tile, maxNorm);
}

#ifdef KOV_PAIRS_AVX2
[[gnu::target("avx2"), gnu::flatten]] void countTileAvx2(ThreadHistogram& t, const Tile& tile,
                                                          bool maxNorm) {
    countTileBody<true>(t, tile, maxNorm);
}
#endif

using TileCounter = void (*)(ThreadHistogram&, const Tile&, bool);

TileCounter tileCounter(CorrPairKernel kernel) {
#ifdef KOV_PAIRS_AVX2
    if (kernel == CorrPairKernel::Fastest && __builtin_cpu_supports("avx2")) {
        return countTileAvx2;
    }
#endif
    (void)kernel;
    return countTilePortable;
}

std::uint64_t pairsOfTile(const CorrPairSet& set, const Tile& tile) {
    std::uint64_t pairs = 0;
    for (std::int64_t lag = tile.lagFirst; lag < tile.lagLast; ++lag) {
        const CorrSegment s = tileSegment(set, tile, lag);
        pairs += static_cast<std::uint64_t>(std::max<std::int64_t>(0, s.last - s.first));
    }
    return pairs;
}

void countTiles(TileDealer& dealer, ThreadHistogram& hist, TileCounter count, bool maxNorm,
                const std::stop_token& stop, const std::function<void()>& afterTile) {
    Tile tile{};
    while (!stop.stop_requested() && dealer.next(tile)) {
        const std::uint64_t pairs = pairsOfTile(*hist.set, tile);
        if (hist.pending + pairs >= kFlushPairs) {
            hist.flush();
        }
        count(hist, tile, maxNorm);
        hist.pending += pairs;
        dealer.finished(pairs);
        if (afterTile) {
            afterTile();
        }
    }
}

}  // namespace

CorrSegment CorrSampledSegment(const CorrPairSet& set, std::int64_t lag) {
    const std::int64_t pairs = set.n - lag;
    if (!(set.share < 1.0)) {
        return {0, pairs};
    }
    const auto taken = std::min(
        pairs, static_cast<std::int64_t>(std::llround(set.share * static_cast<double>(pairs))));
    const double golden = 0.6180339887498949;
    const double phase = static_cast<double>(lag) * golden;
    const auto first = static_cast<std::int64_t>((phase - std::floor(phase)) *
                                                 static_cast<double>(pairs - taken + 1));
    return {std::min(first, pairs - taken), std::min(first, pairs - taken) + taken};
}

std::uint64_t CorrFarPairs(const CorrPairSet& set) {
    std::uint64_t pairs = 0;
    for (std::int64_t lag = std::max<std::int64_t>(1, set.window + 1); lag < set.n; ++lag) {
        const CorrSegment s = CorrSampledSegment(set, lag);
        pairs += static_cast<std::uint64_t>(s.last - s.first);
    }
    return pairs;
}

std::optional<CorrPairCounts> CountCorrPairs(const CorrPairSet& set, const CorrBinTable& table,
                                             unsigned threads, const CorrIntProgress& progress,
                                             std::stop_token stop) {
    if (threads == 0) {
        threads = std::max(1u, std::thread::hardware_concurrency());
    }
    TileDealer dealer(set);
    const TileCounter count = tileCounter(set.kernel);
    const bool maxNorm = set.norm == Norm::Maximum;
    std::vector<ThreadHistogram> hists;
    hists.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        hists.emplace_back(set, table);
    }

    int shown = -1;
    const auto report = [&] {
        const int percent = dealer.percentDone();
        if (percent != shown && progress) {
            shown = percent;
            progress(percent);
        }
    };
    RunOnWorkers(threads, [&](unsigned t) {
        countTiles(dealer, hists[t], count, maxNorm, stop,
                   t == 0 ? report : std::function<void()>{});
    });
    // The last report comes before the stop check, so a Stop it causes is honoured even when
    // the helpers took every tile.
    report();
    if (stop.stop_requested()) {
        return std::nullopt;
    }

    CorrPairCounts counts;
    counts.dims = set.dims;
    counts.all.assign(static_cast<std::size_t>(set.dims) * kCorrBins, 0);
    counts.far.assign(counts.all.size(), 0);
    for (ThreadHistogram& h : hists) {
        h.addTo(counts);
    }
    return counts;
}

std::optional<CorrPairCounts> CountCorrPairs(std::span<const double> x, std::int64_t n, int delay,
                                             int dims, std::int64_t window,
                                             const CorrBinTable& table, unsigned threads,
                                             const CorrIntProgress& progress,
                                             std::stop_token stop) {
    CorrPairSet set;
    set.x = x;
    set.n = n;
    set.delay = delay;
    set.dims = dims;
    set.window = window;
    return CountCorrPairs(set, table, threads, progress, std::move(stop));
}

namespace {

// Dimension 1 at every bin, exactly: the far pairs within each threshold, from the sorted
// first coordinates (pairs of all lags by two pointers), less those within the window.
// Returns the cumulative counts over the bins.
std::vector<std::uint64_t> firstDimensionWithin(const CorrPairSet& set, const CorrBinTable& table,
                                                unsigned threads, const std::stop_token& stop) {
    std::vector<std::uint64_t> within(kCorrBins, 0);
    {
        std::vector<double> v(set.x.begin(), set.x.begin() + set.n);
        std::sort(v.begin(), v.end());
        const auto n = static_cast<std::int64_t>(v.size());
        // within[b]: pairs with bin <= b, i.e. a squared difference below threshold(b + 1).
        ForEachItem(threads, kCorrBins - 1, stop, [&](unsigned, std::int64_t b) {
            const double limit = table.threshold(static_cast<int>(b) + 1);
            std::uint64_t pairs = 0;
            std::int64_t l = 0;
            for (std::int64_t i = 0; i < n; ++i) {
                l = std::max(l, i + 1);
                while (l < n && (v[l] - v[i]) * (v[l] - v[i]) < limit) {
                    ++l;
                }
                pairs += static_cast<std::uint64_t>(l - i - 1);
            }
            within[static_cast<std::size_t>(b)] = pairs;
        });
        within[kCorrBins - 1] = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n - 1) / 2;
    }
    // The pairs within the window, bin by bin.
    constexpr std::int64_t kRows = 16384;
    std::vector<std::vector<std::uint64_t>> nearBins(threads, std::vector<std::uint64_t>(kCorrBins, 0));
    const CorrBinTable::Lookup lookup = table.lookup();
    ForEachItem(threads, (set.n + kRows - 1) / kRows, stop, [&](unsigned t, std::int64_t item) {
        const std::int64_t end = std::min(set.n, (item + 1) * kRows);
        for (std::int64_t j = std::max<std::int64_t>(1, item * kRows); j < end; ++j) {
            for (std::int64_t k = std::max<std::int64_t>(0, j - set.window); k < j; ++k) {
                const double diff =
                    set.x[static_cast<std::size_t>(j)] - set.x[static_cast<std::size_t>(k)];
                ++nearBins[t][static_cast<std::size_t>(lookup.bin(diff * diff))];
            }
        }
    });
    std::uint64_t near = 0;
    for (int b = 0; b < kCorrBins; ++b) {
        for (const auto& h : nearBins) {
            near += h[static_cast<std::size_t>(b)];
        }
        within[static_cast<std::size_t>(b)] -= near;
    }
    return within;
}

// The delay vectors in boxes of side `side` on their first two coordinates (the first alone
// for one dimension), folded onto a fixed grid; each box lists its vectors in rising index.
// Two vectors closer than the side in those coordinates lie in neighbouring boxes.
class BoxGrid {
public:
    BoxGrid(const CorrPairSet& set, double side)
        : m_set(set), m_side(side), m_lag(static_cast<std::size_t>(set.delay)),
          m_twoD(set.dims >= 2), m_start(kGrid * kGrid + 1, 0), m_order(static_cast<std::size_t>(set.n)) {
        const auto n = static_cast<std::uint32_t>(set.n);
        for (std::uint32_t j = 0; j < n; ++j) {
            ++m_start[keyOf(j) + 1];
        }
        for (std::size_t b = 1; b < m_start.size(); ++b) {
            m_start[b] += m_start[b - 1];
        }
        // Each box is filled from its start, which moves up to the next box's start; the starts
        // are then moved back one box.
        for (std::uint32_t j = 0; j < n; ++j) {
            m_order[m_start[keyOf(j)]++] = j;
        }
        std::copy_backward(m_start.begin(), m_start.end() - 2, m_start.end() - 1);
        m_start[0] = 0;
    }

    // Calls visit(k) for every vector k < j - window in the boxes around y_j.
    template <typename Visit>
    void earlierNeighbours(std::int64_t j, Visit visit) const {
        const std::int64_t bx = boxOf(m_set.x[static_cast<std::size_t>(j)]);
        const std::int64_t by = m_twoD ? boxOf(m_set.x[static_cast<std::size_t>(j) + m_lag]) : 0;
        const std::int64_t reach = m_twoD ? 1 : 0;
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -reach; dy <= reach; ++dy) {
                const auto key = static_cast<std::size_t>(((bx + dx + kGrid) % kGrid) * kGrid +
                                                          (by + dy + kGrid) % kGrid);
                for (std::uint32_t at = m_start[key]; at < m_start[key + 1]; ++at) {
                    const std::int64_t k = m_order[at];
                    if (k >= j || j - k <= m_set.window) {
                        break;
                    }
                    visit(k);
                }
            }
        }
    }

private:
    static constexpr std::int64_t kGrid = 1024;

    std::int64_t boxOf(double v) const {
        const auto i = static_cast<std::int64_t>(std::floor(v / m_side));
        return ((i % kGrid) + kGrid) % kGrid;
    }
    std::size_t keyOf(std::uint32_t j) const {
        const std::int64_t by = m_twoD ? boxOf(m_set.x[j + m_lag]) : 0;
        return static_cast<std::size_t>(boxOf(m_set.x[j]) * kGrid + by);
    }

    const CorrPairSet& m_set;
    double m_side;
    std::size_t m_lag;
    bool m_twoD;
    std::vector<std::uint32_t> m_start;
    std::vector<std::uint32_t> m_order;
};

// Rows dealt to the threads of the box searches at a time.
constexpr std::int64_t kBoxRows = 4096;

// Far pairs of dimensions 2 ... dims with a squared distance below threshold(limitBin), counted
// into bins [b * dims + k] < limitBin. The boxes' side is the limit's radius.
std::vector<std::uint64_t> withinLimit(const CorrPairSet& set, const CorrBinTable& table,
                                       int limitBin, unsigned threads,
                                       const std::stop_token& stop) {
    const double limit = table.threshold(limitBin);
    // A little wider than the limit, so that rounding in the division cannot lose a pair.
    const BoxGrid grid(set, std::sqrt(limit) * (1.0 + 1e-6));
    const int dims = set.dims;
    const bool maxNorm = set.norm == Norm::Maximum;
    const std::size_t lag = static_cast<std::size_t>(set.delay);
    const std::size_t bins = static_cast<std::size_t>(limitBin) * static_cast<std::size_t>(dims);
    std::vector<std::vector<std::uint64_t>> hists(threads, std::vector<std::uint64_t>(bins, 0));
    const CorrBinTable::Lookup lookup = table.lookup();
    ForEachItem(threads, (set.n + kBoxRows - 1) / kBoxRows, stop, [&](unsigned t, std::int64_t item) {
        std::vector<std::uint64_t>& hist = hists[t];
        const std::int64_t end = std::min(set.n, (item + 1) * kBoxRows);
        for (std::int64_t j = item * kBoxRows; j < end; ++j) {
            grid.earlierNeighbours(j, [&](std::int64_t k) {
                double s = 0.0;
                for (int d = 0; d < dims; ++d) {
                    const std::size_t off = static_cast<std::size_t>(d) * lag;
                    const double diff = set.x[static_cast<std::size_t>(j) + off] -
                                        set.x[static_cast<std::size_t>(k) + off];
                    s = maxNorm ? std::max(s, diff * diff) : s + diff * diff;
                    if (!(s < limit)) {
                        break;
                    }
                    if (d > 0) {
                        ++hist[static_cast<std::size_t>(lookup.bin(s)) * dims + d];
                    }
                }
            });
        }
    });
    std::vector<std::uint64_t> total(bins, 0);
    for (const auto& h : hists) {
        for (std::size_t i = 0; i < bins; ++i) {
            total[i] += h[i];
        }
    }
    return total;
}

// Cumulative over the bins of far counts [b * dims + k] into [k * kCorrBins + b].
void addCumulative(const std::vector<std::uint64_t>& far, int dims, int k, int binEnd,
                   std::vector<std::uint64_t>& within) {
    std::uint64_t running = 0;
    for (int b = 0; b < binEnd; ++b) {
        running += far[static_cast<std::size_t>(b) * dims + k];
        within[static_cast<std::size_t>(k) * kCorrBins + b] = running;
    }
}

}  // namespace

std::optional<CorrSumCounts> CountCorrSums(const CorrPairSet& set, const CorrBinTable& table,
                                           double budget, unsigned threads,
                                           const CorrIntProgress& progress, std::stop_token stop) {
    if (threads == 0) {
        threads = std::max(1u, std::thread::hardware_concurrency());
    }
    CorrPairSet every = set;
    every.share = 1.0;
    const auto allFar = static_cast<double>(CorrFarPairs(every));
    const auto size = static_cast<std::size_t>(set.dims) * kCorrBins;
    CorrSumCounts out;
    out.dims = set.dims;
    out.within.assign(size, 0);
    out.among.assign(size, allFar);
    // Sampling half the pairs or more costs more than counting them all; the boxes need two
    // coordinates.
    if (budget <= 0.0 || 2.0 * budget >= allFar || set.dims < 2) {
        const std::optional<CorrPairCounts> counts =
            CountCorrPairs(every, table, threads, progress, stop);
        if (!counts) {
            return std::nullopt;
        }
        for (int k = 0; k < set.dims; ++k) {
            addCumulative(counts->far, set.dims, k, kCorrBins, out.within);
        }
        return out;
    }

    CorrPairSet reference = every;
    reference.share = budget / allFar;
    const auto referenceFar = static_cast<double>(CorrFarPairs(reference));
    const CorrIntProgress scaled = [&](int percent) {
        if (progress) {
            progress(percent * 8 / 10);
        }
    };
    const std::optional<CorrPairCounts> sampled =
        CountCorrPairs(reference, table, threads, scaled, stop);
    if (!sampled) {
        return std::nullopt;
    }
    // The limit: the candidates of the boxes (3 x 3 boxes of the side around a square of twice
    // the side, about 2.25 times the pairs within the limit in two dimensions) stay within an
    // eighth of the budget, since a candidate costs several times a pair of the diagonals.
    std::vector<std::uint64_t> second(size, 0);
    addCumulative(sampled->far, set.dims, 1, kCorrBins, second);
    int limitBin = 0;
    while (limitBin + 1 < kCorrBins &&
           allFar * 2.25 * static_cast<double>(second[kCorrBins + limitBin]) / referenceFar <=
               budget / 8.0) {
        ++limitBin;
    }
    const std::vector<std::uint64_t> exact =
        limitBin > 0 ? withinLimit(every, table, limitBin, threads, stop)
                     : std::vector<std::uint64_t>{};
    if (progress && !stop.stop_requested()) {
        progress(95);
    }
    std::vector<std::uint64_t> first = firstDimensionWithin(every, table, threads, stop);
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    std::copy(first.begin(), first.end(), out.within.begin());
    for (int k = 1; k < set.dims; ++k) {
        addCumulative(sampled->far, set.dims, k, kCorrBins, out.within);
        addCumulative(exact, set.dims, k, limitBin, out.within);
        const auto row = static_cast<std::ptrdiff_t>(k) * kCorrBins;
        std::fill(out.among.begin() + row + limitBin, out.among.begin() + row + kCorrBins,
                  referenceFar);
    }
    out.sampledFrom = limitBin;
    if (progress) {
        progress(100);
    }
    return out;
}

double CorrSmallestDistance(const CorrPairSet& set, double floor, unsigned threads,
                           std::stop_token stop) {
    if (threads == 0) {
        threads = std::max(1u, std::thread::hardware_concurrency());
    }
    const bool maxNorm = set.norm == Norm::Maximum;
    const double scaledFloor = floor < 0.0 ? -1.0 : maxNorm ? floor : floor * floor;
    const std::size_t lag = static_cast<std::size_t>(set.delay);
    const auto span = static_cast<std::size_t>(set.n) + static_cast<std::size_t>(set.dims - 1) * lag;
    const auto [lo, hi] = std::minmax_element(set.x.begin(), set.x.begin() + static_cast<std::ptrdiff_t>(span));
    const double range = *hi - *lo;
    if (!(range > 0.0) || set.n < 2) {
        return std::numeric_limits<double>::infinity();
    }
    // About one vector per box to begin with, even where the vectors lie along a curve.
    double side = range / static_cast<double>(set.n);
    for (;;) {
        const BoxGrid grid(set, side);
        std::vector<double> best(threads, std::numeric_limits<double>::infinity());
        ForEachItem(threads, (set.n + kBoxRows - 1) / kBoxRows, stop, [&](unsigned t, std::int64_t item) {
            // The block's best stays local: the threads' entries share cache lines.
            double mine = best[t];
            const std::int64_t end = std::min(set.n, (item + 1) * kBoxRows);
            for (std::int64_t j = item * kBoxRows; j < end; ++j) {
                grid.earlierNeighbours(j, [&](std::int64_t k) {
                    double s = 0.0;
                    for (int d = 0; d < set.dims && s < mine; ++d) {
                        const std::size_t off = static_cast<std::size_t>(d) * lag;
                        const double diff = set.x[static_cast<std::size_t>(j) + off] -
                                            set.x[static_cast<std::size_t>(k) + off];
                        s = maxNorm ? std::max(s, std::fabs(diff)) : s + diff * diff;
                    }
                    if (s < mine && s > scaledFloor) {
                        mine = s;
                    }
                });
            }
            best[t] = mine;
        });
        if (stop.stop_requested()) {
            return std::numeric_limits<double>::infinity();
        }
        const double smallest = *std::min_element(best.begin(), best.end());
        const double distance = maxNorm ? smallest : std::sqrt(smallest);
        // Every pair closer than the side was a candidate, so a smaller distance is the least.
        if (distance < side * (1.0 - 1e-9) || side > 2.0 * range) {
            return distance;
        }
        side *= 2.0;
    }
}

}  // namespace kov
