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

// Interleaved complex transform of a real series.
std::vector<double> spectrum(std::span<const double> x) {
    std::vector<double> c(2 * x.size(), 0.0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        c[2 * i] = x[i];
    }
    four1(c, static_cast<int>(x.size()), -1);
    return c;
}

// The real part of the inverse transform, scaled by 1/n.
std::vector<double> inverse(std::vector<double> c) {
    const std::size_t n = c.size() / 2;
    four1(c, static_cast<int>(n), +1);
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = c[2 * i] / static_cast<double>(n);
    }
    return x;
}

std::vector<double> phaseRandomised(std::span<const double> x, SplitMix& rng) {
    std::vector<double> c = spectrum(x);
    const std::size_t n = x.size();
    for (std::size_t k = 1; k < n / 2; ++k) {
        const double amplitude = std::hypot(c[2 * k], c[2 * k + 1]);
        const double phase = 2.0 * std::numbers::pi * rng.uniform();
        c[2 * k] = amplitude * std::cos(phase);
        c[2 * k + 1] = amplitude * std::sin(phase);
        c[2 * (n - k)] = c[2 * k];
        c[2 * (n - k) + 1] = -c[2 * k + 1];
    }
    return inverse(std::move(c));
}

// Ranks of the values, 0 = smallest (ties by position).
std::vector<std::size_t> ranks(const std::vector<double>& s) {
    std::vector<std::size_t> order(s.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return s[a] < s[b] || (s[a] == s[b] && a < b); });
    std::vector<std::size_t> rank(s.size());
    for (std::size_t r = 0; r < order.size(); ++r) {
        rank[order[r]] = r;
    }
    return rank;
}

std::optional<std::vector<double>> iaaft(std::span<const double> x, SplitMix& rng,
                                         const std::stop_token& stop) {
    const std::size_t n = x.size();
    std::vector<double> sorted(x.begin(), x.end());
    std::sort(sorted.begin(), sorted.end());
    const std::vector<double> target = spectrum(x);
    std::vector<double> s(x.begin(), x.end());
    for (std::size_t i = n - 1; i > 0; --i) {
        std::swap(s[i], s[rng.below(i + 1)]);
    }
    std::vector<std::size_t> previous = ranks(s);
    for (int iteration = 0; iteration < kIaaftMaxIterations; ++iteration) {
        if (stop.stop_requested()) {
            return std::nullopt;
        }
        std::vector<double> c = spectrum(s);
        for (std::size_t k = 0; k < n; ++k) {
            const double want = std::hypot(target[2 * k], target[2 * k + 1]);
            const double have = std::hypot(c[2 * k], c[2 * k + 1]);
            if (have > 0.0) {
                c[2 * k] *= want / have;
                c[2 * k + 1] *= want / have;
            } else {
                c[2 * k] = want;
                c[2 * k + 1] = 0.0;
            }
        }
        const std::vector<std::size_t> rank = ranks(inverse(std::move(c)));
        for (std::size_t i = 0; i < n; ++i) {
            s[i] = sorted[rank[i]];
        }
        if (rank == previous) {
            break;
        }
        previous = rank;
    }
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
