#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace kov {

// The number of workers for `threads` (0 = every core), never more than there are items.
inline unsigned WorkerCount(unsigned threads, std::int64_t items) {
    const unsigned wanted = threads ? threads : std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::clamp<std::int64_t>(items, 1, wanted));
}

// Runs body(worker) once on each of `workers` threads, the calling thread being worker 0, and
// returns when every one has finished.
template <typename Body>
void RunOnWorkers(unsigned workers, Body body) {
    std::vector<std::jthread> helpers;
    for (unsigned w = 1; w < workers; ++w) {
        helpers.emplace_back(body, w);
    }
    body(0u);
}

// Runs work(worker, item) for items 0 ... count-1 on WorkerCount(threads, count) workers, the
// calling thread being worker 0; the items are dealt in rising order, one at a time. False when
// stopped.
template <typename Work>
bool ForEachItem(unsigned threads, std::int64_t count, const std::stop_token& stop, Work work) {
    std::atomic<std::int64_t> next{0};
    const auto run = [&](unsigned worker) {
        for (std::int64_t i; !stop.stop_requested() &&
                             (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            work(worker, i);
        }
    };
    RunOnWorkers(WorkerCount(threads, count), run);
    return !stop.stop_requested();
}

// Splits items 0 ... count-1 into blocks of `blockSize`, has compute(worker, first, last) make
// each block's partial result on the workers, and hands the partials to merge(partial) in block
// order, one at a time. Sums formed this way depend on the block size alone, never on the
// number of workers. False when stopped.
template <typename Partial, typename Compute, typename Merge>
bool ForEachBlockInOrder(unsigned threads, std::int64_t count, std::int64_t blockSize,
                         const std::stop_token& stop, Compute compute, Merge merge) {
    const std::int64_t blocks = (count + blockSize - 1) / blockSize;
    std::mutex lock;
    std::map<std::int64_t, Partial> waiting;  // finished blocks whose turn has not come
    std::int64_t turn = 0;
    return ForEachItem(threads, blocks, stop, [&](unsigned worker, std::int64_t b) {
        Partial partial = compute(worker, b * blockSize, std::min(count, (b + 1) * blockSize));
        const std::lock_guard guard(lock);
        waiting.emplace(b, std::move(partial));
        for (auto it = waiting.begin(); it != waiting.end() && it->first == turn;
             it = waiting.erase(it), ++turn) {
            merge(std::move(it->second));
        }
    });
}

}  // namespace kov
