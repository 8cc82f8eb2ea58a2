#include "Prediction.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <utility>

#include "indexx.h"
#include "kovKernel.h"

namespace kov {
namespace {

// Points searched between two polls of the stop request; also the share one worker takes.
constexpr int kPointBlock = 2048;

// Column 0 as a one-based array t[1 .. N]; t[0] is unused.
std::vector<double> oneBased(std::span<const double> x) {
    std::vector<double> t(x.size() + 1, 0.0);
    std::copy(x.begin(), x.end(), t.begin() + 1);
    return t;
}

// Sum over j = 1 .. count of (t[j + ahead] - t[nn[j] + ahead])^2: the squared error of
// predicting `ahead` rows past each point by its neighbour's future.
double predictionSquares(const std::vector<double>& t, const std::vector<std::uint32_t>& nn,
                         int count, int ahead) {
    double sum = 0.0;
    for (int j = 1; j <= count; ++j) {
        const double diff = t[j + ahead] - t[nn[j] + ahead];
        sum += diff * diff;
    }
    return sum;
}

// Delay vectors of one neighbour search, stored in the order of their first coordinate so that
// the outward scans read memory in sequence.
struct SortedVectors {
    std::vector<std::uint32_t> index;   // index[k]: one-based point of rank k
    std::vector<std::uint32_t> invers;  // invers[i]: rank of point i
    std::vector<double> vectors;        // vectors[k*ndim + m]: component m+1 of the rank-k point
};

// order: one-based points of a longer or equal prefix in rank order (FirstCoordinateOrder), or
// empty to sort data[1 .. n] here. The order is total, so dropping the points beyond n leaves
// exactly the order a sort of the first n would give.
SortedVectors sortVectors(std::span<const double> data, std::size_t n, int ndim, int ndelay,
                          std::span<const std::uint32_t> order) {
    SortedVectors s;
    if (order.empty()) {
        s.index.resize(n);
        indexx(data.data() + 1, 1, s.index);
        for (std::uint32_t& point : s.index) ++point;
    } else {
        s.index.reserve(n);
        for (std::uint32_t point : order) {
            if (point <= n) s.index.push_back(point);
        }
    }
    s.invers.resize(n + 1);
    s.vectors.resize(n * static_cast<std::size_t>(ndim));
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t point = s.index[k];
        s.invers[point] = static_cast<std::uint32_t>(k);
        for (int m = 0; m < ndim; ++m) {
            s.vectors[k * ndim + m] = data[point + static_cast<std::size_t>(m) * ndelay];
        }
    }
    return s;
}

// Nearest admissible neighbour of point i; i itself when there is none.
std::uint32_t nearestOf(const SortedVectors& s, std::size_t n, int ndim, int ncor, int i) {
    const std::size_t rank = s.invers[i];
    const double* own = &s.vectors[rank * ndim];
    double eps = 1e10;
    std::uint32_t best = static_cast<std::uint32_t>(i);
    // A candidate survives while its distance does not exceed eps; a survivor is the best.
    // Returns false once the first coordinate alone is farther than eps: the scan ends there.
    auto consider = [&](std::size_t k) {
        const double* other = &s.vectors[k * ndim];
        double dist = std::abs(own[0] - other[0]);
        if (dist > eps) return false;
        for (int m = 1; m < ndim; ++m) {
            dist = std::max(dist, std::abs(own[m] - other[m]));
            if (dist > eps) return true;
        }
        eps = dist;
        best = s.index[k];
        return true;
    };
    for (std::size_t k = rank + 1; k < n; ++k) {
        if (std::abs(i - static_cast<int>(s.index[k])) <= ncor) continue;
        if (!consider(k)) break;
    }
    for (std::size_t k = rank; k-- > 0;) {
        if (std::abs(i - static_cast<int>(s.index[k])) <= ncor) continue;
        if (!consider(k)) break;
    }
    return best;
}

}  // namespace

std::string FnbDelayText(int delay) { return "Used delay time = " + std::to_string(delay); }

std::vector<std::uint32_t> FirstCoordinateOrder(std::span<const double> data, int npts) {
    std::vector<std::uint32_t> order(static_cast<std::size_t>(std::max(npts, 0)));
    indexx(data.data() + 1, 1, order);
    for (std::uint32_t& point : order) ++point;
    return order;
}

std::vector<std::uint32_t> nearn_new(std::span<const double> data, int npts, int ndim, int ndelay,
                                     int ncor, const std::stop_token& stop, unsigned threads,
                                     std::span<const std::uint32_t> order) {
    std::vector<std::uint32_t> nnind(static_cast<std::size_t>(std::max(npts, 0)) + 1, 0);
    if (npts < 1) return nnind;
    const std::size_t n = static_cast<std::size_t>(npts);
    const SortedVectors sorted = sortVectors(data, n, ndim, ndelay, order);
    // Points are searched independently, in blocks taken in turn by the workers.
    std::atomic<int> nextBlock{0};
    std::atomic<bool> stopped{false};
    const int blocks = (npts + kPointBlock - 1) / kPointBlock;
    auto worker = [&] {
        for (int b = nextBlock++; b < blocks; b = nextBlock++) {
            if (stop.stop_requested()) {
                stopped = true;
                return;
            }
            const int last = std::min(npts, (b + 1) * kPointBlock);
            for (int i = b * kPointBlock + 1; i <= last; ++i) {
                nnind[i] = nearestOf(sorted, n, ndim, ncor, i);
            }
        }
    };
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, static_cast<unsigned>(blocks));
    if (threads <= 1) {
        worker();
    } else {
        std::vector<std::jthread> pool;
        for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
    }
    if (stopped) return {};
    return nnind;
}

int find_distance(std::span<const double> x) {
    const int c = static_cast<int>(x.size()) / 2;
    const double v = x.empty() ? 0.0 : x[c];
    int forward = 0;
    int backward = 0;
    for (int i = 0; i <= c - 6; ++i) {
        // A hit at i = 0 leaves the lag at 0, so a later hit still counts.
        if (forward == 0 && std::abs(v - x[c + i]) > std::abs(v - x[c + i + 1])) forward = i;
        if (backward == 0 && std::abs(v - x[c - i]) > std::abs(v - x[c - i - 1])) backward = i;
    }
    return (backward + forward) / 2;
}

int AcfDelay(std::span<const double> a) {
    const int n = static_cast<int>(a.size());
    const double threshold = 1.0 / std::exp(1.0);
    for (int i = 1; i <= n - 3; ++i) {
        if (a[i] == 0.0) return i;
        if (a[i] * a[i + 1] < 0.0) return i;
        if (a[i] < a[i - 1] && a[i] < a[i + 1]) return i;
        if (a[i] < threshold) return i;
    }
    return 1;
}

int test_neighbors(std::span<const double> x, int mMax, int delayAcf, const std::stop_token& stop) {
    const int n = static_cast<int>(x.size());
    const int window = find_distance(x);
    const std::vector<double> t = oneBased(x);
    // Every pass searches a prefix of the series: one sort serves them all.
    const std::vector<std::uint32_t> order = FirstCoordinateOrder(t, n);
    double previous = 0.0;
    // The pass at i = delayAcf - 1 would end with delayAcf whatever it found, so it is skipped.
    for (int i = 1; i + 1 < delayAcf; ++i) {
        const int count = n - 2 * i;
        const std::vector<std::uint32_t> nn = nearn_new(t, count, 1, i, window, stop, 0, order);
        if (nn.empty()) return 0;
        const double sum = predictionSquares(t, nn, count, i);
        const int h = n - (mMax + 1) * i;
        const double e = h < n / 4 ? 0.0 : std::sqrt(sum) / h;
        if (i >= 2 && previous > e) return i - 1;
        previous = e;
    }
    return delayAcf;
}

void FnbSummary(FnbTable& table) {
    const std::vector<double>& e = table.errors;
    const int mMax = static_cast<int>(e.size()) - 1;
    table.final_dim_E = 0;
    for (int k = 1; k <= mMax - 1; ++k) {
        if (e[k - 1] > e[k] && e[k] <= e[k + 1]) {
            table.final_dim_E = k + 1;
            break;
        }
    }
    double sum = 0.0;
    for (int k = 0; k < mMax; ++k) sum += e[k];
    table.Mean = static_cast<float>(sum / (mMax + 1));
    double spread = 0.0;
    for (int k = 0; k < mMax; ++k) {
        const double dev = table.Mean - e[k];
        spread += dev * dev;
    }
    table.Sigma = static_cast<float>(std::sqrt(spread / (mMax + 1)));
}

FnbTable find_neighbors(std::span<const double> x, int tau, int mMax,
                        const std::function<void(int)>& percent, const std::stop_token& stop) {
    FnbTable table;
    const int n = static_cast<int>(x.size());
    const int usable = n - tau * (mMax + 1);
    if (usable < 1 || mMax < 1 || tau < 1) return table;
    const int window = find_distance(x);
    const std::vector<double> t = oneBased(x);
    const std::vector<std::uint32_t> order = FirstCoordinateOrder(t, n);
    std::vector<double> errors(static_cast<std::size_t>(mMax) + 1, 0.0);
    for (int k = 1; k <= mMax; ++k) {
        const std::vector<std::uint32_t> nn =
            nearn_new(t, n - tau * (k + 1), k, tau, window, stop, 0, order);
        if (nn.empty() || stop.stop_requested()) return table;
        errors[k - 1] = std::sqrt(predictionSquares(t, nn, usable, tau * k)) / usable;
        if (percent) percent(k * 100 / mMax);
    }
    table.errors = std::move(errors);
    FnbSummary(table);
    return table;
}

FnbResult Fnb_main(std::span<const double> ts, int N, int D, int mMax, std::span<const double> acf,
                   const FnbProgress& progress, const std::stop_token& stop) {
    FnbResult result;
    if (N < 1 || D < 1 || ts.size() < static_cast<std::size_t>(N) * D) {
        result.refusal = "There is no time series to examine.";
        return result;
    }
    if (mMax < 1) {
        result.refusal = "The highest embedding dimension must be at least 1.";
        return result;
    }
    if (acf.size() < static_cast<std::size_t>(N) * D) {
        result.refusal = "The autocorrelation of the time series is missing.";
        return result;
    }
    std::vector<double> x(static_cast<std::size_t>(N));
    std::vector<double> a(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) {
        x[i] = ts[static_cast<std::size_t>(i) * D];
        a[i] = acf[static_cast<std::size_t>(i) * D];
    }
    const int delayAcf = AcfDelay(a);
    const int delayFnb = test_neighbors(x, mMax, delayAcf, stop);
    if (stop.stop_requested()) return result;
    result.final_delay = std::min(delayAcf, delayFnb);
    result.greater_delay = std::max(delayAcf, delayFnb);
    if (N - result.final_delay * (mMax + 1) < 1) {
        result.refusal = "The time series is too short for the delay " +
                         std::to_string(result.final_delay) + " and " + std::to_string(mMax) +
                         " embedding dimensions.";
        return result;
    }
    if (progress.delayFound) progress.delayFound(result.final_delay);
    FnbTable table = find_neighbors(x, result.final_delay, mMax, progress.percent, stop);
    if (table.errors.empty()) return result;
    BlockPtr block = AllocateBlock(table.errors.size());
    if (!block) {
        result.refusal = "Cannot allocate the memory";
        return result;
    }
    std::copy(table.errors.begin(), table.errors.end(), block->data());
    block->makeReadOnly();
    result.FNBMatrix = std::move(block);
    result.final_dim_E = table.final_dim_E;
    result.Mean = table.Mean;
    result.Sigma = table.Sigma;
    return result;
}

PredictionRun PredictionWithAcf(std::span<const double> ts, int N, int D, int mMax,
                                std::span<const double> acf, double tSec,
                                const FnbProgress& progress, const std::stop_token& stop) {
    PredictionRun run;
    if (acf.empty()) {
        if (PowerOfTwoLength(N) != N) {
            run.result.refusal = kPredictionNotPowerOfTwo;
            return run;
        }
        run.acf = CalcAcf(ts, N, D, stop);
        if (stop.stop_requested()) return run;
        if (!run.acf.ACFMatrix || !run.acf.FFTMatrix) {
            run.result.refusal = "Cannot allocate the memory";
            return run;
        }
        run.mainFrequency = MainFrequency(run.acf.FFTMatrix->values(), N, D, tSec);
        acf = std::as_const(*run.acf.ACFMatrix).values();
    }
    run.result = Fnb_main(ts, N, D, mMax, acf, progress, stop);
    return run;
}

}  // namespace kov
