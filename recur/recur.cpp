#include "recur.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <mutex>
#include <thread>

#if defined(__unix__)
#include <unistd.h>
#endif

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
    // A NaN distance would fall outside every palette index.
    for (long long i = 0; i <= last; ++i) {
        if (!std::isfinite(in.series[static_cast<std::size_t>(i) * in.ndim + in.column])) {
            return "The time series holds values that are not finite";
        }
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

// The picture is computed in tiles of kColumnsPerRun times by kLagsPerBand lags. A run of
// times is also the width the distance loop works on at once.
constexpr int kColumnsPerRun = 64;
constexpr int kLagsPerBand = 64;

// The tiles of a picture, numbered run by run and within a run band by band. Workers take
// them in this order, so workers busy at the same time are on different lags and do not
// write into the same cache line of a picture row.
struct Tiling {
    int x_size;
    int y_size;
    int runs = (x_size + kColumnsPerRun - 1) / kColumnsPerRun;
    int bands = (y_size + kLagsPerBand - 1) / kLagsPerBand;

    int count() const { return runs * bands; }
    int run(int tile) const { return tile / bands; }
    int firstTime(int tile) const { return run(tile) * kColumnsPerRun; }
    int times(int tile) const { return std::min(kColumnsPerRun, x_size - firstTime(tile)); }
    // Lag 0 belongs to no tile: row 0 of the picture is never painted.
    int firstLag(int tile) const { return std::max(1, tile % bands * kLagsPerBand); }
    int endLag(int tile) const { return std::min(y_size, (tile % bands + 1) * kLagsPerBand); }
};

unsigned workerCount(unsigned requested, int tiles) {
    const unsigned n = requested ? requested : std::max(1u, std::thread::hardware_concurrency());
    return std::min<unsigned>(n, static_cast<unsigned>(std::max(tiles, 1)));
}

// The analysed column as one contiguous array, so the vectors of neighbouring times lie side
// by side. Zeros pad it by one run: a run past the last time may then still be computed
// whole (those pels are never used).
std::vector<double> contiguousColumn(const RecurrenceInput& in) {
    std::vector<double> col(static_cast<std::size_t>(in.rows) + kColumnsPerRun, 0.0);
    for (int t = 0; t < in.rows; ++t) {
        col[t] = in.series[static_cast<std::size_t>(t) * in.ndim + in.column];
    }
    return col;
}

// D(i, j) of one lag j for the times i = first ... first + kColumnsPerRun - 1 into D. Every pel
// takes its terms in the order of RecurrenceDistance, each sum rounded to float; the loop runs
// across the independent pels, so it vectorises without changing any pel's arithmetic. The
// first term stands alone: 0 + s is exactly s, as a square is never -0.
[[gnu::always_inline]] inline void runDistancesBody(const double* col, int delay, int dim,
                                                    int first, int j, float* D) {
    const double* a = col + first;
    const double* b = a + j;
    for (int t = 0; t < kColumnsPerRun; ++t) {
        const double diff = a[t] - b[t];
        D[t] = static_cast<float>(diff * diff);
    }
    for (int k = 1; k < dim; ++k) {
        a = col + first + static_cast<std::size_t>(k) * delay;
        b = a + j;
        for (int t = 0; t < kColumnsPerRun; ++t) {
            const double diff = a[t] - b[t];
            D[t] = static_cast<float>(static_cast<double>(D[t]) + diff * diff);
        }
    }
}

// The same loop on the baseline instruction set and on the wider vectors of AVX2: each
// operation is the same IEEE operation either way (no fused multiply-add), only more pels
// are done per instruction.
void runDistancesBaseline(const double* col, int delay, int dim, int first, int j, float* D) {
    runDistancesBody(col, delay, dim, first, j, D);
}

[[gnu::target("avx2")]] void runDistancesAvx2(const double* col, int delay, int dim, int first,
                                              int j, float* D) {
    runDistancesBody(col, delay, dim, first, j, D);
}

using RunDistances = void (*)(const double*, int, int, int, int, float*);

// Chosen when a picture starts, not at load time: a load-time choice runs before the thread
// sanitizer is ready.
RunDistances runDistancesForThisCpu() {
    return __builtin_cpu_supports("avx2") ? runDistancesAvx2 : runDistancesBaseline;
}

// The palette index k = trunc(D * scale) limited to 63 of every pel of a run.
void runIndexes(const float* D, float scale, std::uint8_t* k) {
    for (int t = 0; t < kColumnsPerRun; ++t) {
        k[t] = static_cast<std::uint8_t>(std::min(static_cast<int>(D[t] * scale), kRecurMaxIndex));
    }
}

// The two passes over the tiles, shared by the workers: first the largest distance, then,
// once every tile of the first pass is done, the palette indexes. The passes meet when the
// tiles are all counted rather than when every worker has arrived, so a worker the system
// has not yet run holds up nobody. The workers touch shared state once a tile at most.
class RecurrencePasses {
public:
    RecurrencePasses(const RecurrenceInput& in, const RecurrenceProgress& progress,
                     const RecurrencePhase& painting, RecurrenceResult& r)
        : m_in(in),
          m_col(contiguousColumn(in)),
          m_tiles{in.x_size, in.y_size},
          m_progress(progress),
          m_painting(painting),
          m_r(r),
          m_bandsDone(static_cast<std::size_t>(m_tiles.runs)) {}

    // The body of every worker. Once `stop` is set the remaining tiles are passed over.
    void work(const std::stop_token& stop) {
        float local = 0.0f;
        int done = 0;
        for (int t = m_nextForMax++; t < m_tiles.count(); t = m_nextForMax++, ++done) {
            if (!stop.stop_requested()) {
                local = std::max(local, tileMax(t));
            }
        }
        maxDone(local, done);
        m_paintingReady.wait(false);
        for (int t = m_nextForPaint++; t < m_tiles.count() && !stop.stop_requested();
             t = m_nextForPaint++) {
            paintTile(t);
            tileDone(t);
        }
    }

private:
    // A worker out of first-pass tiles adds its largest distance and its count of tiles; the
    // one that completes the count sets the scale and lets the second pass begin.
    void maxDone(float local, int tiles) {
        float Dmax = 0.0f;
        {
            std::lock_guard lock(m_maxMutex);
            m_Dmax = std::max(m_Dmax, local);
            m_maxTilesDone += tiles;
            // A worker that came too late for any tile cannot be the one completing the count.
            if (tiles == 0 || m_maxTilesDone < m_tiles.count()) {
                return;
            }
            Dmax = m_Dmax;
        }
        m_r.Dmax = Dmax;
        m_r.flat = m_r.Dmax == 0.0f;
        m_scale = m_r.flat ? 0.0f : 64.0f / m_r.Dmax;
        if (m_painting) {
            m_painting();
        }
        m_paintingReady.store(true);
        m_paintingReady.notify_all();
    }

    // The loops below work on local copies of the fixed inputs, so they do not read the
    // cache lines the workers' shared counters live in.
    float tileMax(int t) const {
        const RunDistances distances = m_runDistances;
        const double* col = m_col.data();
        const int delay = m_in.delay;
        const int dim = m_in.dim;
        const int first = m_tiles.firstTime(t);
        const int count = m_tiles.times(t);
        const int endLag = m_tiles.endLag(t);
        alignas(64) float D[kColumnsPerRun];
        float local = 0.0f;
        for (int j = m_tiles.firstLag(t); j < endLag; ++j) {
            distances(col, delay, dim, first, j, D);
            for (int c = 0; c < count; ++c) {
                local = std::max(local, D[c]);
            }
        }
        return local;
    }

    void paintTile(int t) const {
        const RunDistances distances = m_runDistances;
        const double* col = m_col.data();
        const int delay = m_in.delay;
        const int dim = m_in.dim;
        const float scale = m_scale;
        const int first = m_tiles.firstTime(t);
        const int count = m_tiles.times(t);
        const int endLag = m_tiles.endLag(t);
        std::uint8_t* const image = m_r.image.data() + first;
        const std::size_t width = static_cast<std::size_t>(m_in.x_size);
        alignas(64) float D[kColumnsPerRun];
        std::uint8_t k[kColumnsPerRun];
        for (int j = m_tiles.firstLag(t); j < endLag; ++j) {
            distances(col, delay, dim, first, j, D);
            std::fill(D + count, D + kColumnsPerRun, 0.0f);  // pels past the last time
            runIndexes(D, scale, k);
            std::copy_n(k, count, image + static_cast<std::size_t>(j) * width);
        }
    }

    // A run whose last band is painted reports its columns; the n-th finished column reports
    // as column n - 1 would: i * 100 / x_size.
    void tileDone(int t) {
        if (m_bandsDone[m_tiles.run(t)].fetch_add(1) + 1 < m_tiles.bands) {
            return;
        }
        std::lock_guard lock(m_progressMutex);
        for (int c = 0; c < m_tiles.times(t); ++c, ++m_finished) {
            if (m_progress) {
                m_progress(
                    static_cast<int>(static_cast<long long>(m_finished) * 100 / m_in.x_size));
            }
        }
    }

    const RecurrenceInput& m_in;
    const std::vector<double> m_col;
    const Tiling m_tiles;
    const RunDistances m_runDistances = runDistancesForThisCpu();
    const RecurrenceProgress& m_progress;
    const RecurrencePhase& m_painting;
    RecurrenceResult& m_r;
    // What the workers change, each group on cache lines of its own.
    alignas(64) std::atomic<int> m_nextForMax{0};
    alignas(64) std::mutex m_maxMutex;
    float m_Dmax = 0.0f;
    int m_maxTilesDone = 0;
    alignas(64) float m_scale = 0.0f;
    std::atomic<bool> m_paintingReady{false};
    alignas(64) std::atomic<int> m_nextForPaint{0};
    alignas(64) std::vector<std::atomic<int>> m_bandsDone;
    alignas(64) std::mutex m_progressMutex;
    int m_finished = 0;
};

// Bytes of physical memory; the largest size when the system does not say.
std::size_t physicalMemory() {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    if (pages > 0 && size > 0) {
        return static_cast<std::size_t>(pages) * static_cast<std::size_t>(size);
    }
#endif
    return std::numeric_limits<std::size_t>::max();
}

}  // namespace

RecurrenceResult CalcRecurrence(const RecurrenceInput& in, const RecurrenceProgress& progress,
                                unsigned threads, const RecurrencePhase& painting,
                                std::stop_token stop) {
    RecurrenceResult r;
    if (!CheckRecurrenceInput(in).empty()) {
        return r;
    }
    const std::size_t pels = static_cast<std::size_t>(in.x_size) * static_cast<std::size_t>(in.y_size);
    if (pels > physicalMemory() / 2) {
        r.tooLarge = true;
        return r;
    }
    try {
        r.image.assign(pels, 0);
    } catch (const std::bad_alloc&) {
        r.tooLarge = true;
        return r;
    }
    const unsigned workers = workerCount(threads, Tiling{in.x_size, in.y_size}.count());
    RecurrencePasses passes(in, progress, painting, r);
    std::vector<std::jthread> pool;
    for (unsigned w = 1; w < workers; ++w) {
        pool.emplace_back([&passes, &stop] { passes.work(stop); });
    }
    passes.work(stop);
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
