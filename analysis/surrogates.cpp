#include "surrogates.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <numbers>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "MemoryLimit.h"
#include "amplitudes.h"
#include "fft.h"
#include "neighbours.h"
#include "rank_order.h"
#include "work_share.h"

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

// Workers that run the passes of an iteration together: share() deals a pass's blocks to
// whichever worker is free and returns when all are done; between passes, steps that must run
// once run on worker 0 and end at wait(). Which worker runs which block never changes a result.
// The passes are short, so a worker that waits spins a while before it sleeps.
class PassTeam {
public:
    explicit PassTeam(unsigned workers) : m_workers(workers) {}

    // Runs body(worker) on every worker, the calling thread being worker 0.
    template <typename Body>
    void run(Body body) {
        RunOnWorkers(m_workers, body);
    }

    // Called by every worker: work(block) for blocks 0 ... count-1.
    template <typename Work>
    void share(std::size_t count, Work work) {
        for (std::size_t b; (b = m_next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            work(b);
        }
        wait();
    }

    // Called by every worker; returns when all have called it.
    void wait() {
        const unsigned round = m_round.load(std::memory_order_acquire);
        if (m_arrived.fetch_add(1, std::memory_order_acq_rel) + 1 == m_workers) {
            m_arrived.store(0, std::memory_order_relaxed);
            m_next.store(0, std::memory_order_relaxed);
            m_round.store(round + 1, std::memory_order_release);
            m_round.notify_all();
            return;
        }
        for (int spin = 0; m_round.load(std::memory_order_acquire) == round; ++spin) {
            if (spin < kSpins) {
                pause();
            } else {
                m_round.wait(round, std::memory_order_acquire);
            }
        }
    }

private:
    static constexpr int kSpins = 1 << 12;

    static void pause() {
#if defined(__x86_64__)
        _mm_pause();
#endif
    }

    unsigned m_workers;
    std::atomic<std::size_t> m_next{0};
    std::atomic<unsigned> m_arrived{0};
    std::atomic<unsigned> m_round{0};
};

// Series shorter than this many values per worker share no work.
constexpr std::int64_t kIaaftValuesPerWorker = std::int64_t{1} << 14;

// iAAFT: from a random shuffle, alternately give the series the original's spectral amplitudes
// and then the original's values in the ranks of the result, until the ranking repeats. The
// series and its spectrum stay in the transform's own orders throughout; ties between equal
// values are broken by that order of positions.
std::optional<std::vector<double>> iaaft(std::span<const double> x, SplitMix& rng,
                                         const std::stop_token& stop, unsigned threads) {
    const std::size_t n = x.size();
    // The values from the smallest up, by the placer's ranks of x (it places none of them here).
    std::vector<double> sorted(n);
    RankPlacer placer(sorted);
    placer.rank(x);
    for (std::size_t r = 0; r < n; ++r) {
        sorted[r] = x[placer.positionAt(r)];
    }
    SplitRealFft fft(n);
    const unsigned workers =
        std::min(WorkerCount(threads, static_cast<std::int64_t>(n) / kIaaftValuesPerWorker),
                 static_cast<unsigned>(fft.rowBlocks()));
    std::vector<FftwDoubles> scratch;
    for (unsigned w = 0; w < workers; ++w) {
        scratch.push_back(fft.scratch());
    }
    PassTeam team(workers);
    std::vector<double> want(fft.bins());
    fft.load(x);
    team.run([&](unsigned worker) {
        team.share(fft.columnBlocks(), [&](std::size_t b) { fft.forwardColumns(b); });
        team.share(fft.rowBlocks(), [&](std::size_t b) {
            fft.rows(
                b, scratch[worker].get(),
                [&](std::span<double> c, std::size_t first) {
                    for (std::size_t k = 0; k < c.size() / 2; ++k) {
                        want[first + k] = BinAmplitude(c, k);
                    }
                },
                false);
        });
    });
    std::vector<double> s(x.begin(), x.end());
    for (std::size_t i = n - 1; i > 0; --i) {
        std::swap(s[i], s[rng.below(i + 1)]);
    }
    // The series lives in the transform's buffer between the iterations.
    fft.load(s);
    const std::span<double> real = fft.real();
    // The shuffle's ranks to start from (placing its values leaves them as they are).
    placer.place(real);
    // Near the end few values change rank: the ranks come from the last ones by insertion,
    // and afresh while that would take too many moves (so they cannot be the last ones).
    const std::size_t budget = n / 2;
    bool afresh = false;
    bool finished = false;
    const auto adjust = [&](std::span<double> c, std::size_t first) {
        AdjustAmplitudes(c, want.data() + first);
    };
    team.run([&](unsigned worker) {
        for (int iteration = 0; iteration < kIaaftMaxIterations && !finished; ++iteration) {
            team.share(fft.columnBlocks(), [&](std::size_t b) { fft.forwardColumns(b); });
            team.share(fft.rowBlocks(),
                       [&](std::size_t b) { fft.rows(b, scratch[worker].get(), adjust, true); });
            // n times the adjusted series: the scale leaves the ranks alone.
            team.share(fft.columnBlocks(), [&](std::size_t b) { fft.inverseColumns(b); });
            team.share(placer.blocks(), [&](std::size_t b) { placer.rankBlock(real, b, budget); });
            if (worker == 0) {
                const std::optional<std::size_t> moves = placer.join(budget);
                afresh = !moves;
                finished = (moves && *moves == 0) || stop.stop_requested();
            }
            team.wait();
            if (!afresh) {
                team.share(placer.blocks(), [&](std::size_t b) { placer.placeBlock(real, b); });
            } else if (workers == 1) {
                placer.place(real);
            } else {
                team.share(placer.spreadBlocks(),
                           [&](std::size_t b) { placer.boundBlock(real, b); });
                if (worker == 0) {
                    placer.settleBounds();
                }
                team.wait();
                team.share(placer.spreadBlocks(),
                           [&](std::size_t b) { placer.countBlock(real, b); });
                if (worker == 0) {
                    placer.settleCounts();
                }
                team.wait();
                team.share(placer.spreadBlocks(),
                           [&](std::size_t b) { placer.spreadBlock(real, b); });
                team.share(placer.bucketGroups(),
                           [&](std::size_t g) { placer.placeGroup(real, g); });
            }
        }
    });
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    fft.store(s);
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
                                                 std::stop_token stop, unsigned threads) {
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
    return iaaft(x, rng, stop, threads);
}

// The differences of 0, 1, 2, 0 at lag 1 are 1, 1 and -2, so cube = -6, square = 6 and the result
// is -2 / 2^1.5 = -0.707. A constant series or a lag past the end leaves square at 0 and gives 0.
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
    // Distance from a vector's first component to the value it predicts: dim 3 and delay 1 give 3,
    // so vector i covers i ... i + 2 and predicts x[i + 3].
    const std::int64_t span = static_cast<std::int64_t>(dim - 1) * delay + 1;
    const DelayVectors v{x, delay, dim, static_cast<std::int64_t>(x.size()) - span};
    // With a span of 3 at least 8 vectors are needed, so a series shorter than 11 values gives 0.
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
    const auto work = [&](unsigned worker) {
        const bool reports = worker == 0;
        for (int s = next++; s < count && !stop.stop_requested(); s = next++) {
            const std::optional<std::vector<double>> surrogate =
                MakeSurrogate(x, method, seed + static_cast<std::uint64_t>(s),
                              refusals[static_cast<std::size_t>(s)], stop, 1);
            if (surrogate) {
                values[static_cast<std::size_t>(s)] = statisticOf(*surrogate, statistic);
            }
            ++done;
            if (reports && progress) {
                progress(static_cast<int>(std::int64_t{done} * 100 / count));
            }
        }
    };
    RunOnWorkers(WorkerCount(0, count), work);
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
