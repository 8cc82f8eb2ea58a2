#include "surrogates.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <thread>

#include "MemoryLimit.h"
#include "fft.h"
#include "neighbours.h"

namespace kov {

namespace {

// splitmix64: a small generator whose sequence is fixed by its seed on every platform.
class SplitMix {
public:
    explicit SplitMix(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Uniform in 0 ... n-1.
    std::size_t below(std::size_t n) {
        return static_cast<std::size_t>(uniform() * static_cast<double>(n)) % n;
    }

private:
    std::uint64_t m_state;
};

// Phase-randomised: the spectrum's amplitudes with uniform random phases (k = 1 ... n/2 - 1;
// the mean and the Nyquist term keep theirs), transformed back.
std::vector<double> phaseRandomised(std::span<const double> x, SplitMix& rng) {
    const std::size_t n = x.size();
    RealFft fft(n);
    std::copy(x.begin(), x.end(), fft.real().begin());
    fft.forward();
    std::span<double> c = fft.spectrum();
    for (std::size_t k = 1; k < n / 2; ++k) {
        const double amplitude = std::hypot(c[2 * k], c[2 * k + 1]);
        const double phase = 2.0 * std::numbers::pi * rng.uniform();
        c[2 * k] = amplitude * std::cos(phase);
        c[2 * k + 1] = amplitude * std::sin(phase);
    }
    fft.inverse();
    std::vector<double> out(n);
    std::transform(fft.real().begin(), fft.real().end(), out.begin(),
                   [&](double v) { return v / static_cast<double>(n); });
    return out;
}

// The positions of the values from the smallest up, ties by position, by counting sorts: each
// value's place between the smallest and the largest value, scaled to 32 bits (a rising
// function of the value, so it keeps the order), is sorted with its position by three stable
// counting sorts of 11-bit digits; the rare values that share a place are then ordered by
// value. Linear in n and streaming through memory, where a comparison sort jumps about.
class RankSorter {
public:
    explicit RankSorter(std::size_t n) : m_words(n), m_spare(n) {}

    // Writes the positions into `order` (n of them).
    void order(std::span<const double> v, std::span<std::uint32_t> order) {
        const std::size_t n = v.size();
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        const double low = *lo;
        constexpr double kTop = 4294967295.0;
        const double scale = *hi > low ? kTop / (*hi - low) : 0.0;
        // The words and the counts of every digit in one pass.
        std::fill(m_counts.begin(), m_counts.end(), 0);
        std::uint64_t all = ~std::uint64_t{0};
        std::uint64_t any = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double place = std::min(kTop, (v[i] - low) * scale);
            const std::uint64_t w = (static_cast<std::uint64_t>(place) << 32) | i;
            m_words[i] = w;
            all &= w;
            any |= w;
            for (int d = 0; d < kDigits; ++d) {
                ++m_counts[static_cast<std::size_t>(d) * kDigitValues + digit(w, d)];
            }
        }
        const std::uint64_t varying = all ^ any;
        for (int d = 0; d < kDigits; ++d) {
            if (((varying >> shiftOf(d)) & kDigitMask) != 0) {
                pass(d);
            }
        }
        orderSharedPlaces(v);
        for (std::size_t i = 0; i < n; ++i) {
            order[i] = static_cast<std::uint32_t>(m_words[i]);
        }
    }

private:
    static constexpr int kDigitBits = 11;
    static constexpr int kDigits = 3;  // of the 32 bits of the place
    static constexpr std::size_t kDigitValues = std::size_t{1} << kDigitBits;
    static constexpr std::uint64_t kDigitMask = kDigitValues - 1;

    static int shiftOf(int d) { return 32 + d * kDigitBits; }
    static std::size_t digit(std::uint64_t w, int d) { return (w >> shiftOf(d)) & kDigitMask; }

    // A stable counting sort of the words by digit d.
    void pass(int d) {
        std::uint32_t* start = m_counts.data() + static_cast<std::size_t>(d) * kDigitValues;
        std::uint32_t sum = 0;
        for (std::size_t v = 0; v < kDigitValues; ++v) {
            const std::uint32_t c = start[v];
            start[v] = sum;
            sum += c;
        }
        for (const std::uint64_t w : m_words) {
            m_spare[start[digit(w, d)]++] = w;
        }
        m_words.swap(m_spare);
    }

    // Runs of one place, already in rising position, sorted by value (ties keep position).
    void orderSharedPlaces(std::span<const double> v) {
        const auto place = [](std::uint64_t w) { return w >> 32; };
        const auto value = [&](std::uint64_t w) { return v[static_cast<std::uint32_t>(w)]; };
        for (std::size_t first = 0; first < m_words.size();) {
            std::size_t last = first + 1;
            while (last < m_words.size() && place(m_words[last]) == place(m_words[first])) {
                ++last;
            }
            for (std::size_t i = first + 1; i < last; ++i) {
                const std::uint64_t w = m_words[i];
                std::size_t j = i;
                for (; j > first && value(w) < value(m_words[j - 1]); --j) {
                    m_words[j] = m_words[j - 1];
                }
                m_words[j] = w;
            }
            first = last;
        }
    }

    std::vector<std::uint64_t> m_words;  // place << 32 | position
    std::vector<std::uint64_t> m_spare;
    std::vector<std::uint32_t> m_counts = std::vector<std::uint32_t>(kDigits * kDigitValues);
};

double magnitude(std::span<const double> c, std::size_t k) {
    return std::sqrt(c[2 * k] * c[2 * k] + c[2 * k + 1] * c[2 * k + 1]);
}

// iAAFT: from a random shuffle, alternately give the series the original's spectral amplitudes
// and then the original's values in the ranks of the result, until the ranking repeats.
std::optional<std::vector<double>> iaaft(std::span<const double> x, SplitMix& rng,
                                         const std::stop_token& stop) {
    const std::size_t n = x.size();
    std::vector<double> sorted(x.begin(), x.end());
    std::sort(sorted.begin(), sorted.end());
    RealFft fft(n);
    std::copy(x.begin(), x.end(), fft.real().begin());
    fft.forward();
    const std::size_t bins = n / 2 + 1;
    std::vector<double> want(bins);
    for (std::size_t k = 0; k < bins; ++k) {
        want[k] = magnitude(fft.spectrum(), k);
    }
    std::vector<double> s(x.begin(), x.end());
    for (std::size_t i = n - 1; i > 0; --i) {
        std::swap(s[i], s[rng.below(i + 1)]);
    }
    RankSorter sorter(n);
    std::vector<std::uint32_t> previous(n);
    std::vector<std::uint32_t> order(n);
    sorter.order(s, previous);
    // The series lives in the transform's buffer between the iterations.
    std::copy(s.begin(), s.end(), fft.real().begin());
    for (int iteration = 0; iteration < kIaaftMaxIterations; ++iteration) {
        if (stop.stop_requested()) {
            return std::nullopt;
        }
        fft.forward();
        std::span<double> c = fft.spectrum();
        for (std::size_t k = 0; k < bins; ++k) {
            const double have = magnitude(c, k);
            if (have > 0.0) {
                const double factor = want[k] / have;
                c[2 * k] *= factor;
                c[2 * k + 1] *= factor;
            } else {
                c[2 * k] = want[k];
                c[2 * k + 1] = 0.0;
            }
        }
        // n times the adjusted series: the scale leaves the ranks alone.
        fft.inverse();
        std::span<double> real = fft.real();
        sorter.order(real, order);
        for (std::size_t r = 0; r < n; ++r) {
            real[order[r]] = sorted[r];
        }
        if (order == previous) {
            break;
        }
        previous.swap(order);
    }
    std::copy(fft.real().begin(), fft.real().end(), s.begin());
    return s;
}

double statisticOf(std::span<const double> x, const SurrogateStatistic& statistic) {
    return statistic.kind == SurrogateStatistic::PredictionError
               ? PredictionError(x, statistic.delay, statistic.dim)
               : TimeReversalAsymmetry(x, statistic.delay);
}

}  // namespace

std::optional<std::vector<double>> MakeSurrogate(std::span<const double> x, SurrogateMethod method,
                                                 std::uint64_t seed, std::string& refusal,
                                                 std::stop_token stop) {
    refusal.clear();
    const std::size_t n = x.size();
    if (n < 4 || (n & (n - 1)) != 0 || n > (std::size_t{1} << 30)) {
        refusal = "the series length must be a power of two of at least 4";
        return std::nullopt;
    }
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    if (!(*hi > *lo) || !std::isfinite(*hi - *lo)) {
        refusal = "the column is constant";
        return std::nullopt;
    }
    SplitMix rng(seed);
    if (method == SurrogateMethod::Phase) {
        return phaseRandomised(x, rng);
    }
    return iaaft(x, rng, stop);
}

double TimeReversalAsymmetry(std::span<const double> x, int lag) {
    double cube = 0.0;
    double square = 0.0;
    for (std::size_t t = static_cast<std::size_t>(lag); t < x.size(); ++t) {
        const double d = x[t] - x[t - static_cast<std::size_t>(lag)];
        cube += d * d * d;
        square += d * d;
    }
    const double n = static_cast<double>(x.size() - static_cast<std::size_t>(lag));
    return square > 0.0 ? (cube / n) / std::pow(square / n, 1.5) : 0.0;
}

double PredictionError(std::span<const double> x, int delay, int dim) {
    const std::int64_t span = static_cast<std::int64_t>(dim - 1) * delay + 1;
    const DelayVectors v{x, delay, dim, static_cast<std::int64_t>(x.size()) - span};
    if (delay < 1 || dim < 1 || v.count < 2 * span + 2) {
        return 0.0;
    }
    const KdTree tree(v, Norm::Euclidean);
    const double variance = ColumnVariance(x);
    double error = 0.0;
    long used = 0;
    for (std::int64_t i = 0; i < v.count; ++i) {
        const KdTree::Neighbour nb = tree.nearest(i, span);
        if (nb.index >= 0) {
            const double e = x[static_cast<std::size_t>(i + span)] -
                             x[static_cast<std::size_t>(nb.index + span)];
            error += e * e;
            ++used;
        }
    }
    return used > 0 && variance > 0.0 ? std::sqrt(error / used / variance) : 0.0;
}

std::optional<SurrogateTest> SurrogateRankTest(std::span<const double> x, SurrogateMethod method,
                                               const SurrogateStatistic& statistic, int count,
                                               std::uint64_t seed,
                                               const EstimatorProgress& progress,
                                               std::stop_token stop) {
    SurrogateTest t;
    if (count < 1) {
        t.refusal = "at least one surrogate is needed";
        return t;
    }
    if (!FitsInMemory(static_cast<std::size_t>(count), sizeof(double) + sizeof(std::string))) {
        t.refusal = "Cannot allocate the memory";
        return t;
    }
    t.original = statisticOf(x, statistic);
    // The surrogates are independent; each worker takes the next one by number.
    std::vector<double> values(static_cast<std::size_t>(count), 0.0);
    std::vector<std::string> refusals(values.size());
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    const auto work = [&](bool reports) {
        for (int s = next++; s < count && !stop.stop_requested(); s = next++) {
            const std::optional<std::vector<double>> surrogate =
                MakeSurrogate(x, method, seed + static_cast<std::uint64_t>(s),
                              refusals[static_cast<std::size_t>(s)], stop);
            if (surrogate) {
                values[static_cast<std::size_t>(s)] = statisticOf(*surrogate, statistic);
            }
            ++done;
            if (reports && progress) {
                progress(static_cast<int>(std::int64_t{done} * 100 / count));
            }
        }
    };
    {
        const unsigned threads =
            std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(count));
        std::vector<std::jthread> helpers;
        for (unsigned h = 1; h < threads; ++h) {
            helpers.emplace_back(work, false);
        }
        work(true);
    }
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    for (const std::string& why : refusals) {
        if (!why.empty()) {
            t.refusal = why;
            return t;
        }
    }
    t.surrogates = std::move(values);
    t.rank = 1 + static_cast<int>(std::count_if(t.surrogates.begin(), t.surrogates.end(),
                                                [&](double v) { return v < t.original; }));
    t.significance =
        std::min(1.0, 2.0 * std::min(t.rank, count + 2 - t.rank) / static_cast<double>(count + 1));
    return t;
}

}  // namespace kov
