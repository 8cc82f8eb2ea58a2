#pragma once

#include <cstdio>
#include <filesystem>
#include <span>
#include <stop_token>
#include <string>

#include "DataDir.h"
#include "Kov_memory.h"
#include "dimension_pairs.h"

namespace kov {

// Parameters and results of the correlation-dimension job (one instance, CorDim).
struct CORDIMSTRUCT {
    PTSSTR* pTs = nullptr;
    HEADER* pHeader = nullptr;
    STATPARAMS* pStat = nullptr;  // receives CorDim_time when set
    int hwnd = 0;                 // progress window
    int hwndParent = 0;           // main window
    int neps = kCorrBins;         // radius bins; after the run the bins actually reached
    int delay = 0;                // delay tau
    int dim_E = 0;                // highest embedding dimension m_max
    int used_dim_E = 0;           // embedding in use; window W = (used_dim_E - 1) * delay
    double epsmin = 0.0;          // smallest radius 1/8192
    double epsmax = 0.0;          // sqrt(m_max) * (max - min); after the run the largest distance
    int offset = 0;               // first bin with non-zero CI in every dimension (all pairs)
    int offset_T = 0;             // the same for pairs further apart than W
    int Crtl = 0;                 // 3 running, 2 calculated, 0 stopped
    int int_Size = 0;             // rows of the local-slope tables
    int int_dim = 0;              // dimensions of the tables
    int dim_Size = 0;
    int dim_dim = 0;
    double A_dim = 0.0;    // fitted attractor dimension; 0 until a run has set it
    double A_sigma = 0.0;  // rms residual of that fit
    int A_index = 0;       // first bin of the fit window
    int A_fitlen = 0;      // bins of the fit window
    bool A_Show = false;
    bool Taylor_Show = false;
};

// The four result matrices, 100 rows of dim_E + 1 columns each: column 0 log10 r of the bin,
// column m the value for embedding dimension m.
struct CorrIntBlocks {
    BlockPtr CORMatrix;   // smoothed cumulative pair counts, all pairs
    BlockPtr CORTMatrix;  // the same over pairs further apart than W
    BlockPtr INTMatrix;   // smoothed local slopes of CORMatrix, rows 0 ... neps - 1
    BlockPtr INTTMatrix;  // the same of CORTMatrix
};

// What a run gave: the blocks, or why there are none.
struct CorrIntOutcome {
    CorrIntBlocks blocks;  // read-only; empty unless done
    std::string refusal;   // the message when the input cannot be analysed
    bool stopped = false;  // Stop was requested; nothing was written
    float runSeconds = 0;  // whole-second wall clock, as the job statistics show it
    bool done() const { return refusal.empty() && !stopped; }
};

struct CorrIntOptions {
    unsigned threads = 0;                  // 0 = all cores
    std::filesystem::path traceDir = TraceDir();  // where "cordim.txt" and "time.log" go
};

// Correlation integral of column 0 of a series of `rows` rows and `cols` columns, embedded
// with rec.delay for the dimensions 1 ... rec.dim_E, its local slopes and the fitted attractor
// dimension. Reads rec.delay, dim_E, used_dim_E; on success writes neps, epsmin, epsmax,
// offset, offset_T, int_Size, int_dim, A_dim, A_sigma, A_index, A_fitlen, Crtl = 2 and
// pStat->CorDim_time, and the trace files "cordim.txt" and "time.log". Refuses series too
// short for the embedding, constant series and series whose range the radius scale cannot
// cover; on a refusal or Stop the record is left as it was.
CorrIntOutcome corrint(std::span<const double> series, int rows, int cols, CORDIMSTRUCT& rec,
                       const CorrIntOptions& options, const CorrIntProgress& progress,
                       std::stop_token stop);

// Smooths each dimension column of a bins x dims float table in place,
// c_b = (c_(b-1) + 2 c_b + c_(b+1)) / 4 for b = 1 ... neps - 2, c_(b-1) already smoothed.
void FitIntegral(std::span<float> table, int neps, int dims);

// Local slope d log10 CI / d log10 r at bin jpts for dimension index idim of CORMatrix
// (rows of rec.dim_E + 1), least squares over bins jpts - 3 ... jpts + 2 in single precision;
// 0 when the window leaves rec.offset ... rec.neps - 1.
float LinearReg(const CORDIMSTRUCT& rec, std::span<const double> CORMatrix, int jpts, int idim);
// The same on CORTMatrix with rec.offset_T.
float LinearReg_T(const CORDIMSTRUCT& rec, std::span<const double> CORTMatrix, int jpts, int idim);

// Fills columns 1 ... dim_E of INTMatrix and INTTMatrix (rows 0 ... neps - 1) with the smoothed
// local slopes of CORMatrix and CORTMatrix.
void corrdim(const CORDIMSTRUCT& rec, const CorrIntBlocks& blocks);

// Fits lines to log10 CI against log10 r of CORMatrix over every window of 5 ... 14 bins for
// the dimensions 10 ... dim_E and keeps the best of the last dimension in A_dim, A_sigma,
// A_index, A_fitlen (A_dim = A_sigma = 1 when dim_E < 10). Every fit is traced to `trace`
// when it is open.
void AttractorDim(CORDIMSTRUCT& rec, std::span<const double> CORMatrix, std::FILE* trace);

}  // namespace kov
