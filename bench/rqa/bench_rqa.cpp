// The full measure set of N = 10^5 delay vectors (dimension 3, delay 1, maximum norm) at a
// recurrence rate of 5 %, the radius selected from the pair distances, on every core; with the
// process's peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <vector>

#include "rqa.h"

namespace {

void BM_RqaAtRate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // The logistic map at r = 3.9: chaotic, with both short and long lines.
    std::vector<double> x(static_cast<std::size_t>(n) + 2);
    double v = 0.3;
    for (double& s : x) {
        v = 3.9 * v * (1.0 - v);
        s = v;
    }
    kov::RqaParams p;
    p.delay = 1;
    p.dim = 3;
    p.radiusMode = kov::RqaRadius::Rate;
    p.radius = 0.05;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kov::CalcRqa(x, {}, kov::RqaMatrix::Self, p, {}, {}));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_RqaAtRate)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
