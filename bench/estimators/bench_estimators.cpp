// Speed of the reference estimators: the neighbour searches must stay near-linear in the
// series length, and the correlation sums must keep the pair counting's rate.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <map>
#include <optional>
#include <vector>

#include "Systems.h"
#include "corrsum.h"
#include "dimension_pairs.h"
#include "fnn.h"
#include "maxlyap.h"
#include "mutual_hist.h"
#include "neighbours.h"
#include "surrogates.h"

namespace {

const std::vector<double>& lorenz(int n) {
    static std::map<int, std::vector<double>> cache;
    auto it = cache.find(n);
    if (it == cache.end()) {
        it = cache.emplace(n, kov::test::LorenzX(n)).first;
    }
    return it->second;
}

long peakResidentKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The process's resident memory before any series is made: the libraries and the runtime.
const long kStartKib = peakResidentKib();

// The process's peak resident memory above its start, per row, the series itself included (run
// one size alone for that figure).
double peakBytesPerRow(int rows) {
    return static_cast<double>(peakResidentKib() - kStartKib) * 1024.0 / rows;
}

// maxlyap on Lorenz x (tau 10, m 3, K 1000). Args: log2 of the rows, the Kantz radius in
// hundredths (0 = Rosenstein's nearest neighbour), threads (0 = every core).
void BM_MaxLyapLorenz(benchmark::State& state) {
    const int n = 1 << state.range(0);
    const std::vector<double>& x = lorenz(n);
    kov::MaxLyapParams p;
    p.delay = 10;
    p.dim = 3;
    p.kantzRadius = 0.01 * static_cast<double>(state.range(1));
    p.threads = static_cast<unsigned>(state.range(2));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kov::CalcMaxLyapunov(x, n, 1, 0.01, p, {}, {}));
    }
    state.counters["peak_bytes_per_row"] = peakBytesPerRow(n);
}
BENCHMARK(BM_MaxLyapLorenz)
    ->ArgNames({"log2n", "radius", "threads"})
    ->Args({16, 0, 1})
    ->Args({16, 20, 1})
    ->Args({18, 0, 1})
    ->Args({18, 0, 0})
    ->Args({18, 20, 1})
    ->Args({18, 20, 0})
    ->Args({20, 0, 0})
    ->Args({20, 20, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// mi over the delays 0 ... 100 on Lorenz x. Args: log2 of the rows, threads (0 = every core).
void BM_MutualHistLorenz(benchmark::State& state) {
    const int n = 1 << state.range(0);
    const std::vector<double>& x = lorenz(n);
    kov::MutualHistParams p;
    p.threads = static_cast<unsigned>(state.range(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kov::CalcMutualHist(x, n, 1, p, {}, {}));
    }
}
BENCHMARK(BM_MutualHistLorenz)
    ->ArgNames({"log2n", "threads"})
    ->Args({18, 1})
    ->Args({18, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The pair counting of corrsum: pair-dimension updates per second. Args: norm (0 Euclidean,
// 1 maximum), kernel (0 fastest, 1 portable), threads (0 = all cores), log2 of the rows.
void BM_CorrSumPairs(benchmark::State& state) {
    const int n = 1 << state.range(3);
    const int dims = 7;
    const std::vector<double> x = kov::test::HenonX(n + dims);
    kov::CorrBinScale scale;
    scale.epsmin = 1e-5f;
    scale.logEpsmin = -5.0;
    scale.delta = 6.0 / kov::kCorrBins;
    const kov::CorrBinTable table(scale);
    kov::CorrPairSet set;
    set.x = x;
    set.n = n;
    set.dims = dims;
    set.window = 6;
    set.norm = state.range(0) == 1 ? kov::Norm::Maximum : kov::Norm::Euclidean;
    set.kernel = state.range(1) == 1 ? kov::CorrPairKernel::Portable : kov::CorrPairKernel::Fastest;
    const auto threads = static_cast<unsigned>(state.range(2));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kov::CountCorrPairs(set, table, threads, {}, {}));
    }
    const double updates = 0.5 * n * (n - 1.0) * dims;
    state.counters["updates_per_s"] =
        benchmark::Counter(updates, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CorrSumPairs)
    ->ArgNames({"max", "portable", "threads", "log2n"})
    ->Args({1, 0, 1, 15})
    ->Args({0, 0, 1, 15})
    ->Args({1, 1, 1, 15})
    ->Args({0, 1, 1, 15})
    ->Args({1, 0, 0, 15})
    ->Args({1, 0, 4, 15})
    ->Args({1, 0, 8, 15})
    ->Args({1, 0, 12, 15})
    ->Args({0, 0, 0, 15})
    ->Args({1, 0, 1, 17})
    ->Args({1, 0, 0, 17})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole corrsum (grid, counting on every core, slopes, plateau) on Henon, m_max 6.
void BM_CorrSumHenon(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> x = kov::test::HenonX(n);
    kov::CorrSumParams p;
    p.delay = 1;
    p.dimMax = 6;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kov::CalcCorrSum(x, n, 1, 1.0, p, {}, {}));
    }
}
BENCHMARK(BM_CorrSumHenon)->Arg(1 << 14)->Arg(1 << 16)->Unit(benchmark::kMillisecond);

// kovcli d2's job on Lorenz x (t 0.01, tau 10, m_max 10, maximum norm) on every core. Args:
// log2 of the rows, the budget of pairs in units of 10^8 (20 = the default, 0 = every pair).
// Reports D2, the radius
// below which every pair was counted, and the process's peak resident memory per row (run one
// size alone for that figure).
void BM_D2Lorenz(benchmark::State& state) {
    const int n = 1 << state.range(0);
    const std::vector<double>& x = lorenz(n);
    kov::CorrSumParams p;
    p.delay = 10;
    p.dimMax = 10;
    p.pairs = 1e8 * static_cast<double>(state.range(1));
    std::optional<kov::CorrSumResult> r;
    for (auto _ : state) {
        r = kov::CalcCorrSum(x, n, 1, 0.01, p, {}, {});
    }
    state.counters["d2"] = r ? r->d2 : 0.0;
    state.counters["exact_up_to"] =
        r && r->sampledFrom > 0 ? r->eps[static_cast<std::size_t>(r->sampledFrom - 1)] : 0.0;
    state.counters["peak_bytes_per_row"] = peakBytesPerRow(n);
}
BENCHMARK(BM_D2Lorenz)
    ->ArgNames({"log2n", "budget"})
    ->Args({16, 0})
    ->Args({16, 2})
    ->Args({16, 20})
    ->Args({18, 20})
    ->Args({20, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// fnn and Cao for m = 1 ... 10 on Lorenz x (tau 17). Args: log2 of the rows, threads (0 = every
// core).
void BM_FnnLorenz(benchmark::State& state) {
    const int n = 1 << state.range(0);
    const std::vector<double>& x = lorenz(n);
    kov::FnnParams p;
    p.delay = 17;
    p.threads = static_cast<unsigned>(state.range(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kov::CalcFnn(x, n, 1, p, {}, {}));
    }
    state.counters["peak_bytes_per_row"] = peakBytesPerRow(n);
}
BENCHMARK(BM_FnnLorenz)
    ->ArgNames({"log2n", "threads"})
    ->Args({14, 1})
    ->Args({16, 1})
    ->Args({18, 1})
    ->Args({18, 0})
    ->Args({20, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// fnn and Cao for m = 1 ... m_max on Henon x (2^14 points): above m 20 the sweep over all pairs.
// Args: m_max, threads (0 = every core).
void BM_FnnHenonHighDimensions(benchmark::State& state) {
    const int n = 1 << 14;
    const std::vector<double> x = kov::test::HenonX(n);
    kov::FnnParams p;
    p.delay = 1;
    p.dimMax = static_cast<int>(state.range(0));
    p.threads = static_cast<unsigned>(state.range(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kov::CalcFnn(x, n, 1, p, {}, {}));
    }
}
BENCHMARK(BM_FnnHenonHighDimensions)
    ->ArgNames({"dim_max", "threads"})
    ->Args({20, 1})
    ->Args({100, 1})
    ->Args({100, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// One iAAFT surrogate of Lorenz x. Args: the rows, threads (0 = every core).
void BM_IaaftLorenz(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double>& x = lorenz(n);
    const auto threads = static_cast<unsigned>(state.range(1));
    std::string why;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            kov::MakeSurrogate(x, kov::SurrogateMethod::Iaaft, 1, why, {}, threads));
    }
}
BENCHMARK(BM_IaaftLorenz)
    ->ArgNames({"n", "threads"})
    ->Args({1 << 18, 1})
    ->Args({1 << 18, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
