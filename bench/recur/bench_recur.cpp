// Pel pairs per second of the recurrence picture: 4096 rows, delay 10, dimension 3, the
// settings dialog's default sizes (2008 x 2008), on one thread and on every core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "RecurPicture.h"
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

// kovcli recur's default on 2^20 rows: the 16384 x 16384 picture on every core, written as a
// binary PGM. Arg: 0 binary PGM, 1 PNG.
void BM_RecurrenceDefaultPicture(benchmark::State& state) {
    const int rows = 1 << 20;
    std::vector<double> x(rows);
    double a = 0.1;
    double b = 0.1;
    for (int i = 0; i < rows; ++i) {
        const double next = 1.0 - 1.4 * a * a + b;
        b = 0.3 * a;
        a = next;
        x[i] = a;
    }
    const int side = 16384;
    const kov::RecurrenceInput in{x, rows, 1, 0, 1, 2, side, side};
    const auto format = state.range(0) == 1 ? kov::RecurPictureFormat::Png
                                            : kov::RecurPictureFormat::BinaryPgm;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "kov_bench_recur.picture";
    for (auto _ : state) {
        const kov::RecurrenceResult r = kov::CalcRecurrence(in, {}, 0);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        const bool ok = f && kov::WriteRecurrencePicture(f, r.image, side, side, format);
        if (f) {
            std::fclose(f);
        }
        if (!ok) {
            state.SkipWithError("cannot write the picture");
        }
    }
    std::filesystem::remove(path);
}

BENCHMARK(BM_RecurrenceDefaultPicture)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
