#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "DialogInput.h"
#include "Kov_memory.h"

namespace kov {

// Parameter record of the singular value job.
struct SVDSTRUCT {
    int Crtl = 0;        // 3 running, 2 calculated, 1 abandoned by "Stop", 0 never run
    int hwndParent = 0;  // receiver of the completion notice
    int delay = 0;       // delay between the components
    int dim_E = 0;       // number of components m
    int no_process = 0;  // number of delay vectors summed, K
    HEADER* pHeader = nullptr;
    BlockPtr Ts;   // the series matrix as handed over by the main window
    int size = 0;  // after the run: number of values in the result (= m)
    PTSSTR* pTs = nullptr;
};

// Largest number of implicit-shift QR sweeps per singular value.
inline constexpr int kSvdMaxIterations = 30;

// Singular value decomposition a = U diag(w) V^T of the m x n matrix a (row-major, element
// (i, j) of the method's one-based notation at a[(i-1)*n + (j-1)]) by Householder
// bidiagonalisation and implicit-shift QR (Golub-Reinsch). On return a holds U (m x n), w the n
// singular values (unsorted, not negative) and v the n x n matrix V. Returns 1 when m or n is 0
// or a singular value does not converge within 30 sweeps (the values reached so far are left),
// else 0.
int svdcmp(std::span<double> a, int m, int n, std::span<double> w, std::span<double> v);

// Outcome of svd: the spectrum, or none and the reason (empty when stopped).
struct SvdResult {
    BlockPtr SVDMatrix;
    std::string refusal;
    bool converged = true;  // false: the decomposition gave up and its last values were used
};

// Singular spectrum of the delay vectors (x_k, x_{k+tau}, ..., x_{k+(m-1)tau}), k < K, of column
// 0 of the series (N rows x D columns): the m x m second-moment matrix (no mean removed, not
// divided by K) is decomposed, the square roots of its singular values sorted descending and
// stored as log10(s_i / sum s) (0 where s_i is 0; a zero sum counts as 1). Reads delay, dim_E
// and no_process of params. progress receives the percentage of the matrix built. Refuses
// K + (m-1) tau beyond the series and parameters out of range.
SvdResult svd(std::span<const double> series, int N, int D, const SVDSTRUCT& params,
              const std::function<void(int)>& progress, std::stop_token stop);

// The three fields of the parameter window: delay, embedding dimension, data points.
using SvdFields = std::array<std::string, 3>;

// Initial texts of the parameter window for a series of size rows.
SvdFields SvdDlgInit(int size);

// OK in the parameter window: reads the fields into rec and checks them. Returns the message
// to show (the window stays open), or nothing when the window may close.
std::optional<DialogRefusal> SvdDlgAccept(const SvdFields& fields, SVDSTRUCT& rec);

}  // namespace kov
