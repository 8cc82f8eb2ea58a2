/*
 * Turns the numeric presentation codes of a PLOTDATA into Qt colours, pens, dash patterns and
 * marker outlines. Each code is a fixed base plus a small index, so the functions subtract the
 * base and fall back to a plain default for indexes they do not know. CurvePen joins width and
 * dashes into one pen. DrawMarkers takes its shape from MarkerPath and stamps it at each point.
 * The functions keep no state between calls.
 */
#include "PlotStyle.h"

#include <QPainter>
#include <array>
#include <cmath>

#include "FigureRules.h"

namespace kov {

QColor ClassicColour(int index) {
    // Entries are 0xRRGGBB without an alpha byte; QColor::fromRgb ignores alpha, so the colours
    // come out opaque.
    static constexpr std::array<QRgb, 15> kTable = {
        0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x000000,
        0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000};
    if (index < 1 || index > 14) {
        return Qt::black;
    }
    return QColor::fromRgb(kTable[static_cast<std::size_t>(index)]);
}

QColor CurveColour(const PLOTDATA& pd, int n) { return CycleColour(pd.color - 1010, n); }

int LineWidthUnits(const PLOTDATA& pd) { return pd.LineWidth == 1193 ? 2 : 1; }

int MarkerCode(const PLOTDATA& pd) {
    // 1041 gives marker 1 and 1050 gives marker 10; a code outside that span becomes kBlankMarker.
    const int code = pd.markerstyle - 1040;
    return code >= 1 && code <= 10 ? code : kBlankMarker;
}

QList<qreal> DashPattern(int lineTypeCode) {
    // The lists alternate dash and gap lengths, so their count must stay even. Code 1185, for
    // instance, gives index 3, the dash dot.
    switch (lineTypeCode - 1182) {
        case 1:
            return {1, 2};  // dot
        case 2:
            return {3, 2};  // short dash
        case 3:
            return {6, 2, 1, 2};  // dash dot
        case 4:
            return {1, 1.5, 1, 4};  // double dot
        case 5:
            return {9, 3};  // long dash
        case 6:
            return {6, 2, 1, 2, 1, 2};  // dash double dot
        case 9:
            return {1, 1};  // alternate
        default:
            return {};  // solid
    }
}

double CurveWidth(const PLOTDATA& pd, double unit) {
    // A finite positive point width wins over the width code. Without a usable UnitsPerPt, 96
    // units per 72 points apply: 1.5 pt becomes 2 units.
    if (pd.LineWidthPt > 0 && std::isfinite(pd.LineWidthPt)) {
        return pd.LineWidthPt * (pd.UnitsPerPt > 0 ? pd.UnitsPerPt : 96.0 / 72.0);
    }
    return unit * LineWidthUnits(pd);
}

QPen CurvePen(const PLOTDATA& pd, const QColor& colour, double unit, bool dashed) {
    QPen pen(colour, CurveWidth(pd, unit));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    const QList<qreal> dashes = dashed ? DashPattern(pd.LineType) : QList<qreal>{};
    if (!dashes.isEmpty()) {
        // Round caps would lengthen each dash by half a pen width at both ends and close gaps that
        // are one pen width long.
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern(dashes);
    }
    return pen;
}

namespace {

void star(QPainterPath& path, int arms, double s) {
    for (int i = 0; i < arms; ++i) {
        // The arms are full strokes through the centre, spread over half a turn: two give a plus,
        // four add the diagonals. Three are turned by 90 degrees so that one stands upright.
        const double a = M_PI * i / arms + (arms == 3 ? M_PI / 2 : 0.0);
        path.moveTo(-s * std::cos(a), -s * std::sin(a));
        path.lineTo(s * std::cos(a), s * std::sin(a));
    }
}

// The first corner is repeated because addPolygon leaves the outline open.
QPolygonF diamond(double s) { return QPolygonF({{0, -s}, {s, 0}, {0, s}, {-s, 0}, {0, -s}}); }

}  // namespace

QPainterPath MarkerPath(int code, double s, bool* filled) {
    QPainterPath path;
    *filled = false;
    switch (code) {
        case 1:
            path.moveTo(-s, -s);
            path.lineTo(s, s);
            path.moveTo(-s, s);
            path.lineTo(s, -s);
            break;
        case 2:
            star(path, 2, s);
            break;
        case 3:
            path.addPolygon(diamond(s));
            break;
        case 4:
            path.addRect(-s * 0.8, -s * 0.8, 1.6 * s, 1.6 * s);
            break;
        case 5:
            star(path, 3, s);
            break;
        case 6:
            star(path, 4, s);
            break;
        case 7:
            path.addPolygon(diamond(s));
            *filled = true;
            break;
        case 8:
            path.addRect(-s * 0.75, -s * 0.75, 1.5 * s, 1.5 * s);
            *filled = true;
            break;
        case 9:
            path.addEllipse(QPointF(0, 0), s * 0.4, s * 0.4);
            *filled = true;
            break;
        case 10:
            path.addEllipse(QPointF(0, 0), s * 0.7, s * 0.7);
            break;
        default:
            break;
    }
    return path;
}

void DrawMarkers(QPainter& p, const std::vector<QPointF>& points, int code, double size,
                 const QColor& colour, double penWidth) {
    bool filled = false;
    const QPainterPath shape = MarkerPath(code, size, &filled);
    if (shape.isEmpty() || points.empty()) {
        return;
    }
    QPainterPath all;
    for (const QPointF& pt : points) {
        all.addPath(shape.translated(pt));
    }
    p.save();
    // Solid shapes get no outline, which would make them larger than `size`.
    p.setPen(filled ? Qt::NoPen : QPen(colour, penWidth));
    p.setBrush(filled ? QBrush(colour) : Qt::NoBrush);
    p.drawPath(all);
    p.restore();
}

}  // namespace kov
