#pragma once

// The frame of a figure: the drawing area of PLOTDATA, the plot rectangle inside margins sized
// from the texts, 1-2-5 ticks outward on both axes with labels, the title, the axis labels (y
// rotated), the grid of PLOTDATA.grid and a legend. Data coordinates map onto the rectangle.

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

#include "kov.h"

namespace kov {

// The drawing area: cxClient x (cyClient - 25), top left at (Pagexoffset, Pageyoffset - 25).
QRectF DrawingArea(const PLOTDATA& pd);
// Converts a y-up position of the client (0 = bottom of the client, as the pointer and the
// recurrence layout give it) to the painter's y-down units.
double DeviceY(const PLOTDATA& pd, double yUp);
// Output pixels per painter unit of a device (its device pixel ratio times the transform's scale).
double PixelsPerUnit(const QPainter& p);
// The tick step of 1, 2 or 5 times a power of ten giving about `target` ticks over `span`.
double NiceStep(double span, double target);
// Tick values from lo to hi (inclusive, within rounding) at multiples of step.
std::vector<double> TickValues(double lo, double hi, double step);
// The labels of an axis' ticks: one precision for all (see TickLabels), decades 10^k on a
// logarithmic axis of whole-decade steps, else the values 10^v.
QStringList AxisTickLabels(const std::vector<double>& values, double step, bool log);
// Expands [lo, hi] outwards to multiples of step, so the end ticks lie on the ends.
void ExpandToTicks(double& lo, double& hi, double step);

struct LegendEntry {
    QString text;
    QPen pen;
    int marker = 0;     // 0 or a marker code drawn in the middle of the sample line
    bool band = false;  // a filled band sample
};

class PlotFrame {
public:
    PlotFrame(QPainter& p, const PLOTDATA& pd, bool withTitle = true);

    // Data ranges; a range of zero width becomes a unit range about its value.
    // `pad` adds a margin of 4 % above and below the y range (curves); pictures use exact ranges.
    void setRanges(double xlo, double xhi, double ylo, double yhi, bool pad = true);
    // Ticks of the x axis at whole numbers only (an axis of dimensions); before setRanges.
    void setIntegerX(bool integer) { m_integerX = integer; }
    // Whether the x range may grow to a tick within 2 % of its ends (not in a phase plot,
    // whose zoom keeps exact factors); before setRanges.
    void setSnapX(bool snap) { m_snapX = snap; }
    // The y values are log10 of the data: decade ticks; before setRanges.
    void setLogY(bool log) { m_logY = log; }
    // Room right of the plot for a colour bar; a square plot rectangle; before setRanges.
    void setColourBar(bool bar) { m_colourBar = bar; }
    void setSquare(bool square) { m_square = square; }
    // The colour bar's rectangle (right of the plot, its height).
    QRectF colourBarRect() const;
    // Axis texts in place of PLOTDATA's labels (an empty text keeps the label).
    void setAxisTexts(const QString& x, const QString& y) {
        m_xText = x;
        m_yText = y;
    }
    // False when the area is too small for a plot (then only the background is drawn).
    bool usable() const { return m_usable; }
    const QRectF& area() const { return m_area; }
    const QRectF& plotRect() const { return m_plot; }
    double X(double x) const { return m_plot.left() + (x - m_xlo) * m_sx; }
    double Y(double y) const { return m_plot.bottom() - (y - m_ylo) * m_sy; }
    double xlo() const { return m_xlo; }
    double xhi() const { return m_xhi; }
    double ylo() const { return m_ylo; }
    double yhi() const { return m_yhi; }
    // One line unit: thin lines scale with the figure (1 pixel on a screen plot).
    double unit() const { return m_unit; }
    double fontSize() const { return m_font.pixelSize(); }
    const QFont& font() const { return m_font; }

    // Grid, frame, ticks, tick labels, title and axis labels.
    void drawDecoration();
    // The legend box in corner 0 top right, 1 top left, 2 bottom right, 3 bottom left.
    QRectF legendRect(const std::vector<LegendEntry>& entries, int corner) const;
    void drawLegend(const std::vector<LegendEntry>& entries, int corner = 0);
    // The legend's columns for `entries` entries (one while it takes 40 % of the height or less).
    int legendColumns(std::size_t entries) const;
    // Text centred at a data position, above it.
    void drawNote(double x, double y, const QString& text, const QColor& colour);
    // Records the scales in KOVMOUSE (screen output only).
    void fillMouse(PLOTDATA& pd) const;
    // Clips the painter to the plot rectangle until restore().
    void clipToPlot() const;

private:
    void layout();

    QPainter& m_p;
    const PLOTDATA& m_pd;
    QRectF m_area;
    QRectF m_plot;
    QFont m_font;
    QFont m_titleFont;
    bool m_withTitle;
    bool m_usable = false;
    bool m_integerX = false;
    bool m_logY = false;
    bool m_snapX = true;
    bool m_fixedSteps = false;
    bool m_colourBar = false;
    bool m_square = false;
    double m_yLabelShift = 0;
    QString m_xText, m_yText;
    double m_unit = 1.0;
    double m_xlo = 0, m_xhi = 1, m_ylo = 0, m_yhi = 1;
    double m_xstep = 1, m_ystep = 1;
    double m_sx = 1, m_sy = 1;
};

}  // namespace kov
