// Speed of the reference estimators: the neighbour searches must stay near-linear in the
// series length, and the correlation sums must keep the pair counting's rate.
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "Systems.h"
#include "corrsum.h"
#include "dimension_pairs.h"
#include "fnn.h"
#include "maxlyap.h"
#include "neighbours.h"

namespace {

const std::vector<double>& lorenz(int n) {
    static std::map<int, std::vector<double>> cache;
    auto it = cache.find(n);
    if (it == cache.end()) {
        it = cache.emplace(n, kov::test::LorenzX(n)).first;
    }
    return it->second;
}

// maxlyap on Lorenz x (tau 10, m 3, K 1000) on one core: Rosenstein's neighbours and curve.
void BM_MaxLyapLorenz(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double>& x = lorenz(n);
    kov::MaxLyapParams p;
    p.delay = 10;
    p.dim = 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kov::CalcMaxLyapunov(x, n, 1, 0.01, p, {}, {}));
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_MaxLyapLorenz)
    ->Arg(1 << 16)
    ->Arg(1 << 18)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The pair counting of corrsum on one thread: pair-dimension updates per second.
void BM_CorrSumPairsOneCore(benchmark::State& state) {
    const int n = 1 << 14;
    const int dims = 7;
    const std::vector<double> x = kov::test::HenonX(n + dims);
    kov::CorrBinScale scale;
    scale.epsmin = 1e-5f;
    scale.logEpsmin = -5.0;
    scale.delta = 6.0 / kov::kCorrBins;
    const kov::CorrBinTable table(scale);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kov::CountCorrPairs(x, n, 1, dims, 6, table, 1, {}, {}));
    }
    const double updates = 0.5 * n * (n - 1.0) * dims;
    state.counters["updates_per_s"] =
        benchmark::Counter(updates, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CorrSumPairsOneCore)->Unit(benchmark::kMillisecond);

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

// fnn and Cao for m = 1 ... 10 on Lorenz x (tau 17).
void BM_FnnLorenz(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double>& x = lorenz(n);
    kov::FnnParams p;
    p.delay = 17;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kov::CalcFnn(x, n, 1, p, {}, {}));
    }
}
BENCHMARK(BM_FnnLorenz)->Arg(1 << 14)->Arg(1 << 16)->Unit(benchmark::kMillisecond);

// fnn and Cao for m = 1 ... m_max on Henon x (2^14 points): above m 20 the sweep over all pairs.
void BM_FnnHenonHighDimensions(benchmark::State& state) {
    const int n = 1 << 14;
    const std::vector<double> x = kov::test::HenonX(n);
    kov::FnnParams p;
    p.delay = 1;
    p.dimMax = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kov::CalcFnn(x, n, 1, p, {}, {}));
    }
}
BENCHMARK(BM_FnnHenonHighDimensions)
    ->Arg(20)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
