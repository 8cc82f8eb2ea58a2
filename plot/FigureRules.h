#pragma once

// The rules of a figure that do not draw: what the axes of a plot kind mean, the tick labels of
// an axis, the curve colours and dashes, the perceptual colour map, and the size of an exported
// figure.

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

#include "kov.h"

namespace kov {

// The axes of a curve plot: labels (empty keeps PLOTDATA's), x = x0 + dx * row, log y.
struct AxisMeaning {
    QString x;
    QString y;
    double x0 = 0.0;
    double dx = 1.0;
    bool logY = false;
};

// The physical axes of plot kind pd.PlotFkt_ID (PaintFlag 1 curves; `phase` for PaintFlag 2)
// from the series' sampling interval pd.Header->t_sec: time in s, lag in s, frequency in Hz,
// log10 eps. A label the user gave (anything but the generic "Number of Points") is kept.
AxisMeaning CurveAxes(const PLOTDATA& pd, bool phase = false);
// True when pd.LogY asks for a logarithmic y axis on plot kind `fkt` (never for the
// correlation integral and dimension, 13 and 14, drawn over log10 already).
bool LogYFor(const PLOTDATA& pd, int fkt);

// The labels of ticks at multiples of `step`, all with one precision: fixed decimals from the
// step, or one exponent notation for the whole axis when the values are very large or small.
QStringList TickLabels(const std::vector<double>& values, double step);
// The label of decade tick 10^k.
QString DecadeLabel(int k);

// The curve colour cycle: ten colours told apart with the common colour-vision deficiencies and
// on white paper.
const std::vector<QColor>& CurveCycle();
// The colour of curve n: the chosen colour (ClassicColour(pd.color - 1010)) first, then the
// cycle without its nearest entry.
QColor CycleColour(int chosenIndex, int n);
// The dash pattern of curve n once the colours are used up (empty: solid).
QList<qreal> CycleDashes(int n);
// Distance of two colours in CIE L*a*b*.
double ColourDistance(const QColor& a, const QColor& b);
// CIE L* of a colour.
double Lightness(const QColor& c);

// The perceptual colour map at t in [0, 1]: dark blue through green to yellow, lightness rising
// monotonically.
QColor MapColour(double t);

// An exported figure: its size in mm, resolution, text size in points.
struct FigureSize {
    double widthMm = 0;
    double heightMm = 0;
    double dpi = 300;
    double fontPt = 8;
};
// The painter set-up of an export: the client in points (the plot's units), the pixels of a
// bitmap, and the pixels per unit. Sets pd.cxClient/cyClient (with the status strip), the text
// size and the units per point of `pd`.
struct FigureLayout {
    QSizeF units;      // the drawing area in painter units (points)
    QSize pixels;      // bitmap size at the DPI
    double scale = 1;  // pixels per unit
};
FigureLayout ApplyFigureSize(PLOTDATA& pd, const FigureSize& size);

}  // namespace kov
