#pragma once

// The presentation codes of PLOTDATA turned into pens, colours and markers.

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <vector>

#include "kov.h"

namespace kov {

inline constexpr int kBlankMarker = 1104 - 1040;

// Colour index 1 ... 14 of the classic 16-colour table (1 blue ... 14 brown); other indexes
// give black.
QColor ClassicColour(int index);
// The colour of curve `n` of a plot: the chosen colour first, then the colour cycle without
// its nearest entry (CycleColour).
QColor CurveColour(const PLOTDATA& pd, int n);
// Line width multiplier 1 (1192) or 2 (1193).
int LineWidthUnits(const PLOTDATA& pd);
// The curve width: PLOTDATA.LineWidthPt points, or the width code's line units.
double CurveWidth(const PLOTDATA& pd, double unit);
// Marker symbol 1 ... 10, or kBlankMarker.
int MarkerCode(const PLOTDATA& pd);
// Dash pattern of the line type (empty = solid), in multiples of the pen width.
QList<qreal> DashPattern(int lineTypeCode);
// The curve pen: colour, width `unit` x the width code, dash pattern of LineType.
QPen CurvePen(const PLOTDATA& pd, const QColor& colour, double unit, bool dashed = true);
// The outline of marker `code` of half-size `s` about (0, 0); `filled` says whether it is a
// solid shape.
QPainterPath MarkerPath(int code, double s, bool* filled);
// Draws markers at the points (one path, so a vector device gets one element per marker).
void DrawMarkers(class QPainter& p, const std::vector<QPointF>& points, int code, double size,
                 const QColor& colour, double penWidth);

}  // namespace kov
