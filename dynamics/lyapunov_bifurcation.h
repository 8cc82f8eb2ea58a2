#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "Kov_memory.h"
#include "RGB2.h"
#include "lyapunov.h"

namespace kov {

struct PLOTDATA;

inline constexpr int kLyaBifWidth = 640;   // columns of the value grid and the image (cx)
inline constexpr int kLyaBifWindows = 50;  // rows of the value grid (cy while computing)
inline constexpr int kLyaBifHeight = 60;   // rows of the image
inline constexpr int kLyaBifColours = 65;  // palette entries; 64 is black, the background
inline constexpr int kLyaBifMaxWindow = 1536;

// Job record of the Lyapunov convergence (command 318, completion 910). The image is kept as
// plain data: Raster holds cx x kLyaBifHeight palette indexes, row y = 0 first.
struct LYABIFSTRUCT {
    PTSSTR* pTs = nullptr;
    int Function = 0;
    int delay = 0;
    int dim_E = 0;
    int Size = 0;  // running-estimate rows of the last window
    int Real_Size = 0;
    HEADER* pHeader = nullptr;
    int hwndParent = 0;
    int hwnd = 0;
    int Crtl = 0;
    STATPARAMS* pStat = nullptr;
    PTLSPECIAL* pSpecial = nullptr;
    std::array<RGB2, kLyaBifColours> rgb2{};
    int cx = 0;
    int cy = 0;         // windows (50) while computing, image height (60) afterwards
    float LMin = 0.0f;  // value painted in colour 0
    float LMax = 0.0f;  // value painted in colour 64
    std::vector<std::uint8_t> Raster;
    PLOTDATA* pPlotData = nullptr;
};

// Window length W, window step bifstep, neighbours n and point limit jmax for N rows.
struct LyaBifWindowFigures {
    int W = 0;
    int bifstep = 0;
    int n = 0;
    int jmax = 0;
};
LyaBifWindowFigures LyaBifWindows(int N);

// The 65-colour scale: dark red through yellow (21) and blue (42, 43) to blue-green (63);
// entry 64 is black. Every entry has the options byte 1.
std::array<RGB2, kLyaBifColours> LyaBifPalette();

// Prepares the record for a run: cx = 640, cy = 50, the palette in rgb2, an empty image.
void Init_Lya_Bifurcation(LYABIFSTRUCT& record);

// The input of the job described by a filled record.
LyapunovInput LyaBifInputFrom(const LYABIFSTRUCT& record);

// The radius search of Get_scalmx in single precision with afac = 2 / (amax - amin), over all
// values x of the series.
float Get_scalmx_Bif(std::span<const double> x, float amin, float amax, int Count);

struct LyaBifResult {
    std::string refusal;  // not empty: nothing was computed, the text says why
    bool stopped = false;
    std::vector<float> LyaM;           // 50 x 640 value grid, row = window
    std::vector<std::uint8_t> Raster;  // 60 x 640 palette indexes, row y = 0 first
    float LMin = 0.0f;
    float LMax = 0.0f;
    int Size = 0;  // running-estimate rows of the last window
    int cy = kLyaBifWindows;
    bool singularFit = false;  // the job ended early with the all-zero result
    std::vector<Beep> beeps;
};

// Palette index of a value on the scale LMin ... LMax: trunc((value - LMin) 64 / |LMax - LMin|),
// 64 only for the largest value. A flat scale (LMax = LMin) paints colour 0; a value that
// gives no number (NaN) paints 64, the background.
int LyaBifColourIndex(float value, float LMin, float LMax);

// Paints the value grid over a black image and adds the legend boxes in rows 57 and 58;
// returns LMin and LMax through the result.
void PaintLyaBif(LyaBifResult& result);

// Last-exponent estimates of 50 sliding windows of the first component, each a complete
// single-precision Lyapunov estimate, with the image that colours them. Progress after every
// window; stops early (stopped = true) when stop is requested. Refuses what Lyapunov_main
// refuses.
LyaBifResult LyapunovBif_main(const LyapunovInput& input, const LyapunovProgress& progress,
                              std::stop_token stop, NeighbourScan scan = NeighbourScan::Indexed);

// The value grid as text: 50 lines of 640 numbers ("%g", separated by single spaces).
void WriteLyaBifValues(std::ostream& out, std::span<const float> LyaM);
// The image as a plain PGM: "P2", 640 x 60, maxval 64, one image row per line, row y = 0 first.
void WriteLyaBifRaster(std::ostream& out, std::span<const std::uint8_t> raster);

}  // namespace kov
