/*
 * Times Calc_ACF_2, mutinformation, svd and WaveletSpectrum on series computed in memory. Each
 * benchmark builds its input before the timed loop, calls the routine inside it and hands a matrix
 * of the result to DoNotOptimize, so that the call cannot be dropped. The first argument of a
 * registration is the row count, 16384 or 262144, which shows how the time grows with the length.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Acf_2.h"
#include "mut_inf.h"
#include "svd.h"
#include "wavelet.h"

namespace kov {
namespace {

// Henon map, x component: a deterministic series with structure on every scale.
std::vector<double> Henon(int rows, int columns) {
    std::vector<double> s(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    double a = 0.1, b = 0.0;
    for (int i = 0; i < rows; ++i) {
        // next needs the b of the step before, so it comes before both updates. From a = 0.1 and b
        // = 0 the first step gives next = 1 - 0.014 = 0.986 and b = 0.03.
        const double next = 1.0 - 1.4 * a * a + b;
        b = 0.3 * a;
        a = next;
        for (int c = 0; c < columns; ++c) {
            // Every column after the first repeats b, so with 3 or 8 columns the extra ones are
            // equal.
            s[static_cast<std::size_t>(i * columns + c)] = c == 0 ? a : b;
        }
    }
    return s;
}

std::vector<double> DecayingAcf(int rows) {
    std::vector<double> rho(static_cast<std::size_t>(rows));
    for (int L = 0; L < rows; ++L) {
        // Lag 0 gives 1, as an autocorrelation does; the cosine repeats about every 628 lags and
        // the envelope falls to 1/e at lag 5000.
        rho[static_cast<std::size_t>(L)] = std::cos(0.01 * L) * std::exp(-L / 5000.0);
    }
    return rho;
}

void BM_Calc_ACF_2(benchmark::State& state) {
    const int N = static_cast<int>(state.range(0));
    const std::vector<double> rho = DecayingAcf(N);
    for (auto _ : state) {
        SqAcfResult r = Calc_ACF_2(rho, N, 1, {}, {});
        benchmark::DoNotOptimize(r.SQACFMatrix);
    }
}

// The parameter window's defaults: delays 1 ... 19, N/10 points and random vectors.
void BM_mutinformation(benchmark::State& state) {
    const int N = static_cast<int>(state.range(0));
    const std::vector<double> x = Henon(N, 1);
    MUT_INF_STR p;
    p.start_delay = 1;
    p.end_delay = 20;
    // Integer division: 16384 rows give 1638 and 262144 give 26214.
    p.no_process = N / 10;
    p.random = N / 10;
    for (auto _ : state) {
        MutInfResult r = mutinformation(x, N, 1, p, {}, {});
        benchmark::DoNotOptimize(r.MUTMatrix);
    }
}

// The parameter window's defaults: delay 1, m = 20, K = N/10.
void BM_svd(benchmark::State& state) {
    const int N = static_cast<int>(state.range(0));
    const std::vector<double> x = Henon(N, 1);
    SVDSTRUCT p;
    p.delay = 1;
    p.dim_E = 20;
    p.no_process = N / 10;
    for (auto _ : state) {
        SvdResult r = svd(x, N, 1, p, {}, {});
        benchmark::DoNotOptimize(r.SVDMatrix);
    }
}

// The singular spectrum with m = 20 over (almost) the whole series.
void BM_svd_whole_series(benchmark::State& state) {
    const int N = static_cast<int>(state.range(0));
    const std::vector<double> x = Henon(N, 1);
    SVDSTRUCT p;
    p.delay = 1;
    p.dim_E = 20;
    // A vector of 20 values at delay 1 spans 19 steps, so N - 19 vectors fit: 16365 for N = 16384.
    p.no_process = N - 19;
    for (auto _ : state) {
        SvdResult r = svd(x, N, 1, p, {}, {});
        benchmark::DoNotOptimize(r.SVDMatrix);
    }
}

void BM_WaveletSpectrum(benchmark::State& state) {
    const int N = static_cast<int>(state.range(0));
    const int D = static_cast<int>(state.range(1));
    const std::vector<double> s = Henon(N, D);
    for (auto _ : state) {
        WaveletResult r = WaveletSpectrum(s, N, D, {}, {});
        benchmark::DoNotOptimize(r.WAVEMatrix);
    }
}

BENCHMARK(BM_Calc_ACF_2)->Arg(1 << 14)->Arg(1 << 18)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mutinformation)->Arg(1 << 14)->Arg(1 << 18)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_svd)->Arg(1 << 14)->Arg(1 << 18)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_svd_whole_series)->Arg(1 << 14)->Arg(1 << 18)->Unit(benchmark::kMillisecond);
// The pairs are rows and columns, read as range(0) and range(1).
BENCHMARK(BM_WaveletSpectrum)
    ->Args({1 << 14, 3})
    ->Args({1 << 18, 3})
    ->Args({1 << 14, 8})
    ->Args({1 << 18, 8})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kov

BENCHMARK_MAIN();
