// Reading speed of the series readers: rows per second for a 64 MiB NLD file and a 64 MiB text
// table, both generated into a temporary folder (the page cache is warm after the first run).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "load.h"

namespace {

constexpr int kNldRows = 2097152;  // x 4 columns x 8 bytes = 64 MiB
constexpr int kNldColumns = 4;
constexpr int kTextRows = 2097152;  // x 32 bytes per line = 64 MiB, 4,194,304 values

class BenchDir {
public:
    BenchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kovbenchXXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~BenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string file(const char* name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

const BenchDir& Dir() {
    static const BenchDir dir;
    return dir;
}

// A smooth, non-repeating value in [1, 10) so every text line has the same length.
double Sample(int i, int j) { return 5.5 + 4.4 * std::sin(0.001 * i + j); }

std::string MakeNld() {
    const std::string path = Dir().file("bench.ts.nld");
    std::vector<double> values(static_cast<std::size_t>(kNldRows) * kNldColumns);
    for (int i = 0; i < kNldRows; ++i) {
        for (int j = 0; j < kNldColumns; ++j) {
            values[static_cast<std::size_t>(i) * kNldColumns + j] = Sample(i, j);
        }
    }
    kov::HEADER h;
    h.FileName = path;
    h.Size = kNldRows;
    h.ndim = kNldColumns;
    h.t_sec = 1.0;
    kov::SaveNLD(h, values);
    return path;
}

std::string MakeText() {
    const std::string path = Dir().file("bench.txt");
    std::FILE* f = std::fopen(path.c_str(), "w");
    for (int i = 0; f && i < kTextRows; ++i) {
        std::fprintf(f, "%.9e %.9e\n", Sample(i, 0), Sample(i, 1));
    }
    if (f) {
        std::fclose(f);
    }
    return path;
}

void Read(benchmark::State& state, const std::string& path, int expectedRows) {
    for (auto _ : state) {
        kov::HEADER h;
        h.FileName = path;
        kov::BlockPtr b = kov::LoadNLD(h);
        if (!b || h.Size != expectedRows) {
            state.SkipWithError("the file did not load");
            break;
        }
        benchmark::DoNotOptimize(b->data());
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(expectedRows, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_LoadNLD64MiB(benchmark::State& state) {
    static const std::string path = MakeNld();
    Read(state, path, kNldRows);
}

void BM_LoadText64MiB(benchmark::State& state) {
    static const std::string path = MakeText();
    Read(state, path, kTextRows);
}

BENCHMARK(BM_LoadNLD64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadText64MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
