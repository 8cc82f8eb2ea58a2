#include "recur.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

namespace kov {

std::array<RGB2, kRecurPaletteSize> RecurPalette() {
    std::array<RGB2, kRecurPaletteSize> p{};
    for (int e = 0; e < kRecurPaletteSize; ++e) {
        const auto grey = static_cast<std::uint8_t>(e == 0 ? 255 : 256 - 4 * e);
        p[e] = {grey, grey, grey, 1};
    }
    return p;
}

std::string CheckRecurrenceInput(const RecurrenceInput& in) {
    if (in.rows <= 0 || in.ndim <= 0 ||
        in.series.size() < static_cast<std::size_t>(in.rows) * static_cast<std::size_t>(in.ndim)) {
        return "No time series loaded";
    }
    if (in.column < 0 || in.column >= in.ndim) {
        return "The selected column does not exist";
    }
    if (in.delay < 1 || in.dim < 1) {
        return "Delay and embedding dimension must be at least 1";
    }
    if (in.x_size < 1 || in.y_size < 1) {
        return "The size of the recurrence plot must be at least 1";
    }
    // The last vector compared starts at (x_size - 1) + (y_size - 1) and reaches
    // delay * (dim - 1) further.
    const long long last = static_cast<long long>(in.x_size - 1) + (in.y_size - 1) +
                           static_cast<long long>(in.delay) * (in.dim - 1);
    if (last >= in.rows) {
        return "The recurrence plot reaches beyond the end of the time series";
    }
    return {};
}

float RecurrenceDistance(const double* x, int ndim, int delay, int dim, int i, int j) {
    float D = 0.0f;
    for (int k = 0; k < dim; ++k) {
        const double a = x[static_cast<std::size_t>(i + k * delay) * ndim];
        const double b = x[static_cast<std::size_t>(i + j + k * delay) * ndim];
        D = static_cast<float>(static_cast<double>(D) + (a - b) * (a - b));
    }
    return D;
}

namespace {

// Columns are dealt out in runs this wide, so two workers never write into the same cache
// line of a picture row.
constexpr int kColumnsPerRun = 64;

unsigned workerCount(unsigned requested, int columns) {
    const unsigned n = requested ? requested : std::max(1u, std::thread::hardware_concurrency());
    const int runs = (columns + kColumnsPerRun - 1) / kColumnsPerRun;
    return std::min<unsigned>(n, static_cast<unsigned>(std::max(runs, 1)));
}

// Runs body(i) for every column i, the columns dealt out in runs to the workers.
template <typename Body>
void forEachColumn(int columns, unsigned workers, const std::stop_token& stop, Body body) {
    std::atomic<int> nextRun{0};
    const auto work = [&] {
        for (int first = kColumnsPerRun * nextRun++; first < columns && !stop.stop_requested();
             first = kColumnsPerRun * nextRun++) {
            for (int i = first; i < std::min(first + kColumnsPerRun, columns); ++i) {
                body(i);
            }
        }
    };
    std::vector<std::jthread> pool;
    for (unsigned t = 1; t < workers; ++t) {
        pool.emplace_back(work);
    }
    work();
}

float largestDistance(const RecurrenceInput& in, const double* x, unsigned workers,
                      const std::stop_token& stop) {
    std::mutex m;
    float Dmax = 0.0f;
    forEachColumn(in.x_size, workers, stop, [&](int i) {
        float local = 0.0f;
        for (int j = 1; j < in.y_size; ++j) {
            local = std::max(local, RecurrenceDistance(x, in.ndim, in.delay, in.dim, i, j));
        }
        std::lock_guard lock(m);
        Dmax = std::max(Dmax, local);
    });
    return Dmax;
}

}  // namespace

RecurrenceResult CalcRecurrence(const RecurrenceInput& in, const RecurrenceProgress& progress,
                                unsigned threads, const RecurrencePhase& painting,
                                std::stop_token stop) {
    RecurrenceResult r;
    r.image.assign(static_cast<std::size_t>(in.x_size) * in.y_size, 0);
    const double* x = in.series.data() + in.column;
    const unsigned workers = workerCount(threads, in.x_size);

    r.Dmax = largestDistance(in, x, workers, stop);
    r.flat = r.Dmax == 0.0f;
    const float scale = r.flat ? 0.0f : 64.0f / r.Dmax;
    if (painting) {
        painting();
    }

    std::mutex progressMutex;
    int finished = 0;
    forEachColumn(in.x_size, workers, stop, [&](int i) {
        for (int j = 1; j < in.y_size; ++j) {
            const float D = RecurrenceDistance(x, in.ndim, in.delay, in.dim, i, j);
            const int k = std::min(static_cast<int>(D * scale), kRecurMaxIndex);
            r.image[static_cast<std::size_t>(j) * in.x_size + i] = static_cast<std::uint8_t>(k);
        }
        // The n-th finished column reports as column n - 1 would: i * 100 / x_size.
        std::lock_guard lock(progressMutex);
        if (progress) {
            progress(static_cast<int>(static_cast<long long>(finished) * 100 / in.x_size));
        }
        ++finished;
    });
    return r;
}

void WriteRecurrenceTime(const std::string& directory, double seconds) {
    const std::filesystem::path path = std::filesystem::path(directory) / "recur.txt";
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
        std::fprintf(f, "recurrence: %f\n", seconds);
        std::fclose(f);
    }
}

}  // namespace kov
