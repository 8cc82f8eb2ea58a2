#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "Kov_memory.h"
#include "fft.h"

namespace kov {

// Parameter and result record of the prediction error (one instance, held by the main window).
struct FNBSTRUCT {
    PTSSTR* pTs = nullptr;
    int final_delay = 0;    // the delay chosen: the smaller of the two estimates
    int final_dim_E = 0;    // dimension at the first local minimum of the table; 0 if none
    float Mean = 0;         // mean of the table (divided by Size + 1)
    float Sigma = 0;        // spread of the table
    int greater_delay = 0;  // the larger of the two delay estimates
    int Msg_Flag = 0;
    double Main_Frequenz = 0;  // written by the autocorrelation job
    HEADER* pHeader = nullptr;
    int hwndParent = 0;  // window numbers of the main and the progress window
    int hwnd = 0;
    int Crtl = 0;  // 0 not calculated, 3 running, 2 calculated
    STATPARAMS* pStat = nullptr;
    int Size = 0;  // m_max, the highest embedding dimension examined
};

// Texts of the progress window (dialog 2000).
inline constexpr const char* kFnbDelayWaitText = "Calculating time delay, please wait...";
// Item 2002 once the delay is known: "Used delay time = <delay>".
std::string FnbDelayText(int delay);

// Nearest neighbour of every point in the maximum norm. data is one-based: data[1 .. npts] are
// the first coordinates, component m of point i is data[i + (m-1)*ndelay], m = 1 .. ndim. Points
// with |i - j| <= ncor are never neighbours. Returns nnind with nnind[i] (i = 1 .. npts) the
// one-based neighbour of point i; nnind[0] is unused. A point without any admissible candidate is
// its own neighbour, so its prediction error is 0. Sorts the first coordinates once and scans
// outwards from each point's rank until the first coordinate alone is farther than the best.
// The points are shared among `threads` workers (0 = every core); the result does not depend on
// their number. order, when given, is FirstCoordinateOrder of this or a longer prefix and saves
// the sort; the result is the same. Empty when stopped.
std::vector<std::uint32_t> nearn_new(std::span<const double> data, int npts, int ndim, int ndelay,
                                     int ncor, const std::stop_token& stop = {},
                                     unsigned threads = 0,
                                     std::span<const std::uint32_t> order = {});

// The one-based points 1 .. npts of data in ascending order of data[i] (the order indexx gives).
std::vector<std::uint32_t> FirstCoordinateOrder(std::span<const double> data, int npts);

// Time window (rows) inside which points are not accepted as neighbours: about half a period of
// the oscillation around the middle of column 0. x is one column, x[i] the value at row i.
int find_distance(std::span<const double> x);

// First delay of the autocorrelation column a (a[i] at lag i): the first i = 1 .. N-3 with
// a[i] = 0, a sign change to a[i+1], a local minimum, or a[i] < 1/e; 1 if none.
int AcfDelay(std::span<const double> a);

// Delay found by the one-dimensional prediction test: the step before the first decrease of the
// i-steps-ahead error, at most delayAcf. x is column 0 (zero-based), mMax the highest dimension.
// Returns 0 when stopped.
int test_neighbors(std::span<const double> x, int mMax, int delayAcf,
                   const std::stop_token& stop = {});

// Prediction error by embedding dimension and its summary.
struct FnbTable {
    std::vector<double> errors;  // mMax + 1 values, element k for dimension k + 1, the last 0
    int final_dim_E = 0;
    float Mean = 0;
    float Sigma = 0;
};

// Fills final_dim_E (the first local minimum of errors as a dimension, 0 if none; the trailing
// 0 counts as the value after dimension mMax), Mean and Sigma (both over mMax + 1 elements) from
// table.errors.
void FnbSummary(FnbTable& table);

// Table of the one-delay-ahead prediction error of the nearest neighbour for dimensions
// 1 .. mMax with delay tau, its first local minimum and mean and spread. percent(k*100/mMax) is
// called after each dimension. Needs N - tau*(mMax+1) >= 1 rows (N = x.size()); empty errors
// when that fails or when stopped.
FnbTable find_neighbors(std::span<const double> x, int tau, int mMax,
                        const std::function<void(int)>& percent, const std::stop_token& stop);

// What a run of the prediction error gives.
struct FnbResult {
    BlockPtr FNBMatrix;  // Size + 1 values, read-only; empty when stopped or refused
    int final_delay = 0;
    int final_dim_E = 0;
    int greater_delay = 0;
    float Mean = 0;
    float Sigma = 0;
    std::string refusal;  // why nothing was computed; empty otherwise
};

// Progress of a run: delayFound once with the chosen delay, then percent after each dimension.
struct FnbProgress {
    std::function<void(int)> delayFound;
    std::function<void(int)> percent;
};

// The prediction error of column 0 of the series ts (N rows of D columns, row-major) for
// dimensions 1 .. mMax. acf is the autocorrelation in the layout of ACFMatrix (lag i of column
// 0 at acf[i*D]). Refuses a series too short for the delay found and mMax dimensions.
FnbResult Fnb_main(std::span<const double> ts, int N, int D, int mMax, std::span<const double> acf,
                   const FnbProgress& progress, const std::stop_token& stop);

// A run of the prediction error with the autocorrelation it needs, as the workbench's job
// composes them: `acf` when there is one, else the autocorrelation computed here (N must then be
// a power of two), handed back with the main frequency of its spectrum.
struct PredictionRun {
    FnbResult result;
    AcfResult acf;  // filled only when the run computed the autocorrelation
    double mainFrequency = 0.0;
};
PredictionRun PredictionWithAcf(std::span<const double> ts, int N, int D, int mMax,
                                std::span<const double> acf, double tSec,
                                const FnbProgress& progress, const std::stop_token& stop);

inline constexpr const char* kPredictionNotPowerOfTwo =
    "the prediction error needs a series whose length is a power of two";

}  // namespace kov
