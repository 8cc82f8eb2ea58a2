/*
 * Runs one Lyapunov estimate per window as 50 windows slide along the first component of a series,
 * and turns the last exponents into an image. LyapunovBif_main checks the input, sizes the windows
 * and fills one row of LyaM per window; PaintLyaBif then scales the finished grid to palette
 * indexes and adds the legend. LyaM and Raster are both row-major and 640 wide, so a window's row
 * has the same cell index in either. A refusal or a stop returns before painting and leaves Raster
 * empty.
 */
#include "lyapunov_bifurcation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kov {

namespace {

// The value grid ends at row 49, so rows 50 to 56 stay background between it and the legend.
constexpr int kLegendTop = 57;
constexpr int kLegendBottom = 58;
constexpr int kLegendBoxes = 64;
constexpr int kBackground = kLyaBifColours - 1;

// Box i is 8 pixels wide at a step of 10 and shows colour i, so box 63 covers columns 630 to 637
// of the 640. The raster must already have its full size.
void PaintLegend(std::span<std::uint8_t> raster) {
    for (int i = 0; i < kLegendBoxes; ++i) {
        for (int y = kLegendTop; y <= kLegendBottom; ++y) {
            for (int x = 10 * i; x <= 10 * i + 7; ++x) {
                raster[static_cast<std::size_t>(y) * kLyaBifWidth + x] =
                    static_cast<std::uint8_t>(i);
            }
        }
    }
}

}  // namespace

// For N = 1024, W is 768, bifstep 256 / 50 = 5, n 32 and jmax 512. The step is rounded down, so
// the last window starts at 49 * 5 = 245 and ends at 1013, inside the series. With fewer than 50
// rows to spare the step is 0 and the windows coincide.
LyaBifWindowFigures LyaBifWindows(int N) {
    LyaBifWindowFigures f;
    f.W = std::min(3 * N / 4, kLyaBifMaxWindow);
    f.bifstep = (N - f.W) / kLyaBifWindows;
    f.n = std::clamp(f.W / 128, 32, 64);
    f.jmax = std::min(2 * (f.W / 3), 1024);
    return f;
}

std::array<RGB2, kLyaBifColours> LyaBifPalette() {
    std::array<RGB2, kLyaBifColours> palette{};
    for (int e = 0; e < kLyaBifColours; ++e) {
        int red = 0;
        int green = 0;
        int blue = 0;
        // The factors keep each channel within a byte: entry 21 has red 254 and green 252, entry
        // 42 only blue 252, entry 63 green 243 and blue 129. Entry 64 matches no branch and keeps
        // its zeros, which makes it black.
        if (e <= 21) {
            red = 128 + 6 * e;
            green = 12 * e;
        } else if (e <= 42) {
            red = 12 * (42 - e);
            green = 12 * (42 - e);
            blue = 12 * (e - 21);
        } else if (e <= 63) {
            green = 255 - 12 * (64 - e);
            blue = 255 - 6 * (e - 42);
        }
        palette[e] = {static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green),
                      static_cast<std::uint8_t>(red), 1};
    }
    return palette;
}

void Init_Lya_Bifurcation(LYABIFSTRUCT& record) {
    record.cx = kLyaBifWidth;
    record.cy = kLyaBifWindows;
    record.rgb2 = LyaBifPalette();
    record.Raster.clear();
}

LyapunovInput LyaBifInputFrom(const LYABIFSTRUCT& record) {
    LYASTRUCT common;
    common.pTs = record.pTs;
    common.pHeader = record.pHeader;
    common.delay = record.delay;
    common.dim_E = record.dim_E;
    return LyapunovInputFrom(common);
}

float Get_scalmx_Bif(std::span<const double> x, float amin, float amax, int Count) {
    LyapunovRange<float> range;
    range.amin = amin;
    range.amax = amax;
    // A flat range has no width to divide by, so its factor is 0; a range from -1 to 3 gives 0.5.
    range.afac = amax > amin ? 2.0f / (amax - amin) : 0.0f;
    return LyapunovRadiusPercent<float>(x, range, Count, true);
}

int LyaBifColourIndex(float value, float LMin, float LMax) {
    const float span = std::fabs(LMax - LMin);
    if (span == 0.0f) {
        return 0;
    }
    // With LMin = -1 and LMax = 3, the value 1 gives 2 * 64 / 4 = 32.
    const float k = (value - LMin) * 64.0f / span;
    // NaN must leave before the conversion, because clamp lets it through and casting it to int is
    // undefined.
    if (std::isnan(k)) {
        return kBackground;
    }
    return static_cast<int>(std::clamp(k, 0.0f, 64.0f));
}

void PaintLyaBif(LyaBifResult& result) {
    float lmax = -std::numeric_limits<float>::infinity();
    float lmin = std::numeric_limits<float>::infinity();
    for (float v : result.LyaM) {
        // The running limit stands first in max and min, so a NaN cell compares false and leaves
        // the limits as they were.
        lmax = std::max(lmax, v);
        lmin = std::min(lmin, v);
    }
    result.LMax = lmax;
    result.LMin = lmin;
    result.Raster.assign(static_cast<std::size_t>(kLyaBifWidth) * kLyaBifHeight, kBackground);
    for (int w = 0; w < kLyaBifWindows; ++w) {
        for (int j = 0; j < kLyaBifWidth; ++j) {
            const std::size_t cell = static_cast<std::size_t>(w) * kLyaBifWidth + j;
            result.Raster[cell] =
                static_cast<std::uint8_t>(LyaBifColourIndex(result.LyaM[cell], lmin, lmax));
        }
    }
    PaintLegend(result.Raster);
    result.cy = kLyaBifHeight;
}

LyaBifResult LyapunovBif_main(const LyapunovInput& input, const LyapunovProgress& progress,
                              std::stop_token stop, NeighbourScan scan) {
    LyaBifResult result;
    result.refusal = LyapunovInputRefusal(input);
    if (!result.refusal.empty()) {
        return result;
    }
    const int N = input.Size;
    const int d = input.dim_E;
    const int m = input.delay;
    const std::vector<double> x = LyapunovFirstColumn(input);
    if (!LyapunovValueRange<float>(x).finite) {
        result.refusal =
            "The time series holds values that are not finite, or its range is too wide or too "
            "narrow to compute with.";
        return result;
    }
    const LyaBifWindowFigures fig = LyaBifWindows(N);
    // Each window needs two embedded vectors to compare and rounds beyond the transient; else
    // every estimate would stay 0 and the grid would look like a result.
    const long long vectors = fig.W - static_cast<long long>(m) * d;
    if (vectors < 2 || fig.W <= kLyaTransient) {
        result.refusal =
            "The time series is too short for a Lyapunov convergence with this embedding.";
        return result;
    }
    const float divcon = std::log(2.0f) * 1.0f * static_cast<float>(TimeUnit(input.t_sec));
    // Cells that a short window does not reach keep this 0, and PaintLyaBif counts them when it
    // looks for the limits of the scale.
    result.LyaM.assign(static_cast<std::size_t>(kLyaBifWindows) * kLyaBifWidth, 0.0f);

    for (int w = 0; w < kLyaBifWindows; ++w) {
        if (stop.stop_requested()) {
            result.stopped = true;
            return result;
        }
        const std::span<const double> window =
            std::span<const double>(x).subspan(static_cast<std::size_t>(w) * fig.bifstep, fig.W);
        // The range is taken anew for each window, so the grid and the radius below follow the
        // window's own spread and not that of the whole series.
        const LyapunovRange<float> range = LyapunovValueRange<float>(window);
        const std::vector<std::int32_t> grid = LyapunovGrid<float>(window, m, d + 1, range);

        LyapunovSetup<float> setup;
        setup.grid = grid;
        setup.vectors = static_cast<int>(grid.size() / static_cast<std::size_t>(d + 1));
        setup.dim_E = d;
        // Positive, because windows no longer than the transient were refused before the loop.
        setup.rounds = fig.W - kLyaTransient;
        setup.neighbours = fig.n;
        setup.jmax = fig.jmax;
        setup.maxRows = fig.W;
        setup.scalmx = Get_scalmx_Bif(x, range.amin, range.amax, fig.n) *
                       static_cast<float>(kLyaGridExtent) / 100.0f;
        setup.divcon = divcon;

        const LyapunovEstimate<float> estimate = EstimateLyapunov(setup, scan, {}, stop);
        if (estimate.stopped) {
            result.stopped = true;
            return result;
        }
        if (estimate.singularFit) {
            // The all-zero end: no further windows, and the image gets only its legend.
            result.singularFit = true;
            result.Size = fig.W;
            result.Raster.assign(static_cast<std::size_t>(kLyaBifWidth) * kLyaBifHeight,
                                 kBackground);
            PaintLegend(result.Raster);
            return result;
        }
        const int rows = estimate.rowCount;
        result.Size = rows;
        if (rows < kLyaBifWidth) {
            result.beeps.push_back({1000, 1000});
        }
        // Keeps the newest 640 rows and aligns them to the right edge. With 500 rows, row 0 lands
        // in column 140; with 1000, the loop starts at row 360, which lands in column 0. Each
        // estimate row holds d exponents, and d - 1 picks the last.
        for (int r = std::max(0, rows - kLyaBifWidth); r < rows; ++r) {
            result.LyaM[static_cast<std::size_t>(w) * kLyaBifWidth + kLyaBifWidth - rows + r] =
                estimate.rows[static_cast<std::size_t>(r) * d + d - 1];
        }
        if (progress) {
            // The last window reports 49 * 100 / 50 = 98, so a caller must not wait for 100.
            progress(w * 100 / kLyaBifWindows);
        }
    }
    PaintLyaBif(result);
    return result;
}

// Needs the full grid of 50 x 640 values; a refused result has none.
void WriteLyaBifValues(std::ostream& out, std::span<const float> LyaM) {
    char number[32];
    for (int w = 0; w < kLyaBifWindows; ++w) {
        for (int j = 0; j < kLyaBifWidth; ++j) {
            std::snprintf(
                number, sizeof number, "%g",
                static_cast<double>(LyaM[static_cast<std::size_t>(w) * kLyaBifWidth + j]));
            if (j > 0) {
                out << ' ';
            }
            out << number;
        }
        out << '\n';
    }
}

void WriteLyaBifRaster(std::ostream& out, std::span<const std::uint8_t> raster) {
    out << "P2\n" << kLyaBifWidth << ' ' << kLyaBifHeight << '\n' << kLyaBifColours - 1 << '\n';
    for (int y = 0; y < kLyaBifHeight; ++y) {
        for (int x = 0; x < kLyaBifWidth; ++x) {
            if (x > 0) {
                out << ' ';
            }
            // Without the cast the stream would write the byte as a character instead of a number.
            out << static_cast<int>(raster[static_cast<std::size_t>(y) * kLyaBifWidth + x]);
        }
        out << '\n';
    }
}

}  // namespace kov
