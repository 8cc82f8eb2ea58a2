#pragma once

#include <functional>
#include <span>
#include <stop_token>
#include <string>

#include "Kov_memory.h"

namespace kov {

// Parameter record of the quadratic autocorrelation job. delay, dim_E and Size are kept for
// the record's layout; the job does not read them.
struct SQACF {
    PTSSTR* pTs = nullptr;  // reads ACFMatrix, receives SQACFMatrix
    int delay = 0;
    int dim_E = 0;
    int Size = 0;
    HEADER* pHeader = nullptr;
    int hwndParent = 0;  // receiver of the completion notice
    int hwnd = 0;        // progress window
    int Crtl = 0;        // 0 not calculated, 3 running, 2 calculated
    STATPARAMS* pStat = nullptr;
};

// Columns of the result table: one per embedding dimension 2 ... 10, the tenth stays 0.
inline constexpr int kSqAcfColumns = 10;

// Outcome of Calc_ACF_2: the table, or no table and the reason (empty when stopped).
struct SqAcfResult {
    BlockPtr SQACFMatrix;
    std::string refusal;
};

// Quadratic autocorrelation from the normalised autocorrelation acf (N rows x D columns, only
// column 0 is read): element [tau*10 + d-2] = sqrt(sum_{k=1}^{d-1} (d-k) rho(k tau)^2) for
// d = 2 ... 10 and tau < N/(d-1); rows 0 ... N/9 are divided by row 0 (a column whose row-0
// value is 0 keeps its raw values). progress receives the percentage after each normalised row
// (it passes 100 near the end). Returns the read-only N x 10 block; none when stop is requested
// or the input does not fit.
SqAcfResult Calc_ACF_2(std::span<const double> acf, int N, int D,
                       const std::function<void(int)>& progress, std::stop_token stop);

}  // namespace kov
