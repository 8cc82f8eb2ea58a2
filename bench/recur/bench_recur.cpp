// Pel pairs per second of the recurrence picture: 4096 rows, delay 10, dimension 3, the
// settings dialog's default sizes (2008 x 2008), on one thread and on every core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "RecurSettings.h"
#include "recur.h"

namespace {

void BM_Recurrence(benchmark::State& state) {
    const int rows = 4096;
    std::vector<double> x(rows);
    for (int i = 0; i < rows; ++i) {
        x[i] = std::sin(0.07 * i) + 0.3 * std::sin(0.31 * i);
    }
    const kov::RecurSettings s(rows, 10, 3);
    const kov::RecurrenceInput in{x, rows, 1, 0, 10, 3, s.x(), s.y()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            kov::CalcRecurrence(in, {}, static_cast<unsigned>(state.range(0))));
    }
    // Both passes visit every pel pair once.
    state.counters["pel_pairs_per_s"] =
        benchmark::Counter(2.0 * s.x() * (s.y() - 1) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Recurrence)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
