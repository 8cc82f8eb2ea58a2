#pragma once

// Multi-curve figures inside a PlotFrame: ranges over all curves, decoration, curves clipped
// to the plot, a legend in the emptiest corner.

#include <QPainter>
#include <QString>
#include <vector>

#include "PlotFrame.h"
#include "Traces.h"

namespace kov {

struct Curve {
    ColumnView view;
    TraceStyle style;
    QString legend;
};

// The legend entries of the curves that have a legend text, in order.
std::vector<LegendEntry> LegendEntries(const std::vector<Curve>& curves);
// The legend corner that covers the fewest data points (sampled), top right on a tie.
int EmptiestCorner(const PlotFrame& f, const std::vector<Curve>& curves,
                   const std::vector<LegendEntry>& entries);
// The curves clipped to the plot, and their legend while `legend` is set.
void DrawCurves(QPainter& p, PlotFrame& f, const std::vector<Curve>& curves, bool legend);
// The finite ranges over all curves; false when there is no finite point.
bool RangeOf(const std::vector<Curve>& curves, double& xlo, double& xhi, double& ylo, double& yhi);
// Draws the figure of `curves` (legend when more than one); false when nothing could be drawn.
bool DrawFigure(QPainter& p, PLOTDATA& pd, PlotFrame& f, const std::vector<Curve>& curves,
                bool legend);

}  // namespace kov
