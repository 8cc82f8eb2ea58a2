/*
 * Trims a series to a power-of-two row count, builds its delay embedding, averages its columns
 * into a marked point and packs a matrix into a byte buffer. The header's Size and ndim shape
 * every loop over the row-major series, so any trimming has to come before the embedding or the
 * mean is computed. Results go into the caller's records. Status codes differ: 1 means the length
 * was changed in the header checks, but a failed allocation in the embedding.
 */
#include "kovKernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace kov {

// Gives the largest power of two not above size, and 0 for sizes below 1. For example, 1000 gives
// a quotient near 9.97, exponent 9 and 512.
int PowerOfTwoLength(int size) {
    if (size < 1) {
        return 0;
    }
    // The exponent's quotient is rounded to single precision so exact powers of two give their
    // exact exponent; for lengths just below a large power that rounding can overshoot, and the
    // result must never claim rows the series does not have.
    const float quotient = static_cast<float>(std::log(static_cast<double>(size)) / std::log(2.0));
    const int e = static_cast<int>(std::floor(quotient));
    long long p = 1LL << e;
    // For 1073741823 the quotient rounds up to 30, so p is one too large and is halved to
    // 536870912. The shift is done in long long because INT_MAX yields exponent 31, which an int
    // cannot hold.
    if (p > size) {
        p >>= 1;
    }
    return static_cast<int>(p);
}

// Shortens only the row count; the matrix keeps its block, and the rows past the new Size are
// simply no longer counted.
int CheckHeaderRexx(HEADER& header) {
    const int p = PowerOfTwoLength(header.Size);
    if (p == header.Size) {
        return 0;
    }
    header.Size = p;
    return 1;
}

int CheckHeader(HEADER& header, Shell& shell) {
    if (PowerOfTwoLength(header.Size) == header.Size) {
        return 0;
    }
    shell.messageBox("Kovalin", "The Length of time series isn't power of 2! Resizing it.",
                     MsgButtons::Ok, MsgIcon::Error);
    return CheckHeaderRexx(header);
}

int SetEmbeddingParam(MAIN_EMB_PARAMETERS& emb) {
    emb.Recommended_delay = -1;
    emb.Recommended_dim_E = -1;
    emb.Used_delay = 0;
    emb.Used_dim_E = 0;
    return 0;
}

int ChangePointers(PTSSTR& pts, RECPARAMETER& rec, const HEADER& header) {
    const long long d = rec.delay;
    const long long m = rec.dim_E;
    const long long N = header.Size;
    const long long w = header.ndim;
    pts.RECMatrix.reset();
    rec.Size = 0;
    if (N <= 0 || m <= 0 || !pts.TSMatrix) {
        return 0;
    }
    BlockPtr block = AllocateBlock(static_cast<std::size_t>(N * m));
    if (!block) {
        return 1;
    }
    // With N = 100, d = 2 and m = 3, n is 92 and the last read is row 91 + 4 = 95, inside the
    // series. When n is zero or less the loop is skipped and rec.Size becomes 0.
    const long long n = N - d * (m + 1);
    const double* x = pts.TSMatrix->data();
    double* out = block->data();
    for (long long i = 0; i < n; ++i) {
        for (long long j = 0; j < m; ++j) {
            // Only the first column is embedded: w steps over whole rows, and row i receives the
            // values at times i, i + d, i + 2d and so on.
            out[i * m + j] = x[w * (i + d * j)];
        }
    }
    rec.Size = n > 0 ? static_cast<int>(n) : 0;
    block->makeReadOnly();
    pts.RECMatrix = std::move(block);
    return 0;
}

int CalcCentreOfGravity(PTLSPECIAL& special, const PTSSTR& pts, const HEADER& header) {
    if (!pts.TSMatrix || header.Size <= 0 || special.Index < 1 || special.Index > 5) {
        return 0;
    }
    const double* x = pts.TSMatrix->data();
    for (int i = 0; i < header.ndim; ++i) {
        double sum = 0.0;
        for (int r = 0; r < header.Size; ++r) {
            sum += x[static_cast<std::size_t>(r) * header.ndim + i];
        }
        // Index is 1-based, so slot 2 of a three-column series starts at element 3. PointList must
        // already hold five slots, which CalcSpecialPoint ensures before calling.
        special.PointList[i + header.ndim * (special.Index - 1)] = sum / header.Size;
    }
    special.ValidFlag = true;
    special.Count = std::max(special.Count, special.Index);
    return 0;
}

int CalcSpecialPoint(PTLSPECIAL& special, const PTSSTR& pts, const HEADER& header) {
    // Slots not refilled since the last call keep no value: each call starts a fresh list.
    special.PointList.assign(static_cast<std::size_t>(5) * std::max(header.ndim, 0), 0.0);
    if (special.WhichSpecialPoint == 1) {
        CalcCentreOfGravity(special, pts, header);
    }
    return 0;
}

namespace {

template <typename T>
void putLittleEndian(std::vector<std::uint8_t>& out, std::size_t offset, T value) {
    // memcpy lets a value land at any offset regardless of alignment; the caller must keep offset
    // plus its size within the buffer.
    std::memcpy(out.data() + offset, &value, sizeof(T));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> KovPrepareData(int plotFunctionId, const PTSSTR& pts,
                                                        int pf, const HEADER& header) {
    if (pf != 1) {
        return std::nullopt;
    }
    std::string title;
    const MatrixBlock* data = nullptr;
    long long rows = 0;
    if (plotFunctionId == kExchangeSeries) {
        title = "Time Series";
        data = pts.TSMatrix.get();
        rows = header.Size;
    } else if (plotFunctionId == kExchangeAutocorrelation) {
        title = "Autocorrelation";
        data = pts.ACFMatrix.get();
        // The autocorrelation is sent with half as many rows as the series.
        rows = header.Size / 2;
    } else {
        return std::nullopt;
    }
    const long long cols = header.ndim;
    if (!data || rows < 0 || cols < 0) {
        return std::nullopt;
    }
    constexpr std::size_t kHeaderBytes = 12;
    constexpr std::size_t kTitleBytes = 256;
    const long long values = rows * cols;
    // Header, title, two 32-bit dimensions, then the doubles: 1000 rows of 2 columns take 12 + 256
    // + 8 + 16000 = 16276 bytes.
    const long long total = kHeaderBytes + kTitleBytes + 8 + values * 8;
    // Refuse rather than truncate: a cut table would give the peer wrong rows.
    if (total > static_cast<long long>(kExchangeMaxBytes) ||
        static_cast<std::size_t>(values) > data->size()) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(total), 0);
    putLittleEndian<std::uint32_t>(out, 0, static_cast<std::uint32_t>(values + 2));
    putLittleEndian<std::uint16_t>(out, 4, 0);
    putLittleEndian<std::uint16_t>(out, 6, 1);
    putLittleEndian<std::uint16_t>(out, 8, 12);
    putLittleEndian<std::uint16_t>(out, 10, 12);
    // The buffer starts zeroed and both titles are far shorter than 256 bytes, so the text stays
    // zero-terminated.
    std::memcpy(out.data() + kHeaderBytes, title.data(), title.size());
    putLittleEndian<std::int32_t>(out, kHeaderBytes + kTitleBytes, static_cast<std::int32_t>(rows));
    putLittleEndian<std::int32_t>(out, kHeaderBytes + kTitleBytes + 4,
                                  static_cast<std::int32_t>(cols));
    std::memcpy(out.data() + kHeaderBytes + kTitleBytes + 8, data->data(),
                static_cast<std::size_t>(values) * sizeof(double));
    return out;
}

}  // namespace kov
