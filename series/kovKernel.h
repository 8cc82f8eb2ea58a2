#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Kov_memory.h"
#include "Shell.h"

namespace kov {

// Shortens the series to the largest power of two not above Size. Returns 0 when Size already
// is one, else tells the user (caption "Kovalin") and returns 1.
int CheckHeader(HEADER& header, Shell& shell);
// The same check without the message; for macro loads and dropped files.
int CheckHeaderRexx(HEADER& header);
// The power of two CheckHeader keeps for a given length (0 for lengths below 1).
int PowerOfTwoLength(int size);

// Forgets the recommended and used embedding. Returns 0.
int SetEmbeddingParam(MAIN_EMB_PARAMETERS& emb);

// Builds RECMatrix from column 0 of TSMatrix with rec.delay and rec.dim_E:
// row i is (x[i], x[i+d], ..., x[i+d(m-1)]) for the first N - d(m+1) rows. Returns 0, or 1 when
// the block cannot be allocated (RECMatrix then stays empty with Size 0).
int ChangePointers(PTSSTR& pts, RECPARAMETER& rec, const HEADER& header);

// Starts a fresh five-slot point list and computes the point of kind WhichSpecialPoint into
// slot Index. Returns 0.
int CalcSpecialPoint(PTLSPECIAL& special, const PTSSTR& pts, const HEADER& header);
// Stores the column means of the series in slot Index. Returns 0.
int CalcCentreOfGravity(PTLSPECIAL& special, const PTSSTR& pts, const HEADER& header);

// Function ids of the plots a data-exchange request can take.
inline constexpr int kExchangeSeries = 1;
inline constexpr int kExchangeAutocorrelation = 2;
// Largest exchange object: its size is a 16-bit count.
inline constexpr std::size_t kExchangeMaxBytes = 65535;

// Packs the shown series or autocorrelation into the exchange object: a 12-byte header, the
// 256-byte title, rows and columns as int32 and the values. Empty when the plot is not one of
// the two or the object would exceed kExchangeMaxBytes.
std::optional<std::vector<std::uint8_t>> KovPrepareData(int plotFunctionId, const PTSSTR& pts,
                                                        int pf, const HEADER& header);

}  // namespace kov
