// Samples per second through CopyBlock, DetectQrs, SuppressMarks and CollectRR for three signals:
// the synthetic ECG, white noise (many marks) and a flat signal (no marks).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Heartbeat.h"
#include "Qrs.h"

namespace {

constexpr int kBlocks = 256;

std::vector<std::uint8_t> Ecg() {
    vtx::HEARTBEATPARAMS params;
    // Total samples divided by 4000 per second; ProcessBlocks reads kBlocks * B bytes, so the
    // signal must be at least that long.
    params.seconds = kBlocks * vtx::B / 4000.0;
    return vtx::SynthesizeHeartbeat(params).samples;
}

std::vector<std::uint8_t> WhiteNoise() {
    // The fixed seed gives the same noise, and so the same marks to process, in every run.
    std::mt19937 generator(3);
    std::vector<std::uint8_t> samples(kBlocks * vtx::B);
    for (auto& s : samples) {
        s = static_cast<std::uint8_t>(generator());
    }
    return samples;
}

std::vector<std::uint8_t> Flat() { return std::vector<std::uint8_t>(kBlocks * vtx::B, 128); }

void ProcessBlocks(benchmark::State& state, const std::vector<std::uint8_t>& signal) {
    vtx::Block Samples;
    vtx::Block Marks;
    // Kept outside the loop, so the RR values collect across blocks and the counter below shows
    // their final number.
    vtx::RRHISTORY history;
    const std::function<void()> onFull = [] {};
    std::size_t block = 0;
    for (auto _ : state) {
        // The span's length is part of its type, so exactly B bytes must follow the pointer; block
        // stays below kBlocks for that reason.
        const auto data =
            std::span<const std::uint8_t, vtx::B>(signal.data() + block * vtx::B, vtx::B);
        std::uint8_t Level = 0;
        vtx::CopyBlock(data, 1, Samples);
        vtx::DetectQrs(Samples, Marks, Level);
        vtx::SuppressMarks(Samples, Marks, Level);
        vtx::CollectRR(Marks, history, onFull);
        benchmark::DoNotOptimize(history.RRCount);
        // After block 255 the signal starts again at block 0, so any number of iterations runs on
        // one buffer.
        block = (block + 1) % kBlocks;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * vtx::B);
    state.counters["RR values"] = benchmark::Counter(static_cast<double>(history.RRCount));
}

// The signal is an argument, so it is built before the timed loop begins.
void BM_ProcessEcg(benchmark::State& state) { ProcessBlocks(state, Ecg()); }
void BM_ProcessWhiteNoise(benchmark::State& state) { ProcessBlocks(state, WhiteNoise()); }
void BM_ProcessFlat(benchmark::State& state) { ProcessBlocks(state, Flat()); }

BENCHMARK(BM_ProcessEcg);
BENCHMARK(BM_ProcessWhiteNoise);
BENCHMARK(BM_ProcessFlat);

}  // namespace

BENCHMARK_MAIN();
