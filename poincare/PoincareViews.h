#pragma once

// The four views of the Poincare map, drawn on a QPainter into a rectangle of the painter:
// "3D View" (trajectory, section plane, box while ShowBox), "xz View" and "yz View" (the
// trajectory projected, the plane as a line) and "Poincare Map" (the crossings with axes, motion
// arrows while ShowDirection). The data is the series (mode 12) or the embedded series (17),
// shaped by pPlotData->Header.

#include <QRectF>
#include <cstdint>
#include <span>
#include <vector>

#include "PoincareSection.h"
#include "kov.h"

class QPainter;

namespace kov {

enum class PoincareView { View3D, XZ, YZ, Map };

// The class name and frame title of a view: "PM_3D" / "3D View", "PM_XZ" / "xz View",
// "PM_YZ" / "yz View", "PM_VIEW" / "Poincare Map".
const char* PoincareClass(PoincareView v);
const char* PoincareTitle(PoincareView v);

struct PoincareData {
    std::span<const double> m;
    int rows = 0;
    int cols = 0;
};

// The matrix the record maps (TSMatrix for 12, RECMatrix for 17) with the header's shape.
PoincareData PoincareDataOf(const POINCARE& pc);
// Sets the level to the mean of z unless it was set since the last initialisation.
void PoincareStartLevel(POINCARE& pc, const PoincareData& d);
// The crossings of the record's plane.
std::vector<PoincareCrossing> PoincareCrossings(const POINCARE& pc, const PoincareData& d);

// Draws one view into `rect`.
void DrawPoincareView(QPainter& p, const QRectF& rect, POINCARE& pc, PoincareView view);
// The z value of a click at painter y in the xz or yz view drawn into `rect`.
double PoincareLevelAt(const QRectF& rect, const POINCARE& pc, double y);
// The four views tiled 2 x 2 in `area` (3D and map on top, xz and yz below).
void DrawPoincareViews(QPainter& p, const QRectF& area, POINCARE& pc);
// The crossings in 16-bit window coordinates of a map view of w x h units (x, y pairs, y up),
// as PMMatrix holds them.
std::vector<std::int16_t> PoincareWindowPoints(const std::vector<PoincareCrossing>& c,
                                               const PoincareData& d, int w, int h);

}  // namespace kov
