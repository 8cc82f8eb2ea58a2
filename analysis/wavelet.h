#pragma once

#include <functional>
#include <span>
#include <stop_token>
#include <string>

#include "Kov_memory.h"
#include "Shell.h"

namespace kov {

// Mode record of the jobs run on the main thread; for the wavelet spectrum Status is 2 when
// calculated, any other value means not calculated.
struct _CALCMODE {
    int Status = 0;
    int Command = 0;
};

// Daubechies four-coefficient filter.
inline constexpr double kWaveC0 = 0.4829629131445341;
inline constexpr double kWaveC1 = 0.8365163037378079;
inline constexpr double kWaveC2 = 0.2241438680420134;
inline constexpr double kWaveC3 = -0.1294095225512604;

// One filter step on a[0 ... n-1] in place: forward (isign >= 0) puts the n/2 smooth values
// first and the n/2 details after them; inverse (isign < 0) undoes it. Returns 1 and leaves a
// unchanged when n <= 3, else 0.
int wtstep(std::span<double> a, int n, int isign);

// Pyramid transform of a[0 ... n-1], n a power of two: forward applies wtstep to the first
// n, n/2, ..., 4 elements, inverse to the first 4, 8, ..., n. For n <= 3 it prints
// "Vektor zu klein (mind. 5 Dimensional)." and does nothing.
void wt1(std::span<double> a, int n, int isign);

// Multidimensional pyramid transform of a, whose first index varies fastest; nn holds the
// size of each dimension (each a power of two). Dimensions of size 4 or less are left alone.
// Returns 1 when a filter step failed, else 0.
int WTransform(std::span<double> a, std::span<const int> nn, int isign);

// Outcome of WaveletSpectrum: the spectrum, or none and the reason (empty when stopped).
struct WaveletResult {
    BlockPtr WAVEMatrix;
    std::string refusal;
    bool outOfMemory = false;
};

// Forward wavelet spectrum of the series (N rows x D columns, row-major, N a power of two):
// each column along time, and when D is a power of two above 4 also across the columns of each
// row first (for other widths the filter step is not defined across the row). progress
// receives the percentage of lines done. Returns the N x D block, read-only.
WaveletResult WaveletSpectrum(std::span<const double> series, int N, int D,
                              const std::function<void(int)>& progress, std::stop_token stop);

// The wavelet job on the main thread: computes WAVEMatrix from TSMatrix, replacing an earlier
// spectrum, sets WaveletMode.Status to 2 and WAVE_time to the whole seconds of process clock
// spent. A refusal is shown as a message box (title "KOV Warning:"); a failed allocation beeps
// 100 Hz for 100 ms. Store and mode are unchanged on failure. Returns 0 on success, else 1.
int Wavelet(PTSSTR& pts, const HEADER& header, _CALCMODE& WaveletMode, STATPARAMS& stat,
            Shell& shell);

}  // namespace kov
