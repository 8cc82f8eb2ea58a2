#pragma once

// The rules of "Export Figure" (File menu): sizes in mm, inches or pixels at a resolution, the
// limits of size, resolution and text, and the file suffix of each format. The window layer's
// dialog shows FIGUREEXPORT and draws the figure; nothing here needs a window.

#include <string>

#include "kov.h"

namespace kov {

// File > Export Figure...
inline constexpr int kCmdExportFigure = 112;
inline constexpr int DLG_EXPORT_FIGURE = 1810;  // FIGUREEXPORT

// The limits the dialog offers and CheckFigure enforces.
inline constexpr double kFigureMinMm = 10.0;
inline constexpr double kFigureMaxMm = 1000.0;
inline constexpr double kFigureMinDpi = 30.0;
inline constexpr double kFigureMaxDpi = 2400.0;
inline constexpr double kFigureMinPt = 3.0;
inline constexpr double kFigureMaxPt = 72.0;

// A length of `unit` in mm and back (pixels through `dpi`).
double FigureToMm(double value, FigureUnit unit, double dpi);
double FigureFromMm(double mm, FigureUnit unit, double dpi);

// The figure's physical size and its bitmap size at its resolution.
struct FIGURESIZE {
    double widthMm = 0, heightMm = 0;
    int widthPx = 0, heightPx = 0;
};
FIGURESIZE FigureSizeOf(const FIGUREEXPORT& f);

// A new unit for the same physical size; a new resolution keeps the size in mm (a size in
// pixels is recomputed).
void ChangeFigureUnit(FIGUREEXPORT& f, FigureUnit unit);
void ChangeFigureDpi(FIGUREEXPORT& f, double dpi);

// Empty when the settings can be exported, else what is wrong.
std::string CheckFigure(const FIGUREEXPORT& f);

// The suffix of a format (".pdf", ".svg", ".png"); the format a file name's suffix names (the
// current one when it names none); the name with its suffix replaced by the format's.
const char* FigureSuffix(FigureFormat format);
FigureFormat FigureFormatOf(const std::string& fileName, FigureFormat current);
std::string WithFigureSuffix(const std::string& fileName, FigureFormat format);

}  // namespace kov
