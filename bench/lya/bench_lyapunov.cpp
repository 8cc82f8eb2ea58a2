// Lyapunov exponents of the Lorenz x series (delay 10, dimension 3, t_sec = step 0.01) on
// growing lengths, and the convergence picture on 2^14 rows.
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "LyaSeries.h"
#include "lyapunov.h"
#include "lyapunov_bifurcation.h"

namespace {

const std::vector<double>& Lorenz(int n) {
    // Kept for the whole process, so a length is generated once even when several benchmarks ask
    // for it; both benchmarks below use 2^14 rows. Map elements do not move on insertion, so
    // references handed out earlier stay valid.
    static std::map<int, std::vector<double>> cache;
    auto it = cache.find(n);
    if (it == cache.end()) {
        it = cache.emplace(n, kov::lyatest::LorenzX(n)).first;
    }
    return it->second;
}

void BM_LyapunovLorenz(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double>& x = Lorenz(n);
    // In order: series, rows, columns, delay, dimension and time step.
    const kov::LyapunovInput in{x, n, 1, 10, 3, 0.01};
    for (auto _ : state) {
        const kov::LyapunovResult r = kov::Lyapunov_main(in, {}, {});
        benchmark::DoNotOptimize(r.LYAMatrix);
        state.counters["rows"] = r.Size;
        // Reads the element that follows three runs of Size values: with Size = 100 it is index
        // 300. Each pass overwrites the counter, so the last one is reported.
        state.counters["lambda1_bits"] = (*r.LYAMatrix)[static_cast<std::size_t>(r.Size) * 3];
    }
}
BENCHMARK(BM_LyapunovLorenz)
    ->Arg(1 << 14)
    ->Arg(1 << 16)
    ->Arg(1 << 18)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_LyapunovConvergenceLorenz(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double>& x = Lorenz(n);
    const kov::LyapunovInput in{x, n, 1, 10, 3, 0.01};
    for (auto _ : state) {
        const kov::LyaBifResult r = kov::LyapunovBif_main(in, {}, {});
        benchmark::DoNotOptimize(r.Raster);
    }
}
BENCHMARK(BM_LyapunovConvergenceLorenz)->Arg(1 << 14)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
