/*
 * Converts figure sizes between mm, inches and pixels, checks export settings and matches file
 * suffixes to formats. Millimetres are the common ground: FigureSizeOf reduces any setting to
 * them, and a change of unit or resolution is computed from that physical size. CheckFigure
 * reports the first rule that is broken, as a text for the user.
 */
#include "FigureExportDialog.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kov {

namespace {

constexpr double kMmPerInch = 25.4;

std::string lower(std::string s) {
    // std::tolower is defined for unsigned char values and EOF, so the character is taken as
    // unsigned char first.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A dot before the last slash belongs to a folder: "plots.v2/fig" has no suffix, and the length of
// the name is returned.
std::size_t suffixStart(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return name.size();
    }
    return dot;
}

}  // namespace

double FigureToMm(double value, FigureUnit unit, double dpi) {
    switch (unit) {
        case FigureUnit::Inch:
            return value * kMmPerInch;
        case FigureUnit::Pixel:
            // The test avoids a division by zero. At 150 dpi, 300 pixels give 300 / 150 * 25.4 =
            // 50.8 mm.
            return dpi > 0 ? value / dpi * kMmPerInch : 0.0;
        case FigureUnit::Mm:
            break;
    }
    return value;
}

double FigureFromMm(double mm, FigureUnit unit, double dpi) {
    switch (unit) {
        case FigureUnit::Inch:
            return mm / kMmPerInch;
        case FigureUnit::Pixel:
            // Pixels are rounded to whole numbers, so a length converted to pixels and back can
            // differ slightly in mm.
            return std::round(mm / kMmPerInch * dpi);
        case FigureUnit::Mm:
            break;
    }
    return mm;
}

FIGURESIZE FigureSizeOf(const FIGUREEXPORT& f) {
    FIGURESIZE s;
    s.widthMm = FigureToMm(f.Width, f.Unit, f.Dpi);
    s.heightMm = FigureToMm(f.Height, f.Unit, f.Dpi);
    s.widthPx = static_cast<int>(std::lround(FigureFromMm(s.widthMm, FigureUnit::Pixel, f.Dpi)));
    s.heightPx = static_cast<int>(std::lround(FigureFromMm(s.heightMm, FigureUnit::Pixel, f.Dpi)));
    return s;
}

void ChangeFigureUnit(FIGUREEXPORT& f, FigureUnit unit) {
    // The size must be taken before Unit changes, as Width and Height are still in the old unit.
    const FIGURESIZE s = FigureSizeOf(f);
    f.Unit = unit;
    f.Width = FigureFromMm(s.widthMm, unit, f.Dpi);
    f.Height = FigureFromMm(s.heightMm, unit, f.Dpi);
}

void ChangeFigureDpi(FIGUREEXPORT& f, double dpi) {
    // Taken at the old resolution: 600 pixels at 300 dpi are 50.8 mm, which become 300 pixels at
    // 150 dpi.
    const FIGURESIZE s = FigureSizeOf(f);
    f.Dpi = dpi;
    f.Width = FigureFromMm(s.widthMm, f.Unit, dpi);
    f.Height = FigureFromMm(s.heightMm, f.Unit, dpi);
}

std::string CheckFigure(const FIGUREEXPORT& f) {
    // Written as a negated range so that NaN, which fails every comparison, is refused as well. It
    // comes first because sizes in pixels depend on the resolution.
    if (!(f.Dpi >= kFigureMinDpi && f.Dpi <= kFigureMaxDpi)) {
        return "The resolution must lie between 30 and 2400 dpi.";
    }
    const FIGURESIZE s = FigureSizeOf(f);
    for (const double mm : {s.widthMm, s.heightMm}) {
        // The margin of 1e-9 accepts a size at the limit that conversion between units has moved
        // by a rounding error.
        if (!(mm >= kFigureMinMm - 1e-9 && mm <= kFigureMaxMm + 1e-9)) {
            return "Width and height must lie between 10 and 1000 mm.";
        }
    }
    if (!(f.FontPt >= kFigureMinPt && f.FontPt <= kFigureMaxPt)) {
        return "The text size must lie between 3 and 72 points.";
    }
    if (f.FileName.empty()) {
        return "Please name the file.";
    }
    return {};
}

const char* FigureSuffix(FigureFormat format) {
    switch (format) {
        case FigureFormat::Svg:
            return ".svg";
        case FigureFormat::Png:
            return ".png";
        case FigureFormat::Pdf:
            break;
    }
    return ".pdf";
}

// The comparison ignores case, so "Plot.PNG" gives Png. A name without a suffix yields an empty
// string, which matches no format, and current is kept.
FigureFormat FigureFormatOf(const std::string& fileName, FigureFormat current) {
    const std::string suffix = lower(fileName.substr(suffixStart(fileName)));
    for (const FigureFormat format : {FigureFormat::Pdf, FigureFormat::Svg, FigureFormat::Png}) {
        if (suffix == FigureSuffix(format)) {
            return format;
        }
    }
    return current;
}

// Both "fig.svg" and "fig" become "fig.pdf" for Pdf, since a name without a suffix is kept whole.
std::string WithFigureSuffix(const std::string& fileName, FigureFormat format) {
    return fileName.substr(0, suffixStart(fileName)) + FigureSuffix(format);
}

}  // namespace kov
