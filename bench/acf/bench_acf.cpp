// CalcAcf over N = 2^16 ... 2^22 rows and D = 1, 3 columns. The counter "ns_per_NlogN" is the
// time of one call divided by D * N * log2 N; it stays flat when the cost scales as
// D N log N.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "fft.h"

namespace {

void BM_CalcAcf(benchmark::State& state) {
    const int N = 1 << state.range(0);
    const int D = static_cast<int>(state.range(1));
    std::vector<double> ts(static_cast<std::size_t>(N) * D);
    for (std::size_t i = 0; i < ts.size(); ++i) {
        const double x = static_cast<double>(i);
        ts[i] = std::sin(0.001 * x) + 0.3 * std::sin(0.37 * x);
    }
    for (auto _ : state) {
        kov::AcfResult r = kov::CalcAcf(ts, N, D, {});
        benchmark::DoNotOptimize(r.ACFMatrix->data());
    }
    const double work = static_cast<double>(D) * N * static_cast<double>(state.range(0));
    state.counters["ns_per_NlogN"] = benchmark::Counter(
        work * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_CalcAcf)
    ->ArgsProduct({benchmark::CreateDenseRange(16, 22, 1), {1, 3}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
