#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "Kov_memory.h"
#include "MatrixBlock.h"

namespace kov {

// Job record of the Lyapunov exponents (command 316, completion 907).
struct LYASTRUCT {
    PTSSTR* pTs = nullptr;  // reads TSMatrix, receives LYAMatrix
    int Function = 0;       // command id 316; not read
    int delay = 0;          // delay m of the embedding, in samples
    int dim_E = 0;          // embedding dimension d = number of exponents
    int Size = 0;           // rows of running estimates in LYAMatrix
    int Real_Size = 0;
    HEADER* pHeader = nullptr;
    int hwndParent = 0;  // main window: receives the completion message
    int hwnd = 0;        // progress dialog
    int Crtl = 0;        // job state: 3 running, 2 finished
    STATPARAMS* pStat = nullptr;
    PTLSPECIAL* pSpecial = nullptr;
};

// An audible signal the job asks for; the job wrapper plays it through the Shell.
struct Beep {
    int frequencyHz = 0;
    int durationMs = 0;
    bool operator==(const Beep&) const = default;
};

// Percentage of the job done (0 ... 100).
using LyapunovProgress = std::function<void(int percent)>;

// How the neighbours of a reference point are found. Both give the same neighbours in the same
// order; Linear is the plain scan over every candidate, kept as the reference.
enum class NeighbourScan { Indexed, Linear };

// The series and embedding a Lyapunov job reads: column 0 of the Size x ndim series.
struct LyapunovInput {
    std::span<const double> TSMatrix;
    int Size = 0;
    int ndim = 0;
    int delay = 0;
    int dim_E = 0;
    double t_sec = 0.0;
};

// Why a job cannot run on this input (no series, delay or dimension below 1); empty when it can.
std::string LyapunovInputRefusal(const LyapunovInput& input);

// The first column of the input's series (Size values); both jobs examine it alone.
std::vector<double> LyapunovFirstColumn(const LyapunovInput& input);

// The input of the job described by a filled record (its store, header, delay and dimension).
LyapunovInput LyapunovInputFrom(const LYASTRUCT& record);

struct LyapunovResult {
    std::string refusal;  // not empty: nothing was computed, the text says why
    bool stopped = false;
    // (N + 1) x dim_E exponents in bits per time unit of t_sec: Size rows of running estimates,
    // then the summary row (the mean of the last quarter of the rows). Read-only.
    BlockPtr LYAMatrix;
    int Size = 0;
    int counted = 0;           // reference points counted after the transient
    bool singularFit = false;  // a fit failed with exactly two points counted: all zeros
    std::vector<Beep> beeps;   // in the order the job sounds them
};

// Neighbours sought per dimension (n) and the number of reference points that ends the run
// (jmax) for a series of N rows.
struct LyapunovCounts {
    int n = 0;
    int jmax = 0;
};
LyapunovCounts LyapunovNeighbourCounts(int N);

// Initial radius search: the radius, in percent of the grid extent, at which the count of
// values of x within it of the bottom or the top of the 13-bit grid first brackets
// trunc(1.5 Count). Steps of 0.2 from 0.5; 0.1 when the search leaves 0.1 ... 100. The search
// can swing between two values; it ends after 1000 steps with the value it has reached.
double Get_scalmx(std::span<const double> x, double amin, double amax, int Count);

// Lyapunov spectrum of the first component, delay-embedded with delay and dim_E, by local
// linear fits chained through QR re-orthonormalisation. Progress after every reference point;
// stops early (stopped = true, no result) when stop is requested. Refuses a dimension or delay
// below 1 and series with values that are not finite or whose range overflows.
LyapunovResult Lyapunov_main(const LyapunovInput& input, const LyapunovProgress& progress,
                             std::stop_token stop, NeighbourScan scan = NeighbourScan::Indexed);

// The estimator both Lyapunov jobs share, in the precision T of the job.

inline constexpr int kLyaGridHalf = 4095;  // grid coordinates run from -4095 to 4095
inline constexpr int kLyaGridExtent = 8190;
inline constexpr int kLyaExclusion = 30;     // temporal exclusion of candidates, in samples
inline constexpr int kLyaTransient = 25;     // reference rounds before the sums restart
inline constexpr int kLyaSilentFits = 257;   // fits of dimension d that produce no row
inline constexpr int kLyaMaxWidenings = 16;  // per reference point

// Value range of a series in precision T, and afac = 2 / (amax - amin). A constant series has
// afac = 0, which puts every value at the bottom of the grid; so does a range too narrow for
// afac to be finite in T, which also clears `finite`.
template <class T>
struct LyapunovRange {
    T amin = 0;
    T amax = 0;
    T afac = 0;
    bool finite = true;  // every value and the range are finite in T
};
template <class T>
LyapunovRange<T> LyapunovValueRange(std::span<const double> x);

// Grid coordinates floor(((x - amin) afac - 1) 4095) of the delay vectors of dimension width
// with delay m: row i holds x(i), x(i + m), ..., for every i with a complete vector.
template <class T>
std::vector<std::int32_t> LyapunovGrid(std::span<const double> x, int m, int width,
                                       const LyapunovRange<T>& range);

// Neighbour lists of one reference point, one per dimension D = lowest ... dim_E + 1 (lowest is
// 2, or 1 when dim_E is 1, so that the one-dimensional fit has a list of its own). List D holds,
// in increasing sample index, the first n candidates kk (1-based rows of the grid, 2 <= kk and
// kk + 1 <= vectors, |kk - j| >= 30) whose max-norm distance from the reference point over the
// first D coordinates is within the radius.
class LyapunovNeighbours {
public:
    // radius is the search radius the run starts from; it sizes the cells of the index.
    LyapunovNeighbours(std::span<const std::int32_t> grid, int vectors, int dim_E, int n,
                       int radius, NeighbourScan scan);

    // Empties every list (a new reference point).
    void clearAll();
    // Empties the lists of the open dimensions idstore ... dim_E + 1 and refills them for
    // reference point j within radius. A list that reaches n entries closes its dimension:
    // idstore moves past it.
    void search(int j, int radius, int& idstore);

    const std::vector<int>& list(int D) const { return m_lists[D]; }
    int lowest() const { return m_lowest; }
    const std::int32_t* vectorAt(int oneBased) const {
        return &m_grid[static_cast<std::size_t>(oneBased - 1) * m_width];
    }

private:
    void buildIndex(int radius);
    int cellCoordinate(long long coordinate) const;
    std::size_t cellOf(const std::int32_t* coordinates) const;
    bool gather(const std::int32_t* ref, int radius);
    void consider(int kk, const std::int32_t* ref, int radius, int& idstore);
    void linearScan(int j, int radius, int& idstore, bool stopWhenFull);

    std::span<const std::int32_t> m_grid;
    int m_vectors;
    int m_width;
    int m_n;
    int m_lowest;
    NeighbourScan m_scan;
    std::vector<std::vector<int>> m_lists;
    std::vector<int> m_candidates;
    // Candidates bucketed by their first one (dim_E = 1) or two grid coordinates.
    int m_cellDims = 1;
    int m_cellSize = 1;
    int m_cells = 1;
    std::vector<int> m_cellStart;
    std::vector<int> m_cellItems;
};

template <class T>
struct LyapunovSetup {
    std::span<const std::int32_t> grid;  // vectors x (dim_E + 1) grid coordinates
    int vectors = 0;
    int dim_E = 0;
    int rounds = 0;      // reference rounds j1 = 1 ... rounds
    int neighbours = 0;  // n
    int jmax = 0;
    int maxRows = 0;  // rows are written while fewer than this many exist
    T scalmx = 0;     // initial radius in grid units
    T divcon = 0;     // ln 2 * evolv * t_sec
};

template <class T>
struct LyapunovEstimate {
    std::vector<T> rows;  // rowCount x dim_E running estimates
    int rowCount = 0;
    int counted = 0;
    bool singularFit = false;
    bool stopped = false;
};

// Runs the reference rounds; onRound (may be empty) is called with j1 before each round.
template <class T>
LyapunovEstimate<T> EstimateLyapunov(const LyapunovSetup<T>& setup, NeighbourScan scan,
                                     const std::function<void(int)>& onRound, std::stop_token stop);

// The radius search of Get_scalmx in precision T over the values x with the given range.
template <class T>
T LyapunovRadiusPercent(std::span<const double> x, const LyapunovRange<T>& range, int Count,
                        bool afacFormula);

}  // namespace kov
