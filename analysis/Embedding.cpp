/*
 * Estimates how well delay vectors of one series column fill space, as log10 of a mean
 * parallelepiped volume for each pair of dimension and delay, and holds the logic of two parameter
 * windows. EmbeddingTS checks its input, lists the cells and lets workers claim them through a
 * shared atomic counter; a cell builds difference matrices, takes their determinants through LU
 * and then Det, and writes one table element of its own. The random start rows must be drawn
 * beforehand from the same row count and dimension limit, because EmbeddingTS checks them against
 * both. The windows edit copies, and the record changes only in ok.
 */
#include "Embedding.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "Rand15.h"

namespace kov {
namespace {

// Replaces a zero pivot so that the decomposition always completes.
constexpr double kTinyPivot = 1e-20;
// Widening of the range of a constant column.
constexpr double kRangeWidening = 1e-20;
// Mean volume used when all volumes are zero: log10 gives -3.
constexpr double kZeroVolumeFill = 0.001;

// One (d, tau) cell of the table.
struct FillCell {
    int d;
    int tau;
};

// Everything the cells of one run share; read-only while the workers run.
struct FillRun {
    std::span<const double> x;  // the used column, x[i] at row i (stride D)
    std::size_t stride;
    int maxEmbDim;
    int usedRows;
    // Spread of the used rows only, so values beyond the chosen percentage do not affect the
    // scaling.
    double range;
    std::span<const int> randomList;
    // Workers write here without a lock, which holds only as long as no two cells share a (d, tau)
    // pair.
    double* table;
};

// Scratch space of one worker, sized for the largest dimension.
struct FillWorkspace {
    // Holds (maxEmbDim + 1) squared values; a cell of dimension d uses the first d * d of them,
    // packed with row width d.
    std::vector<double> matrix;
    std::vector<int> pivots;
};

double valueAt(const FillRun& run, std::size_t row) { return run.x[row * run.stride]; }

// Mean parallelepiped volume of one cell over range^d, as log10; false when stopped.
bool computeCell(const FillRun& run, FillCell cell, FillWorkspace& work,
                 const std::stop_token& stop) {
    const int d = cell.d;
    const std::size_t tau = static_cast<std::size_t>(cell.tau);
    // Number of parallelepipeds averaged. fillCells lists a cell only when this is at least 2, so
    // the division by count below never meets 0.
    const int count = run.usedRows / (d + 1);
    std::span<double> a(work.matrix.data(), static_cast<std::size_t>(d) * d);
    std::span<int> pivots(work.pivots.data(), static_cast<std::size_t>(d));
    double sum = 0.0;
    for (int k = 0; k < count; ++k) {
        for (int n = 0; n < d; ++n) {
            // k + n <= count + d - 2, which stays below N'/2 whenever count >= 2 (the only cells
            // computed), so the list of ceil(N'/2) entries is never read beyond its end.
            const std::size_t corner = static_cast<std::size_t>(run.randomList[k + n]);
            // Column n is the delay vector at row 0 minus the one at row corner. The highest row
            // read stays below N': corner is at most N'/(d+2), and (d-1) * tau is less than
            // (d-1)/(d+1) of N'.
            for (int m = 0; m < d; ++m) {
                a[static_cast<std::size_t>(m) * d + n] =
                    valueAt(run, m * tau) - valueAt(run, corner + m * tau);
            }
        }
        if (stop.stop_requested()) return false;
        double parity = 1.0;
        // LU reports a row of zeros with 1, which means a flat parallelepiped of volume 0. Det may
        // only run after a successful LU, since it reads the diagonal and parity LU leaves.
        const double volume = LU(a, d, pivots, parity) != 0 ? 0.0 : std::abs(Det(a, d, parity));
        sum += volume;
    }
    // A constant column has range 0 once the widening is lost to rounding; its volumes are all
    // zero, so the sum test also keeps 0/0 out of the table.
    double fill = sum == 0.0 ? 0.0 : sum / std::pow(run.range, static_cast<double>(d)) / count;
    if (fill == 0.0) fill = kZeroVolumeFill;
    // Rows are delays from 1 and columns dimensions from 2: with maxEmbDim 5, tau 3 and d 4 go to
    // element 2 * 5 + 2 = 12.
    run.table[(tau - 1) * run.maxEmbDim + (d - 2)] = std::log10(fill);
    return true;
}

// Lists the cells that have at least two parallelepipeds. With 20 rows and maxEmbDim 5, d = 6 gets
// only tau 1 (20 / 7 = 2), while d = 2 gets tau 1 to 5. Below 6 rows even d = 2 has no delay and
// the list is empty.
std::vector<FillCell> fillCells(int usedRows, int maxEmbDim) {
    std::vector<FillCell> cells;
    // Largest dimensions first: their cells cost most, so the workers finish together.
    for (int d = maxEmbDim + 1; d >= 2; --d) {
        const int rows = usedRows / (d + 1);
        for (int tau = 1; tau < rows; ++tau) cells.push_back({d, tau});
    }
    return cells;
}

// The first rule broken gives the message. Passing also guarantees that the later divisors built
// from maxEmbDim are positive and that column - 1 is a valid offset into a row.
std::string validateFill(int N, int D, int column, int maxEmbDim, int procent) {
    if (N < 1 || D < 1) return "There is no time series to examine.";
    if (column < 1 || column > D)
        return "The column to use must lie between 1 and the dimension of the time series.";
    if (maxEmbDim < 1 || maxEmbDim > kFillMaxEmbDimLimit)
        return "The highest embedding dimension must lie between 1 and 20.";
    if (procent < 1 || procent > 100) return "The percentage must lie between 1 and 100.";
    return {};
}

std::string recommendedText(int value) { return value == -1 ? "N/A" : std::to_string(value); }

}  // namespace

void SetEmbeddingDefaults(EMBEDDING& emb) {
    emb.TsColomn = kFillDefaultColumn;
    emb.MaxEmbDim = kFillDefaultMaxEmbDim;
    emb.Procent = kFillDefaultProcent;
}

int getnext(int size) { return getnext(size, ProgramRandom::next()); }

int getnext(int size, int r) {
    // The product is formed in double because an int would overflow from size 65539 on at r =
    // 32767. Example: size 100 and r 16384 give 50.0015, cut to 50.
    return static_cast<int>(static_cast<double>(size) * r / Rand15::kMax);
}

int LU(std::span<double> a, int n, std::span<int> indx, double& d) {
    const std::size_t w = static_cast<std::size_t>(n);
    auto at = [&](int i, int j) -> double& { return a[i * w + j]; };
    // Matrices up to 32 x 32 need no heap allocation, which covers the fill factor's largest
    // dimension of 21; this runs once per parallelepiped.
    std::array<double, 32> smallScale{};
    std::vector<double> largeScale;
    double* scale = smallScale.data();
    if (n > static_cast<int>(smallScale.size())) {
        largeScale.resize(w);
        scale = largeScale.data();
    }
    d = 1.0;
    for (int i = 0; i < n; ++i) {
        double largest = 0.0;
        for (int j = 0; j < n; ++j) largest = std::max(largest, std::abs(at(i, j)));
        // The scaling pass finishes before the elimination starts, so a and indx are still
        // untouched here; only d has been set.
        if (largest == 0.0) return 1;
        scale[i] = 1.0 / largest;
    }
    for (int j = 0; j < n; ++j) {
        // Elements above the diagonal, from the top down: each needs the finished ones above it in
        // the same column.
        for (int i = 0; i < j; ++i) {
            double sum = at(i, j);
            for (int k = 0; k < i; ++k) sum -= at(i, k) * at(k, j);
            at(i, j) = sum;
        }
        double largest = 0.0;
        int pivotRow = j;
        for (int i = j; i < n; ++i) {
            double sum = at(i, j);
            for (int k = 0; k < j; ++k) sum -= at(i, k) * at(k, j);
            at(i, j) = sum;
            const double merit = scale[i] * std::abs(sum);
            // Rows compete by size relative to their own largest element. On a tie the later row
            // wins, so equal merits can still cause an exchange.
            if (merit >= largest) {
                largest = merit;
                pivotRow = i;
            }
        }
        if (pivotRow != j) {
            for (int k = 0; k < n; ++k) std::swap(at(pivotRow, k), at(j, k));
            d = -d;
            // Row j is settled from here on, so its scale is dropped and only the displaced row's
            // scale has to move.
            scale[pivotRow] = scale[j];
        }
        indx[j] = pivotRow;
        // For rows (1, 2) and (2, 4) the tie picks the second row, parity becomes -1 and the last
        // pivot 2 - 0.5 * 4 = 0 turns into 1e-20. Det then gives -2e-20, so a singular matrix
        // yields a tiny value and not exactly 0.
        if (at(j, j) == 0.0) at(j, j) = kTinyPivot;
        if (j != n - 1) {
            const double inverse = 1.0 / at(j, j);
            for (int i = j + 1; i < n; ++i) at(i, j) *= inverse;
        }
    }
    return 0;
}

// Pass the parity from LU as d; without it the sign is lost after an odd number of row exchanges.
double Det(std::span<const double> M, int n, double d) {
    const std::size_t w = static_cast<std::size_t>(n);
    for (std::size_t j = 0; j < w; ++j) d *= M[j * w + j];
    return d;
}

std::vector<int> FillFactorRandomList(int usedRows, int maxEmbDim) {
    return FillFactorRandomList(usedRows, maxEmbDim, [] { return ProgramRandom::next(); });
}

std::vector<int> FillFactorRandomList(int usedRows, int maxEmbDim,
                                      const std::function<int()>& draw) {
    std::vector<int> list;
    const int span = usedRows / (maxEmbDim + 3);
    // Comparing with usedRows / 2.0 rounds the count up: 7 rows give 4 entries. EmbeddingTS
    // computes the same count in integers, so the two must change together.
    for (int i = 0; i < usedRows / 2.0; ++i) list.push_back(getnext(span, draw()));
    return list;
}

std::vector<int> FillFactorStartRows(int N, int MaxEmbDim, int Procent,
                                     const std::function<int()>& draw) {
    const bool drawable =
        MaxEmbDim >= 1 && MaxEmbDim <= kFillMaxEmbDimLimit && Procent >= 1 && Procent <= 100;
    if (!drawable) return {};
    // Must truncate exactly as EmbeddingTS does, or the list may be refused there: 1001 rows at 50
    // percent give 500 in both.
    const int usedRows = static_cast<int>(static_cast<double>(N) * Procent / 100.0);
    return FillFactorRandomList(usedRows, MaxEmbDim, draw);
}

FillFactorResult EmbeddingTS(std::span<const double> ts, int N, int D, int TsColomn, int MaxEmbDim,
                             int Procent, std::span<const int> randomList, unsigned threads,
                             const FillProgress& progress, const std::stop_token& stop) {
    FillFactorResult result;
    result.refusal = validateFill(N, D, TsColomn, MaxEmbDim, Procent);
    if (!result.refusal.empty()) return result;
    const int usedRows = static_cast<int>(static_cast<double>(N) * Procent / 100.0);
    const std::vector<FillCell> cells = fillCells(usedRows, MaxEmbDim);
    if (cells.empty()) {
        result.refusal = "The time series is too short for the fill factor.";
        return result;
    }
    if (ts.size() < static_cast<std::size_t>(N) * D) {
        result.refusal = "There is no time series to examine.";
        return result;
    }
    // The upper bound is inclusive because getnext returns its size argument itself for the
    // largest draw.
    const int highestStart = usedRows / (MaxEmbDim + 3);
    const bool listFits =
        randomList.size() >= static_cast<std::size_t>(usedRows / 2 + usedRows % 2) &&
        std::all_of(randomList.begin(), randomList.end(),
                    [&](int r) { return r >= 0 && r <= highestStart; });
    if (!listFits) {
        result.refusal = "The random list does not fit the time series.";
        return result;
    }
    const std::span<const double> x = ts.subspan(static_cast<std::size_t>(TsColomn - 1));
    double tsMin = x[0];
    double tsMax = x[0];
    for (int i = 1; i < usedRows; ++i) {
        const double v = x[static_cast<std::size_t>(i) * D];
        tsMin = std::min(tsMin, v);
        tsMax = std::max(tsMax, v);
    }
    // Around 0 the widening gives a range of 2e-20, but around 1 it is lost to rounding and the
    // range stays 0; computeCell copes with both.
    if (tsMin == tsMax) {
        tsMax += kRangeWidening;
        tsMin -= kRangeWidening;
    }
    BlockPtr block = AllocateBlock(static_cast<std::size_t>(usedRows) * MaxEmbDim);
    if (!block) {
        result.refusal = "Cannot allocate the memory";
        return result;
    }
    const FillRun run{x,
                      static_cast<std::size_t>(D),
                      MaxEmbDim,
                      usedRows,
                      tsMax - tsMin,
                      randomList,
                      block->data()};

    std::atomic<std::size_t> nextCell{0};
    std::atomic<bool> stopped{false};
    std::mutex progressMutex;
    std::size_t done = 0;
    auto worker = [&] {
        FillWorkspace work{
            std::vector<double>(static_cast<std::size_t>(MaxEmbDim + 1) * (MaxEmbDim + 1)),
            std::vector<int>(static_cast<std::size_t>(MaxEmbDim + 1))};
        for (;;) {
            // Relaxed order is enough, since the counter only hands out distinct indices and the
            // table is read after the threads are joined.
            const std::size_t c = nextCell.fetch_add(1, std::memory_order_relaxed);
            if (c >= cells.size() || stopped.load(std::memory_order_relaxed)) break;
            if (!computeCell(run, cells[c], work, stop)) {
                stopped = true;
                break;
            }
            // The lock is held during the callback, so calls come one at a time with percentages
            // that never fall; a slow callback holds up the other workers.
            std::lock_guard lock(progressMutex);
            ++done;
            if (progress) {
                progress(cells[c].tau, cells[c].d, static_cast<int>(done * 100 / cells.size()));
            }
        }
    };
    // hardware_concurrency may return 0 when the number of cores is unknown, hence the lower bound
    // of 1.
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, cells.size()));
    if (threads == 1) {
        worker();
    } else {
        // Leaving this block joins the threads, so the locals the worker captured by reference
        // outlive them.
        std::vector<std::jthread> pool;
        for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
    }
    // A stopped run returns no table and an empty refusal, which is how a caller tells it from a
    // refused one. A stop that arrives after the last cell also discards the table.
    if (stopped || stop.stop_requested()) return result;
    block->makeReadOnly();
    result.DIMMatrix = std::move(block);
    result.dim_E = MaxEmbDim;
    // For 1000 used rows, D = 3 and MaxEmbDim = 5 this is 1000 / 12 = 83.
    result.Lenght = usedRows / (2 * D + MaxEmbDim + 1);
    return result;
}

std::string FillPairText(int tau, int d) {
    return "( " + std::to_string(tau) + "," + std::to_string(d) + " )";
}

InitEmbDialog::InitEmbDialog(const EMBEDDING& emb, const HEADER& header)
    : size(header.Size), ndim(header.ndim) {
    // The copies start from what the spin buttons show, so OK without a change keeps them.
    column = std::clamp(emb.TsColomn, 1, std::max(1, ndim));
    maxEmbDim = std::clamp(emb.MaxEmbDim, 1, kFillMaxEmbDimLimit);
    // The record's Procent also carries the progress of a run, so it is not read here and the
    // window opens at 100.
    procent = kFillDefaultProcent;
}

std::string InitEmbDialog::sizeText() const { return std::to_string(size); }
std::string InitEmbDialog::dimText() const { return std::to_string(ndim); }

void InitEmbDialog::spinChanged(int id, int value) {
    switch (id) {
        case kColumnSpin:
            column = std::clamp(value, 1, std::max(1, ndim));
            break;
        case kMaxEmbDimSpin:
            // The button shows the highest dimension, one more than the stored value: 6 is kept as
            // 5, and 21 as the limit 20.
            maxEmbDim = std::clamp(value - 1, 1, kFillMaxEmbDimLimit);
            break;
        case kProcentSpin:
            procent = std::clamp(value, 1, 100);
            break;
        default:
            break;
    }
}

int InitEmbDialog::ok(EMBEDDING& emb) const {
    emb.TsColomn = column;
    emb.MaxEmbDim = maxEmbDim;
    emb.Procent = procent;
    return 1;
}

// The recommended values are copied unclamped so that -1 still reads as "N/A". The used ones are
// clamped, so a stored 0 shows as 1 and OK writes 1 back.
EditEmbDialog::EditEmbDialog(const MAIN_EMB_PARAMETERS& emb)
    : recommendedDelay(emb.Recommended_delay),
      recommendedDim(emb.Recommended_dim_E),
      delay(std::clamp(emb.Used_delay, 1, kDelayLimit)),
      dim(std::clamp(emb.Used_dim_E, 1, kDimLimit)) {}

std::string EditEmbDialog::recommendedDelayText() const {
    return recommendedText(recommendedDelay);
}
std::string EditEmbDialog::recommendedDimText() const { return recommendedText(recommendedDim); }

void EditEmbDialog::spinChanged(int id, int value) {
    if (id == kDelaySpin) delay = std::clamp(value, 1, kDelayLimit);
    if (id == kDimSpin) dim = std::clamp(value, 1, kDimLimit);
}

int EditEmbDialog::ok(MAIN_EMB_PARAMETERS& emb) const {
    emb.Used_delay = delay;
    emb.Used_dim_E = dim;
    return 1;
}

}  // namespace kov
