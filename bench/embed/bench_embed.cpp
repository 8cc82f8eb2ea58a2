/*
 * Times the delay and dimension search, the fill factor and the ranking on generated series.
 * Inputs are made before each timed loop, so the loops cover the library calls alone. The two
 * prediction benchmarks differ in their series and share one routine, which first computes the
 * autocorrelation that Fnb_main takes as input.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "Embedding.h"
#include "Prediction.h"
#include "Series.h"
#include "indexx.h"
#include "ranking.h"

namespace kov {
namespace {

// x of the Lorenz flow (sigma 10, r 28, b 8/3), fourth-order Runge-Kutta with step 0.01, one
// sample per step after 1000 discarded steps.
std::vector<double> lorenzX(int n) {
    double s[3] = {1.0, 1.0, 1.0};
    auto f = [](const double* v, double* out) {
        out[0] = 10.0 * (v[1] - v[0]);
        out[1] = v[0] * (28.0 - v[2]) - v[1];
        out[2] = v[0] * v[1] - 8.0 / 3.0 * v[2];
    };
    const double h = 0.01;
    std::vector<double> x(static_cast<std::size_t>(n));
    // Negative i are the discarded steps; x[0] is the state after step 1001.
    for (int i = -1000; i < n; ++i) {
        double k1[3], k2[3], k3[3], k4[3], t[3];
        f(s, k1);
        // t holds the trial point, so s stays at the start of the step until all four slopes are
        // known. Changing s earlier would spoil the later slopes.
        for (int j = 0; j < 3; ++j) t[j] = s[j] + 0.5 * h * k1[j];
        f(t, k2);
        for (int j = 0; j < 3; ++j) t[j] = s[j] + 0.5 * h * k2[j];
        f(t, k3);
        for (int j = 0; j < 3; ++j) t[j] = s[j] + h * k3[j];
        f(t, k4);
        for (int j = 0; j < 3; ++j) s[j] += h / 6.0 * (k1[j] + 2.0 * k2[j] + 2.0 * k3[j] + k4[j]);
        if (i >= 0) x[i] = s[0];
    }
    return x;
}

// A simple circular autocorrelation of one column by direct sums at the lags the delay rule
// reads before it stops; lags past that are left at 0.
std::vector<double> directAcf(const std::vector<double>& x) {
    const int n = static_cast<int>(x.size());
    double mean = 0.0;
    for (double v : x) mean += v;
    mean /= n;
    std::vector<double> a(n, 0.0);
    double zero = 0.0;
    // This is the sum at lag 0, so dividing by it makes a[0] equal to 1.
    for (int j = 0; j < n; ++j) zero += (x[j] - mean) * (x[j] - mean);
    for (int lag = 0; lag < n; ++lag) {
        double sum = 0.0;
        // The index wraps round the end: with n = 8 and lag 3, j = 6 is paired with x[1].
        for (int j = 0; j < n; ++j) sum += (x[j] - mean) * (x[(j + lag) % n] - mean);
        a[lag] = sum / zero;
        // A delay below lag - 1 lies inside the prefix computed so far, so further lags are not
        // needed. Without this stop the sums would cost n * n products, about 6.9e10 for 2^18
        // values.
        if (lag > 1 && AcfDelay(std::span<const double>(a).first(lag + 1)) < lag - 1) break;
    }
    return a;
}

void runPrediction(benchmark::State& state, const std::vector<double>& x) {
    const int n = static_cast<int>(x.size());
    const std::vector<double> acf = directAcf(x);
    for (auto _ : state) {
        const FnbResult r = Fnb_main(x, n, 1, 10, acf, {}, {});
        benchmark::DoNotOptimize(r.FNBMatrix);
        state.counters["delay"] = r.final_delay;
        state.counters["dim"] = r.final_dim_E;
    }
    // Gives the length against which Complexity() in the registrations fits the measured times.
    state.SetComplexityN(n);
}

void BM_PredictionHenon(benchmark::State& state) {
    runPrediction(state, test::henonX(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_PredictionHenon)
    ->RangeMultiplier(2)
    ->Range(1 << 12, 1 << 18)
    ->Unit(benchmark::kMillisecond)
    ->Complexity()
    ->UseRealTime();

void BM_PredictionLorenz(benchmark::State& state) {
    runPrediction(state, lorenzX(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_PredictionLorenz)
    ->RangeMultiplier(2)
    ->Range(1 << 12, 1 << 18)
    ->Unit(benchmark::kMillisecond)
    ->Complexity()
    ->UseRealTime();

void BM_FillFactor(benchmark::State& state) {
    const int n = 1 << 14;
    const std::vector<double> x = lorenzX(n);
    // Drawn once, so every pass within a run works on the same list.
    const std::vector<int> list = FillFactorRandomList(n, 5);
    for (auto _ : state) {
        const FillFactorResult r =
            EmbeddingTS(x, n, 1, 1, 5, 100, list, static_cast<unsigned>(state.range(0)), {}, {});
        benchmark::DoNotOptimize(r.DIMMatrix);
    }
}
BENCHMARK(BM_FillFactor)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Rank(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // Three columns of n values each: 2^18 rows need 786432 numbers.
    const std::vector<double> x = test::uniform(3 * n, 5);
    for (auto _ : state) benchmark::DoNotOptimize(RankSeries(x, n, 3, kRankPlus));
}
BENCHMARK(BM_Rank)->Arg(1 << 14)->Arg(1 << 18)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kov

BENCHMARK_MAIN();
