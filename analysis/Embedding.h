#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "Kov_memory.h"

namespace kov {

// Parameter and state record of the fill factor (one instance, held by the main window).
struct EMBEDDING {
    int dim_E = 0;        // after the run: the number of result columns (= MaxEmbDim)
    int Lenght = 0;       // after the run: delay rows to present, N' / (2D + MaxEmbDim + 1)
    int Status = 0;       // 0 or 1 not calculated, 3 running, 2 calculated
    int Calculation = 0;  // 0 at the end of a run
    int TsColomn = 1;     // column used, counted from 1
    int MaxEmbDim = 5;    // dimensions 2 .. MaxEmbDim + 1 are computed
    int Procent = 100;    // percentage of the series used; progress in percent while running
    int dim = 0;          // dimension of the value just computed
    int tau = 0;          // delay of the value just computed
    int Parenthwnd = 0;   // window numbers of the main and the progress window
    int hwnd = 0;
    HEADER* pHeader = nullptr;
    PTSSTR* Ts = nullptr;
    float CalcTime = 0;  // run time in whole seconds
};

// Defaults and limits of the fill-factor parameters.
inline constexpr int kFillDefaultColumn = 1;
inline constexpr int kFillDefaultMaxEmbDim = 5;
inline constexpr int kFillDefaultProcent = 100;
inline constexpr int kFillMaxEmbDimLimit = 20;

// Restores the defaults 1, 5 and 100; done whenever a new series is taken over.
void SetEmbeddingDefaults(EMBEDDING& emb);

// trunc(size * r / 32767.0) for the next value r (0 ... 32767) of the program's generator: an
// integer in 0 ... size.
int getnext(int size);
// trunc(size * r / 32767.0) for a given r: the product is formed first, exactly, and divided
// once, so a product that is a multiple of 32767 gives its exact quotient.
int getnext(int size, int r);

// In-place LU decomposition (Crout, implicit row scaling, partial pivoting) of the n x n
// row-major matrix a. indx[0 .. n-1] receives the pivot rows, d the parity (+1 or -1) of the
// row exchanges. A zero pivot is replaced by 1e-20. Returns 0, or 1 when a row is entirely zero
// (a and indx are then partly written).
int LU(std::span<double> a, int n, std::span<int> indx, double& d);

// d times the product of the n diagonal elements of a matrix decomposed by LU.
double Det(std::span<const double> M, int n, double d);

// What a run of the fill factor gives.
struct FillFactorResult {
    BlockPtr DIMMatrix;  // N' x MaxEmbDim values, read-only; empty when stopped or refused
    int dim_E = 0;
    int Lenght = 0;
    std::string refusal;  // why nothing was computed; empty otherwise
};

// Progress of a run, called after every (tau, d) cell with the cell and the percentage done.
// May be called from several threads at once, one cell at a time per thread.
using FillProgress = std::function<void(int tau, int d, int percent)>;

// The random start rows shared by every cell: ceil(N'/2) values getnext(N' / (MaxEmbDim + 3)).
std::vector<int> FillFactorRandomList(int usedRows, int maxEmbDim);
// The same with values 0 ... 32767 from `draw` in place of the program's generator.
std::vector<int> FillFactorRandomList(int usedRows, int maxEmbDim,
                                      const std::function<int()>& draw);

// The start rows of a run on N rows with these parameters, drawn by `draw`: the list of the
// first trunc(N * Procent / 100.0) rows, or none for parameters out of range (EmbeddingTS then
// refuses them with its message).
std::vector<int> FillFactorStartRows(int N, int MaxEmbDim, int Procent,
                                     const std::function<int()>& draw);

// The fill factor of column TsColomn (from 1) of ts (N rows of D columns, row-major) over the
// first N' = trunc(N * Procent / 100.0) rows, for d = 2 .. MaxEmbDim + 1 and each delay tau with
// tau < N'/(d+1): element (tau-1)*MaxEmbDim + (d-2) is log10 of the mean parallelepiped volume
// over the d-th power of the range. randomList comes from FillFactorRandomList; a shorter list
// or a value outside 0 .. N'/(MaxEmbDim+3) is refused. The cells are
// spread over `threads` workers (0 = every core); the table does not depend on their number.
// The stop request is polled once per parallelepiped.
FillFactorResult EmbeddingTS(std::span<const double> ts, int N, int D, int TsColomn, int MaxEmbDim,
                             int Procent, std::span<const int> randomList, unsigned threads,
                             const FillProgress& progress, const std::stop_token& stop);

// Messages of the fill factor.
inline constexpr const char* kFillAlreadyCaption = "Kovalin:";
inline constexpr const char* kFillAlreadyText = "The Fill Factor is already calculated!";
inline constexpr const char* kFillBreakCaption = "Kovalin";
inline constexpr const char* kFillBreakQuestion = "Are you sure to end the calculation";

// Item 1216 of the progress window: "( tau,d )".
std::string FillPairText(int tau, int d);

// Logic of the parameter window "Initialize the fill-factor calculation" (dialog 1214).
struct InitEmbDialog {
    static constexpr const char* kTitle = "Initialize the fill-factor calculation";
    // Item ids.
    static constexpr int kSizeText = 1213;
    static constexpr int kDimText = 1212;
    static constexpr int kColumnSpin = 1209;
    static constexpr int kMaxEmbDimSpin = 1210;
    static constexpr int kProcentSpin = 1211;

    // Opens on the record and the series: spin limits 1 .. ndim, 2 .. 21, 1 .. 100. The
    // dimension spin shows the highest dimension computed, MaxEmbDim + 1, since dimensions
    // 2 .. MaxEmbDim + 1 are computed.
    InitEmbDialog(const EMBEDDING& emb, const HEADER& header);
    static constexpr int kHighestDimLow = 2;
    static constexpr int kHighestDimHigh = kFillMaxEmbDimLimit + 1;
    int highestDim() const { return maxEmbDim + 1; }

    std::string sizeText() const;  // "%d" of HEADER.Size
    std::string dimText() const;   // "%d" of HEADER.ndim
    // A spin button reports a new value (the highest dimension for kMaxEmbDimSpin); it is
    // kept within the button's limits.
    void spinChanged(int id, int value);
    // OK: stores the three values into the record. Returns the dialog result 1.
    int ok(EMBEDDING& emb) const;

    int size = 0;
    int ndim = 0;
    int column = kFillDefaultColumn;
    int maxEmbDim = kFillDefaultMaxEmbDim;
    int procent = kFillDefaultProcent;
};

// Logic of the window "Reconstruction Parameters" (dialog 2700).
struct EditEmbDialog {
    static constexpr const char* kTitle = "Reconstruction Parameters";
    static constexpr int kRecommendedDelayText = 2701;
    static constexpr int kRecommendedDimText = 2702;
    static constexpr int kDelaySpin = 2703;
    static constexpr int kDimSpin = 2704;
    static constexpr int kDelayLimit = 16384;
    static constexpr int kDimLimit = 1000;

    explicit EditEmbDialog(const MAIN_EMB_PARAMETERS& emb);

    // Items 2701 and 2702: the recommended values, "N/A" while there are none (-1).
    std::string recommendedDelayText() const;
    std::string recommendedDimText() const;
    // A spin button reports a new value; it is kept within 1 .. 16384 or 1 .. 1000.
    void spinChanged(int id, int value);
    // OK: stores the delay and dimension as the ones in use. Returns the dialog result 1.
    int ok(MAIN_EMB_PARAMETERS& emb) const;

    int recommendedDelay = -1;
    int recommendedDim = -1;
    int delay = 1;
    int dim = 1;
};

}  // namespace kov
