/*
 * Replaces the values of a multi-column series by their ranks within each column, optionally
 * combined with the original values, and exchanges the result with the series in the store. The
 * new block is complete before the store is touched, so a failure leaves the store unchanged. The
 * dialog part keeps its own copy of the choices until they are confirmed.
 */
#include "ranking.h"

#include <cstdint>
#include <vector>

#include "indexx.h"

namespace kov {
namespace {

double combine(double rank, double x, int operation) {
    switch (operation) {
        case kRankPlus:
            return rank + x;
        case kRankMinus:
            return rank - x;
        case kRankTimes:
            return rank * x;
        case kRankDivide:
            return x != 0.0 ? rank / x : rank;
        default:
            return rank;
    }
}

}  // namespace

void SetRankDefaults(RANKSTRUCT& rank) {
    rank.Operation = kRankNone;
    rank.Scaling = 1;
}

BlockPtr RankSeries(std::span<const double> ts, int N, int D, int operation) {
    if (N < 1 || D < 1 || ts.size() < static_cast<std::size_t>(N) * D) return nullptr;
    const std::size_t rows = static_cast<std::size_t>(N);
    const std::size_t cols = static_cast<std::size_t>(D);
    BlockPtr ranked = AllocateBlock(rows * cols);
    if (!ranked) return nullptr;
    std::vector<std::uint32_t> index(rows);
    double* g = ranked->data();
    for (std::size_t c = 0; c < cols; ++c) {
        indexx(ts.data() + c, cols, index);
        // index[j] names the row that receives rank j: a column 30, 10, 20 has the order 1, 2, 0
        // and gets the ranks 2, 0, 1.
        for (std::size_t j = 0; j < rows; ++j) g[index[j] * cols + c] = static_cast<double>(j);
    }
    for (std::size_t e = 0; e < rows * cols; ++e) g[e] = combine(g[e], ts[e], operation);
    return ranked;
}

int Generalize(RANKSTRUCT& rank) {
    PTSSTR& pts = *rank.pTs;
    const HEADER& header = *rank.pHeader;
    if (!pts.TSMatrix) return 1;
    BlockPtr ranked = RankSeries(pts.TSMatrix->values(), header.Size, header.ndim, rank.Operation);
    if (!ranked) return 1;
    // The old series must move out before its slot is refilled. Another call would rank the ranked
    // series and replace what RANKMatrix holds.
    pts.RANKMatrix = std::move(pts.TSMatrix);
    pts.TSMatrix = std::move(ranked);
    return 0;
}

RankDialog::RankDialog(const RANKSTRUCT& rank) : operation(rank.Operation), scaling(rank.Scaling) {}

// Changes only the dialog's own copies; the record stays untouched until ok.
void RankDialog::select(int id, int item) {
    if (id == kOperationList && item >= 0 && item < static_cast<int>(kOperationItems.size()))
        operation = item;
    if (id == kScalingList && item >= 0 && item < static_cast<int>(kScalingItems.size()))
        scaling = item;
}

int RankDialog::ok(RANKSTRUCT& rank) const {
    rank.Scaling = scaling;
    rank.Operation = operation;
    return 1;
}

}  // namespace kov
