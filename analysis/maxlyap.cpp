#include "maxlyap.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <numbers>
#include <unordered_map>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "Kov_memory.h"
#include "neighbours.h"
#include "work_share.h"

namespace kov {

namespace {

// Least-squares line through (k, S(k)) over a range of k, with what the rules judge it by.
struct Line {
    double slope = 0.0;
    double intercept = 0.0;
    double slopeError = 0.0;  // standard error of the slope
    double r2 = 0.0;
    double rms = 0.0;  // root-mean-square deviation from the line
};

bool risesSignificantly(const Line& l) {
    return l.slope > 0.0 && l.slopeError < kMaxLyapSlopeErrorShare * l.slope;
}

double largestDeviation(std::span<const double> s, int first, int last, const Line& l) {
    double worst = 0.0;
    for (int k = first; k <= last; ++k) {
        worst = std::max(worst,
                         std::fabs(s[static_cast<std::size_t>(k)] - (l.intercept + l.slope * k)));
    }
    return worst;
}

// Running sums of the curve, so that the line over any range and its statistics cost O(1); the
// RMS never exceeds the largest deviation, so a range whose RMS is above the tolerance needs no
// further look.
class LineSums {
public:
    // Entry k + 1 holds the sum over the first k + 1 points and entry 0 is zero, so the sum over
    // [first, last] is entry last + 1 minus entry first, also when first is 0.
    explicit LineSums(std::span<const double> s)
        : m_k(s.size() + 1), m_s(m_k.size()), m_kk(m_k.size()), m_ks(m_k.size()), m_ss(m_k.size()) {
        for (std::size_t k = 0; k < s.size(); ++k) {
            const double kd = static_cast<double>(k);
            m_k[k + 1] = m_k[k] + kd;
            m_s[k + 1] = m_s[k] + s[k];
            m_kk[k + 1] = m_kk[k] + kd * kd;
            m_ks[k + 1] = m_ks[k] + kd * s[k];
            m_ss[k + 1] = m_ss[k] + s[k] * s[k];
        }
    }

    // The least-squares line over [first, last], at least two points.
    Line fit(int first, int last) const {
        const auto range = [first, last](const std::vector<double>& v) {
            return v[static_cast<std::size_t>(last) + 1] - v[static_cast<std::size_t>(first)];
        };
        const double n = last - first + 1;
        const double sk = range(m_k);
        const double ss = range(m_s);
        const double kk = range(m_kk) - sk * sk / n;  // sums of squares about the means
        const double ks = range(m_ks) - sk * ss / n;
        const double yy = range(m_ss) - ss * ss / n;
        Line l;
        l.slope = kk > 0.0 ? ks / kk : 0.0;
        l.intercept = (ss - l.slope * sk) / n;
        const double sse = std::max(0.0, yy - l.slope * ks);
        l.rms = std::sqrt(sse / n);
        l.slopeError = n > 2.0 && kk > 0.0 ? std::sqrt(sse / (n - 2.0) / kk) : HUGE_VAL;
        l.r2 = yy > 0.0 ? std::clamp(1.0 - sse / yy, 0.0, 1.0) : 1.0;
        return l;
    }

private:
    // Must stay declared first: the constructor sizes the other sums from m_k.
    std::vector<double> m_k;
    std::vector<double> m_s;
    std::vector<double> m_kk;
    std::vector<double> m_ks;
    std::vector<double> m_ss;
};

void setExponent(MaxLyapResult& r, const Line& l) {
    r.slope = l.slope;
    r.intercept = l.intercept;
    r.lambdaNats = l.slope / r.t_sec;
    r.lambdaBits = r.lambdaNats / std::numbers::ln2;
    r.lambdaError = l.slopeError / r.t_sec;
    r.r2 = l.r2;
    r.rising = risesSignificantly(l);
}

void clearFit(MaxLyapResult& r) {
    r.fitFirst = r.fitLast = -1;
    r.straight = false;
    setExponent(r, {});
    r.lambdaError = 0.0;
}

// The last step with a value.
int curveEnd(std::span<const double> s) {
    int end = static_cast<int>(s.size()) - 1;
    while (end >= 0 && !std::isfinite(s[static_cast<std::size_t>(end)])) {
        --end;
    }
    return end;
}

// The first step at which the curve has risen kMaxLyapRiseShare of the way from S(from) to its
// saturation, the mean of its last quarter; the end when it rises less than the tolerance.
int saturationStep(std::span<const double> s, int from, int end, double tolerance) {
    const int tailFrom = end - std::max(1, end / 4);
    double saturation = 0.0;
    for (int k = tailFrom; k < end; ++k) {
        saturation += s[static_cast<std::size_t>(k)];
    }
    saturation /= end - tailFrom;
    const double rise = saturation - s[static_cast<std::size_t>(from)];
    if (!(rise > tolerance)) {
        return end;
    }
    const double level = s[static_cast<std::size_t>(from)] + kMaxLyapRiseShare * rise;
    int limit = from;
    while (limit < end && s[static_cast<std::size_t>(limit)] < level) {
        ++limit;
    }
    return limit;
}

std::string checkParams(const MaxLyapParams& p, int N, int D) {
    if (p.column < 0 || p.column >= D) {
        return "the column does not exist";
    }
    if (p.delay < 1 || p.dim < 1) {
        return "delay and dimension must be at least 1";
    }
    if (p.tolerance <= 0.0 || !std::isfinite(p.tolerance) || !(p.kantzRadius >= 0.0)) {
        return "the tolerance must be positive and the radius not negative";
    }
    const std::int64_t n = DelayVectorCount(N, p.delay, p.dim);
    // CalcMaxLyapunov works out its window by the same rule, and the two must agree or this length
    // test covers the wrong window. With dim 3 and delay 5 the default is 11, so at least 2 * (11
    // + 4 + 1) = 32 vectors are needed. The cast keeps the product from overflowing int.
    const std::int64_t w =
        p.theiler >= 0 ? p.theiler : static_cast<std::int64_t>(p.dim - 1) * p.delay + 1;
    if (n < 2 * (w + kMaxLyapMinFitPoints + 1)) {
        return "the series is too short for this delay, dimension and Theiler window";
    }
    if (n > INT32_MAX) {
        return "the series is too long";
    }
    if (p.steps > kMaxLyapMaxSteps) {
        return "at most 20000 steps can be followed";
    }
    return {};
}

// Neighbours followed together: a points to the first values of one delay vector, b[0 ...
// count-1] to those of its neighbours (a group of kGroupSize, or one).
constexpr int kGroupSize = 4;

struct DelayGroup {
    const double* a;
    std::array<const double*, kGroupSize> b;
    std::int64_t delay;
    int dim;
};

// Where the distances go: added up into out[0] or, apart, each b's written to its own out[p].
using StepOut = std::array<double*, kGroupSize>;

// The loops over the steps: |a_k - b_k| for k = 0 ... n-1 and each of the Count b's in turn
// (the loops over them unrolled, so the sums stay in registers), each squared distance summed
// over the dimensions from 0, element by element, so that every lane rounds as the portable
// loop does; out[0][k] += each distance, or out[p][k] = b's distance when Apart.
using StepKernel = void (*)(const DelayGroup&, const StepOut& out, std::int64_t n);

template <int Count, bool Apart>
void distancesPortable(const DelayGroup& g, const StepOut& out, std::int64_t n) {
    for (std::int64_t k = 0; k < n; ++k) {
        std::array<double, Count> squared{};
        for (int d = 0; d < g.dim; ++d) {
            const std::int64_t at = k + d * g.delay;
#pragma GCC unroll 4
            for (std::size_t p = 0; p < Count; ++p) {
                const double diff = g.a[at] - g.b[p][at];
                squared[p] += diff * diff;
            }
        }
#pragma GCC unroll 4
        for (std::size_t p = 0; p < Count; ++p) {
            if constexpr (Apart) {
                out[p][k] = std::sqrt(squared[p]);
            } else {
                out[0][k] += std::sqrt(squared[p]);
            }
        }
    }
}

// The group and its outputs moved on by k steps.
void advance(DelayGroup& g, StepOut& out, std::int64_t k) {
    g.a += k;
    for (std::size_t p = 0; p < kGroupSize; ++p) {
        g.b[p] = g.b[p] ? g.b[p] + k : nullptr;
        out[p] = out[p] ? out[p] + k : nullptr;
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KOV_STEPS_SIMD 1

template <int Count, bool Apart>
[[gnu::target("avx2")]] void distancesAvx2(const DelayGroup& g, const StepOut& out,
                                           std::int64_t n) {
    const DelayGroup group = g;
    std::int64_t k = 0;
    for (; k + 4 <= n; k += 4) {
        __m256d squared[Count];
        std::fill_n(squared, Count, _mm256_setzero_pd());
        for (int d = 0; d < group.dim; ++d) {
            const std::int64_t at = k + d * group.delay;
            const __m256d a = _mm256_loadu_pd(group.a + at);
#pragma GCC unroll 4
            for (std::size_t p = 0; p < Count; ++p) {
                const __m256d diff = _mm256_sub_pd(a, _mm256_loadu_pd(group.b[p] + at));
                squared[p] = _mm256_add_pd(squared[p], _mm256_mul_pd(diff, diff));
            }
        }
        if constexpr (Apart) {
#pragma GCC unroll 4
            for (std::size_t p = 0; p < Count; ++p) {
                _mm256_storeu_pd(out[p] + k, _mm256_sqrt_pd(squared[p]));
            }
        } else {
            __m256d sum = _mm256_loadu_pd(out[0] + k);
#pragma GCC unroll 4
            for (std::size_t p = 0; p < Count; ++p) {
                sum = _mm256_add_pd(sum, _mm256_sqrt_pd(squared[p]));
            }
            _mm256_storeu_pd(out[0] + k, sum);
        }
    }
    DelayGroup rest = group;
    StepOut restOut = out;
    advance(rest, restOut, k);
    distancesPortable<Count, Apart>(rest, restOut, n - k);
}

// Eight steps at a time; the last few under a mask, whose lanes load nothing.
template <int Count, bool Apart>
[[gnu::target("avx512f")]] inline void distances8(const DelayGroup& g, const StepOut& out,
                                                  std::int64_t k, __mmask8 lanes) {
    __m512d squared[Count];
    std::fill_n(squared, Count, _mm512_setzero_pd());
    for (int d = 0; d < g.dim; ++d) {
        const std::int64_t at = k + d * g.delay;
        const __m512d a = _mm512_maskz_loadu_pd(lanes, g.a + at);
#pragma GCC unroll 4
        for (std::size_t p = 0; p < Count; ++p) {
            const __m512d diff = _mm512_sub_pd(a, _mm512_maskz_loadu_pd(lanes, g.b[p] + at));
            squared[p] = _mm512_add_pd(squared[p], _mm512_mul_pd(diff, diff));
        }
    }
    if constexpr (Apart) {
#pragma GCC unroll 4
        for (std::size_t p = 0; p < Count; ++p) {
            _mm512_mask_storeu_pd(out[p] + k, lanes, _mm512_maskz_sqrt_pd(lanes, squared[p]));
        }
    } else {
        __m512d sum = _mm512_maskz_loadu_pd(lanes, out[0] + k);
#pragma GCC unroll 4
        for (std::size_t p = 0; p < Count; ++p) {
            sum = _mm512_add_pd(sum, _mm512_maskz_sqrt_pd(lanes, squared[p]));
        }
        _mm512_mask_storeu_pd(out[0] + k, lanes, sum);
    }
}

template <int Count, bool Apart>
[[gnu::target("avx512f")]] void distancesAvx512(const DelayGroup& g, const StepOut& out,
                                                std::int64_t n) {
    const DelayGroup group = g;
    std::int64_t k = 0;
    for (; k + 8 <= n; k += 8) {
        distances8<Count, Apart>(group, out, k, 0xff);
    }
    if (k < n) {
        distances8<Count, Apart>(group, out, k, static_cast<__mmask8>((1u << (n - k)) - 1));
    }
}
#endif

// total[k] += values[0][k], then values[1][k] ... for k = 0 ... n-1 and the Count runs.
using AddValues = void (*)(const std::array<const double*, kGroupSize>& values, double* total,
                           std::int64_t n);

template <int Count>
void addValuesPortable(const std::array<const double*, kGroupSize>& values, double* total,
                       std::int64_t n) {
    for (std::int64_t k = 0; k < n; ++k) {
#pragma GCC unroll 4
        for (std::size_t p = 0; p < Count; ++p) {
            total[k] += values[p][k];
        }
    }
}

#ifdef KOV_STEPS_SIMD
template <int Count>
[[gnu::target("avx2")]] void addValuesAvx2(const std::array<const double*, kGroupSize>& values,
                                           double* total, std::int64_t n) {
    std::int64_t k = 0;
    for (; k + 4 <= n; k += 4) {
        __m256d sum = _mm256_loadu_pd(total + k);
#pragma GCC unroll 4
        for (std::size_t p = 0; p < Count; ++p) {
            sum = _mm256_add_pd(sum, _mm256_loadu_pd(values[p] + k));
        }
        _mm256_storeu_pd(total + k, sum);
    }
    std::array<const double*, kGroupSize> rest{};
    for (std::size_t p = 0; p < Count; ++p) {
        rest[p] = values[p] + k;
    }
    addValuesPortable<Count>(rest, total + k, n - k);
}

template <int Count>
[[gnu::target("avx512f")]] void addValuesAvx512(const std::array<const double*, kGroupSize>& values,
                                                double* total, std::int64_t n) {
    for (std::int64_t k = 0; k < n; k += 8) {
        const __mmask8 lanes =
            n - k >= 8 ? __mmask8{0xff} : static_cast<__mmask8>((1u << (n - k)) - 1);
        __m512d sum = _mm512_maskz_loadu_pd(lanes, total + k);
#pragma GCC unroll 4
        for (std::size_t p = 0; p < Count; ++p) {
            sum = _mm512_add_pd(sum, _mm512_maskz_loadu_pd(lanes, values[p] + k));
        }
        _mm512_mask_storeu_pd(total + k, lanes, sum);
    }
}
#endif

// The kernels for a group and for one neighbour, added up or apart, and for adding kept
// distances.
struct StepKernels {
    StepKernel group;
    StepKernel single;
    StepKernel groupApart;
    StepKernel singleApart;
    AddValues addGroup;
    AddValues addSingle;
};

StepKernels stepKernels(MaxLyapKernel kernel) {
#ifdef KOV_STEPS_SIMD
    if (kernel == MaxLyapKernel::Fastest && __builtin_cpu_supports("avx512f")) {
        return {distancesAvx512<kGroupSize, false>, distancesAvx512<1, false>,
                distancesAvx512<kGroupSize, true>, distancesAvx512<1, true>,
                addValuesAvx512<kGroupSize>, addValuesAvx512<1>};
    }
    if (kernel != MaxLyapKernel::Portable && __builtin_cpu_supports("avx2")) {
        return {distancesAvx2<kGroupSize, false>, distancesAvx2<1, false>,
                distancesAvx2<kGroupSize, true>, distancesAvx2<1, true>,
                addValuesAvx2<kGroupSize>, addValuesAvx2<1>};
    }
#endif
    (void)kernel;
    return {distancesPortable<kGroupSize, false>, distancesPortable<1, false>,
            distancesPortable<kGroupSize, true>, distancesPortable<1, true>,
            addValuesPortable<kGroupSize>, addValuesPortable<1>};
}

// The sums of S(k) over a block of vectors: ln distances and how many there were.
struct StepSums {
    explicit StepSums(std::size_t steps) : sum(steps, 0.0), count(steps, 0) {}
    std::vector<double> sum;
    std::vector<std::int64_t> count;

    void add(const StepSums& block) {
        for (std::size_t k = 0; k < sum.size(); ++k) {
            sum[k] += block.sum[k];
            count[k] += block.count[k];
        }
    }
};

// Distances along lags, kept from one vector to the next: the neighbourhood of y_(i+1) is
// mostly that of y_i moved on by one step, and a neighbour on the same lag needs the same
// distances, so each is taken once. Slot s holds |y_t - y_(t+lag)| for t in [first, last) at
// m_values[s * m_capacity + t % m_capacity].
class LagDistances {
public:
    LagDistances(std::int64_t steps, std::size_t slots)
        : m_capacity(std::bit_ceil(static_cast<std::size_t>(steps))),
          m_slots(slots),
          m_values(slots * m_capacity) {
        m_index.reserve(2 * slots);
    }

    std::size_t slots() const { return m_slots.size(); }

    // Readies the slot of `lag` for vector i to read t = i ... i+end-1: returns it and the
    // first t whose distance the caller has to write (i + end when none).
    std::pair<std::size_t, std::int64_t> claim(std::int64_t i, std::int64_t lag, std::int64_t end) {
        Slot& slot = find(i, lag);
        if (i < slot.first || i > slot.last) {
            slot.last = i;
        }
        const std::int64_t from = slot.last;
        slot.first = i;
        slot.last = std::max(slot.last, i + end);
        return {static_cast<std::size_t>(&slot - m_slots.data()), from};
    }

    // Where the slot keeps t's distance, and how many steps follow it before the ring wraps.
    double* at(std::size_t slot, std::int64_t t) {
        return m_values.data() + slot * m_capacity + position(t);
    }
    std::int64_t beforeWrap(std::int64_t t) const {
        return static_cast<std::int64_t>(m_capacity - position(t));
    }

private:
    struct Slot {
        std::int64_t lag = 0;  // 0: free
        std::int64_t first = 0;
        std::int64_t last = 0;
        std::int64_t usedBy = -1;  // the last vector that asked for it
    };

    std::size_t position(std::int64_t t) const {
        return static_cast<std::size_t>(t) & (m_capacity - 1);
    }

    // The slot of the lag; else one that vector i has not asked for, taken over.
    Slot& find(std::int64_t i, std::int64_t lag) {
        if (const auto it = m_index.find(lag); it != m_index.end()) {
            Slot& slot = m_slots[it->second];
            slot.usedBy = i;
            return slot;
        }
        while (m_slots[m_hand].usedBy == i) {
            m_hand = (m_hand + 1) % m_slots.size();
        }
        Slot& slot = m_slots[m_hand];
        if (slot.lag != 0) {
            m_index.erase(slot.lag);
        }
        m_index.emplace(lag, m_hand);
        m_hand = (m_hand + 1) % m_slots.size();
        slot = Slot{lag, i, i, i};
        return slot;
    }

    std::size_t m_capacity;  // a power of 2, at least the steps
    std::vector<Slot> m_slots;
    std::vector<double> m_values;
    std::unordered_map<std::int64_t, std::size_t> m_index;  // slot of each lag kept
    std::size_t m_hand = 0;  // where the search for a slot to take over starts
};

// One worker's means of following vectors and their neighbour(s) for k = 0 ... K steps; each
// loop runs over the steps, where the values lie next to each other.
class Divergence {
public:
    Divergence(const DelayVectors& v, int steps, double floor, MaxLyapKernel kernel,
               std::size_t keptLags)
        : m_v(v),
          m_floor(floor),
          m_steps(static_cast<std::int64_t>(steps) + 1),
          m_kernels(stepKernels(kernel)),
          m_total(static_cast<std::size_t>(m_steps)),
          m_ends(m_total.size() + 1),
          m_logs(2 * m_total.size()),
          m_lags(m_steps, keptLags) {}

    // Rosenstein: ln |y_(i+k) - y_(j+k)|.
    void addPair(std::int64_t i, std::int64_t j, StepSums& into) {
        const std::int64_t end = stepsFrom(std::max(i, j));
        const double* logs = diagonalLogs(i, j - i, end);
        for (std::size_t k = 0; k < static_cast<std::size_t>(end); ++k) {
            if (logs[k] != kLeftOut) {
                into.sum[k] += logs[k];
                ++into.count[k];
            }
        }
    }

    // Kantz: ln of the mean distance to the neighbourhood's vectors after k steps. The first
    // neighbours take their distances from the kept lags, the others are followed in groups over
    // the steps they share, then each over the rest of its own, so every step adds its
    // distances in the order of the neighbours.
    void addNeighbourhood(std::int64_t i, std::span<const std::int32_t> js, StepSums& into) {
        const std::int64_t steps = stepsFrom(i);
        std::fill_n(m_total.begin(), steps, 0.0);
        std::fill_n(m_ends.begin(), steps + 1, 0);
        std::size_t first = std::min(js.size(), m_lags.slots());
        addKept(i, steps, js.first(first));
        for (; first + kGroupSize <= js.size(); first += kGroupSize) {
            addGroup(i, steps, js.subspan(first, kGroupSize));
        }
        for (const std::int64_t j : js.subspan(first)) {
            const std::int64_t end = std::min(steps, stepsFrom(j));
            m_kernels.single(single(i, j), {m_total.data()}, end);
            ++m_ends[static_cast<std::size_t>(end)];
        }
        // The neighbours still followed at step k are those whose steps end after k.
        int used = static_cast<int>(js.size());
        for (std::size_t k = 0; k < static_cast<std::size_t>(steps); ++k) {
            used -= m_ends[k];
            if (used > 0 && m_total[k] > m_floor * used) {
                into.sum[k] += std::log(m_total[k] / used);
                ++into.count[k];
            }
        }
    }

private:
    // A distance at or below the floor has no logarithm in the curve.
    static constexpr double kLeftOut = -HUGE_VAL;

    // The steps that stay within the vectors from vector i on.
    std::int64_t stepsFrom(std::int64_t i) const { return std::min(m_steps, m_v.count - i); }

    // A lag kept for one of vector i's neighbours: its slot, and the steps followed.
    struct KeptLag {
        std::size_t slot;
        std::int64_t lag;
        std::int64_t end;
    };

    using KeptLags = std::array<const KeptLag*, kGroupSize>;

    // Calls run(lags, count, from, to) for `size` kept lags, lagAt(0 ... size-1): in groups of
    // kGroupSize over the steps 0 ... shared-1 they all have, then each over the rest of its
    // own; the lags left over one by one over all of theirs.
    template <typename LagAt, typename Run>
    static void inGroups(std::size_t size, LagAt lagAt, std::int64_t steps, Run run) {
        std::size_t first = 0;
        for (; first + kGroupSize <= size; first += kGroupSize) {
            KeptLags group{};
            std::int64_t shared = steps;
            for (std::size_t p = 0; p < kGroupSize; ++p) {
                group[p] = lagAt(first + p);
                shared = std::min(shared, group[p]->end);
            }
            run(group, kGroupSize, 0, shared);
            for (const KeptLag* kept : group) {
                run(KeptLags{kept}, 1, shared, kept->end);
            }
        }
        for (; first < size; ++first) {
            const KeptLag* kept = lagAt(first);
            run(KeptLags{kept}, 1, 0, kept->end);
        }
    }

    // The distances of neighbours on kept lags: the missing ones written first (a new lag's
    // from y_i on, four new lags at a time), then all added in the order of the neighbours.
    void addKept(std::int64_t i, std::int64_t steps, std::span<const std::int32_t> js) {
        m_kept.clear();
        m_fresh.clear();
        for (const std::int64_t j : js) {
            const std::int64_t end = std::min(steps, stepsFrom(j));
            const auto [slot, from] = m_lags.claim(i, j - i, end);
            m_kept.push_back({slot, j - i, end});
            if (from == i) {
                m_fresh.push_back(m_kept.size() - 1);
            } else if (from < i + end) {
                writeLags({&m_kept.back()}, 1, from, i + end);
            }
        }
        inGroups(
            m_fresh.size(), [&](std::size_t f) { return &m_kept[m_fresh[f]]; }, steps,
            [&](const KeptLags& lags, int count, std::int64_t from, std::int64_t to) {
                writeLags(lags, count, i + from, i + to);
            });
        inGroups(
            m_kept.size(), [&](std::size_t k) { return &m_kept[k]; }, steps,
            [&](const KeptLags& lags, int count, std::int64_t from, std::int64_t to) {
                addLags(lags, count, i, from, to);
            });
        for (const KeptLag& kept : m_kept) {
            ++m_ends[static_cast<std::size_t>(kept.end)];
        }
    }

    // Adds the kept distances of steps k = from ... to-1 of vector i on `count` (1 or
    // kGroupSize) lags to m_total, in pieces that end where the ring wraps.
    void addLags(const KeptLags& lags, int count, std::int64_t i,
                 std::int64_t from, std::int64_t to) {
        const AddValues add = count == kGroupSize ? m_kernels.addGroup : m_kernels.addSingle;
        for (std::int64_t k = from; k < to;) {
            const std::int64_t n = std::min(to - k, m_lags.beforeWrap(i + k));
            std::array<const double*, kGroupSize> values{};
            for (std::size_t p = 0; p < static_cast<std::size_t>(count); ++p) {
                values[p] = m_lags.at(lags[p]->slot, i + k);
            }
            add(values, m_total.data() + k, n);
            k += n;
        }
    }

    // Writes the distances of t = from ... to-1 on `count` (1 or kGroupSize) kept lags, in
    // pieces that end where the ring wraps.
    void writeLags(const KeptLags& lags, int count,
                   std::int64_t from, std::int64_t to) {
        const StepKernel write = count == kGroupSize ? m_kernels.groupApart : m_kernels.singleApart;
        for (std::int64_t t = from; t < to;) {
            const std::int64_t n = std::min(to - t, m_lags.beforeWrap(t));
            DelayGroup group{m_v.x.data() + t, {}, m_v.delay, m_v.dim};
            StepOut out{};
            for (std::size_t p = 0; p < static_cast<std::size_t>(count); ++p) {
                group.b[p] = m_v.x.data() + t + lags[p]->lag;
                out[p] = m_lags.at(lags[p]->slot, t);
            }
            write(group, out, n);
            t += n;
        }
    }

    // The steps all members of a group share, then each member's own further ones.
    void addGroup(std::int64_t i, std::int64_t steps, std::span<const std::int32_t> members) {
        DelayGroup group = single(i, members[0]);
        std::int64_t shared = steps;
        for (std::size_t p = 0; p < members.size(); ++p) {
            group.b[p] = m_v.x.data() + members[p];
            shared = std::min(shared, stepsFrom(members[p]));
        }
        m_kernels.group(group, {m_total.data()}, shared);
        for (const std::int64_t j : members) {
            const std::int64_t end = std::min(steps, stepsFrom(j));
            if (end > shared) {
                m_kernels.single(single(i + shared, j + shared), {m_total.data() + shared},
                                 end - shared);
            }
            ++m_ends[static_cast<std::size_t>(end)];
        }
    }

    // y_i and its neighbour y_j.
    DelayGroup single(std::int64_t i, std::int64_t j) const {
        return {m_v.x.data() + i, {m_v.x.data() + j}, m_v.delay, m_v.dim};
    }

    // ln |y_t - y_(t+lag)| (or kLeftOut) for t = i ... i+end-1. A vector's nearest neighbour is
    // mostly the successor of its predecessor's, on the same lag, so the logarithms of the
    // steps the last pair shared are kept: m_logs[t - m_base] holds them for t in
    // [m_first, m_last) on lag m_lag.
    const double* diagonalLogs(std::int64_t i, std::int64_t lag, std::int64_t end) {
        if (lag != m_lag || i < m_first || i > m_last) {
            m_lag = lag;
            m_base = m_first = m_last = i;
        }
        if (i + end - m_base > static_cast<std::int64_t>(m_logs.size())) {
            std::copy(m_logs.begin() + (i - m_base), m_logs.begin() + (m_last - m_base),
                      m_logs.begin());
            m_base = i;
        }
        const std::int64_t from = m_last;
        const std::int64_t n = i + end - from;
        if (n > 0) {
            m_kernels.singleApart(single(from, from + lag), {m_total.data()}, n);
            double* logs = m_logs.data() + (from - m_base);
            for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
                logs[k] = m_total[k] > m_floor ? std::log(m_total[k]) : kLeftOut;
            }
            m_last = i + end;
        }
        m_first = i;
        return m_logs.data() + (i - m_base);
    }

    const DelayVectors& m_v;
    double m_floor;  // distances at rounding level are left out
    std::int64_t m_steps;
    StepKernels m_kernels;
    std::vector<double> m_total;
    std::vector<int> m_ends;  // neighbours followed for exactly k steps
    std::vector<double> m_logs;
    std::int64_t m_lag = 0;  // 0: nothing kept
    std::int64_t m_base = 0;
    std::int64_t m_first = 0;
    std::int64_t m_last = 0;
    LagDistances m_lags;
    std::vector<KeptLag> m_kept;       // of the vector followed now
    std::vector<std::size_t> m_fresh;  // those of m_kept whose lag is new
};

// Vectors summed into one partial sum: the blocks are merged in order, so the curve does not
// depend on the number of threads.
constexpr std::int64_t kMaxLyapBlock = 4096;

// The lags each worker keeps distances of: up to 1 MiB a worker (its share of the second-level
// cache) and 4 bytes a vector in all.
std::size_t keptLags(std::int64_t vectors, int steps, unsigned workers) {
    const std::size_t bytes = std::min<std::size_t>(
        std::size_t{1} << 20, 4 * static_cast<std::size_t>(vectors) / workers);
    return bytes / (sizeof(double) * std::bit_ceil(static_cast<std::size_t>(steps) + 1));
}

void setCurve(MaxLyapResult& r, const StepSums& sums) {
    r.divergence.resize(sums.sum.size());
    r.pairs.assign(sums.count.begin(), sums.count.end());
    for (std::size_t k = 0; k < sums.sum.size(); ++k) {
        r.divergence[k] = sums.count[k] > 0 ? sums.sum[k] / static_cast<double>(sums.count[k])
                                            : std::numeric_limits<double>::quiet_NaN();
    }
}

}  // namespace

std::optional<MaxLyapResult> CalcMaxLyapunov(std::span<const double> ts, int N, int D, double t_sec,
                                             const MaxLyapParams& params,
                                             const EstimatorProgress& progress,
                                             std::stop_token stop) {
    MaxLyapResult r;
    r.t_sec = TimeUnit(t_sec);
    if (std::string why = checkParams(params, N, D); !why.empty()) {
        r.refusal = std::move(why);
        return r;
    }
    std::vector<double> copy;
    const std::span<const double> x = ColumnSpan(ts, N, D, params.column, copy);
    const DelayVectors v{x, params.delay, params.dim,
                         DelayVectorCount(N, params.delay, params.dim)};
    const std::int64_t window = params.theiler >= 0
                                    ? params.theiler
                                    : static_cast<std::int64_t>(params.dim - 1) * params.delay + 1;
    const int steps = static_cast<int>(std::min<std::int64_t>(
        params.steps >= 0 ? params.steps : kMaxLyapDefaultSteps, v.count / 2));

    const double range = ColumnRange(x);
    if (!(range > 0.0) || !std::isfinite(range)) {
        r.refusal = "the column is constant";
        return r;
    }
    const double floor = kRoundingShare * range;
    const KdTree tree(v, Norm::Euclidean, params.threads);
    const auto stepCount = static_cast<std::size_t>(steps) + 1;
    const unsigned workers =
        WorkerCount(params.threads, (v.count + kMaxLyapBlock - 1) / kMaxLyapBlock);
    std::vector<Divergence> divergence;
    divergence.reserve(workers);
    for (unsigned w = 0; w < workers; ++w) {
        divergence.emplace_back(v, steps, floor, params.kernel,
                                params.kantzRadius > 0.0 ? keptLags(v.count, steps, workers) : 0);
    }
    std::vector<std::vector<std::int32_t>> hoods(workers);
    StepSums total(stepCount);
    std::atomic<std::int64_t> done{0};
    int shown = -1;
    const auto block = [&](unsigned worker, std::int64_t first, std::int64_t last) {
        StepSums sums(stepCount);
        Divergence& div = divergence[worker];
        std::vector<std::int32_t>& hood = hoods[worker];
        // A vector may have a large neighbourhood, so the stop is polled for every one.
        for (std::int64_t i = first; i < last && !stop.stop_requested(); ++i) {
            if (params.kantzRadius > 0.0) {
                hood.clear();
                tree.within(i, params.kantzRadius, window, hood);
                if (!hood.empty()) {
                    div.addNeighbourhood(i, hood, sums);
                }
            } else if (const KdTree::Neighbour nb = tree.nearest(i, window, floor); nb.index >= 0) {
                div.addPair(i, nb.index, sums);
            }
            const std::int64_t now = done.fetch_add(1, std::memory_order_relaxed) + 1;
            if (const int percent = static_cast<int>(now * 100 / v.count);
                worker == 0 && progress && percent != shown) {
                shown = percent;
                progress(percent);
            }
        }
        return sums;
    };
    if (!ForEachBlockInOrder<StepSums>(workers, v.count, kMaxLyapBlock, stop, block,
                                       [&](StepSums&& sums) { total.add(sums); })) {
        return std::nullopt;
    }
    setCurve(r, total);
    if (r.pairs.empty() || r.pairs[0] == 0) {
        r.refusal = "no vector has a neighbour outside the Theiler window";
        return r;
    }
    AutoFitMaxLyapunov(r, params.tolerance, (params.dim - 1) * params.delay);
    if (progress) {
        progress(100);
    }
    return r;
}

void FitMaxLyapunov(MaxLyapResult& r, int first, int last, double tolerance) {
    const int end = curveEnd(r.divergence);
    first = std::clamp(first, 0, std::max(0, end));
    last = std::clamp(last, first, std::max(0, end));
    r.warning.clear();
    if (end < 1 || last <= first) {
        clearFit(r);
        return;
    }
    const Line l =
        LineSums(std::span<const double>(r.divergence).first(static_cast<std::size_t>(last) + 1))
            .fit(first, last);
    r.fitFirst = first;
    r.fitLast = last;
    r.straight = largestDeviation(r.divergence, first, last, l) <= tolerance;
    setExponent(r, l);
    if (!r.straight) {
        r.warning = "the curve is not straight over the fit range";
    } else if (!r.rising) {
        r.warning = "the slope over the fit range is not significantly above 0";
    }
}

void AutoFitMaxLyapunov(MaxLyapResult& r, double tolerance, int transient) {
    const std::span<const double> s = r.divergence;
    const int end = curveEnd(s) + 1;
    clearFit(r);
    r.warning = kMaxLyapNoRise;
    r.searchFirst = std::clamp(transient, 0, std::max(0, end - 1));
    r.searchLast = r.searchFirst - 1;
    if (end - r.searchFirst < kMaxLyapMinFitPoints) {
        return;
    }
    const int limit = saturationStep(s, r.searchFirst, end, tolerance);
    r.searchLast = limit - 1;
    // Longest range [a, b] within the search whose points stay within the tolerance of its line
    // and whose slope rises significantly.
    const LineSums sums(s.first(static_cast<std::size_t>(limit)));
    int bestFirst = -1;
    int bestLast = -1;
    for (int a = r.searchFirst; a + kMaxLyapMinFitPoints <= limit; ++a) {
        const int shortest = std::max(a + kMaxLyapMinFitPoints - 1, a + (bestLast - bestFirst) + 1);
        for (int b = limit - 1; b >= shortest; --b) {
            const Line l = sums.fit(a, b);
            if (l.rms <= tolerance && risesSignificantly(l) &&
                largestDeviation(s, a, b, l) <= tolerance) {
                bestFirst = a;
                bestLast = b;
                break;
            }
        }
    }
    if (bestFirst >= 0) {
        FitMaxLyapunov(r, bestFirst, bestLast, tolerance);
    }
}

}  // namespace kov
