/*
 * Measures how fast corrint counts pairs on a Lorenz series. The series is integrated before the
 * timed loop, and each pass hands corrint a fresh record with the delay and dimensions set. A run
 * that is not done marks the benchmark as failed with its refusal text. The reported rates come
 * from a formula for the number of pairs, not from a count that corrint returns.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "dimension.h"

namespace {

// x component of the Lorenz flow (sigma 10, rho 28, beta 8/3), classic Runge-Kutta, step 0.01,
// after a transient of 1000 steps.
std::vector<double> lorenzX(int rows) {
    struct State {
        double x, y, z;
    };
    const auto f = [](const State& s) {
        return State{10.0 * (s.y - s.x), s.x * (28.0 - s.z) - s.y, s.x * s.y - 8.0 / 3.0 * s.z};
    };
    const auto add = [](const State& a, const State& b, double h) {
        return State{a.x + h * b.x, a.y + h * b.y, a.z + h * b.z};
    };
    const double h = 0.01;
    State s{1.0, 1.0, 1.0};
    std::vector<double> x;
    // The state is stored after its step and the first 1000 are dropped, so exactly rows values
    // come back: 16384 rows take 17384 steps.
    for (int i = 0; i < rows + 1000; ++i) {
        const State k1 = f(s);
        const State k2 = f(add(s, k1, h / 2));
        const State k3 = f(add(s, k2, h / 2));
        const State k4 = f(add(s, k3, h));
        s = State{s.x + h / 6 * (k1.x + 2 * k2.x + 2 * k3.x + k4.x),
                  s.y + h / 6 * (k1.y + 2 * k2.y + 2 * k3.y + k4.y),
                  s.z + h / 6 * (k1.z + 2 * k2.z + 2 * k3.z + k4.z)};
        if (i >= 1000) {
            x.push_back(s.x);
        }
    }
    return x;
}

// Args: log2 of the rows, threads (0 = all cores). Reports pair-dimension updates per second,
// in total and per thread.
void BM_corrint_Lorenz(benchmark::State& state) {
    const int rows = 1 << state.range(0);
    const unsigned threads = static_cast<unsigned>(state.range(1));
    const std::vector<double> x = lorenzX(rows);
    kov::CorrIntOptions options;
    options.threads = threads;
    options.traceDir = std::filesystem::temp_directory_path();
    const int delay = 10;
    const int mMax = 10;
    for (auto _ : state) {
        kov::CORDIMSTRUCT rec;
        rec.delay = delay;
        rec.dim_E = mMax;
        rec.used_dim_E = 3;
        const kov::CorrIntOutcome out = kov::corrint(x, rows, 1, rec, options, {}, {});
        benchmark::DoNotOptimize(out.blocks.CORMatrix);
        if (!out.done()) {
            state.SkipWithError(out.refusal.c_str());
        }
    }
    // A double, because n * (n - 1) passes the 32-bit int range at 2^16 rows. For 2^14 rows n is
    // 16384 - 100 = 16284, giving 132576186 pairs, times 10 dimensions.
    const double n = rows - delay * mMax;
    const double updates = n * (n - 1) / 2 * mMax;
    // hardware_concurrency may return 0 when the count is unknown; the lower bound of 1 keeps the
    // division below valid.
    const double used = threads ? threads : std::max(1u, std::thread::hardware_concurrency());
    state.counters["updates/s"] =
        benchmark::Counter(updates, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["updates/s/thread"] =
        benchmark::Counter(updates / used, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_corrint_Lorenz)
    ->ArgsProduct({{14, 16}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
