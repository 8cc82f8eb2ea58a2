#pragma once

#include <array>
#include <span>
#include <string>

#include "Kov_memory.h"

namespace kov {

// Combinations of rank and value.
enum RankOperation {
    kRankPlus = 0,
    kRankMinus = 1,
    kRankTimes = 2,
    kRankDivide = 3,
    kRankNone = 4
};

// Parameter record of the rank transform (one instance, held by the main window).
struct RANKSTRUCT {
    PTSSTR* pTs = nullptr;
    HEADER* pHeader = nullptr;
    int Operation = kRankNone;  // 0 "(+)", 1 "(-)", 2 "(*)", 3 "(/)", 4 "None"
    int Scaling = 1;            // 0 "ON", 1 "OFF", 2 "to Ts", 3 "To Rank"; stored only
};

// Restores the defaults "None" and "OFF"; done whenever a new series is taken over.
void SetRankDefaults(RANKSTRUCT& rank);

// The ranked series of ts (N rows of D columns, row-major): each value replaced by its rank
// 0 .. N-1 within its column (equal values ranked in row order), then combined with the value
// by operation: rank + x, rank - x, rank * x, rank / x (the bare rank where x is 0), or the
// bare rank. Empty when the block cannot be allocated.
BlockPtr RankSeries(std::span<const double> ts, int N, int D, int operation);

// The transform on the store: the ranked series becomes TSMatrix and the series before it
// moves to RANKMatrix (BAKMatrix is not touched). Returns 0, or 1 when the memory for the
// ranked series cannot be had; the series then stays as it was.
int Generalize(RANKSTRUCT& rank);

// Message of a failed transform.
inline constexpr const char* kRankNoMemoryText = "Cannot allocate the memory";

// Logic of the window "Ranking the Time Series" (dialog 3900).
struct RankDialog {
    static constexpr const char* kTitle = "Ranking the Time Series";
    static constexpr int kOperationList = 3901;
    static constexpr int kScalingList = 3902;
    static constexpr std::array<const char*, 5> kOperationItems = {"(+)", "(-)", "(*)", "(/)",
                                                                   "None"};
    static constexpr std::array<const char*, 4> kScalingItems = {"ON", "OFF", "to Ts", "To Rank"};

    // Opens with the record's choices selected.
    explicit RankDialog(const RANKSTRUCT& rank);
    // A list reports a new selection; indices outside the list are ignored.
    void select(int id, int item);
    // OK: stores the two selections. Returns the dialog result 1.
    int ok(RANKSTRUCT& rank) const;

    int operation = kRankNone;
    int scaling = 1;
};

}  // namespace kov
