/*
 * Paints one monitor panel in the form its kind selects: the signal, the statistic with a cursor,
 * the delay plot, or nothing. Each paint asks the monitor for its present state and has the
 * drawing functions turn it into points for the panel's current size. Those points are then
 * flipped to the widget's direction of y just before they are drawn.
 */
#include "MonitorPanel.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "Drawing.h"
#include "Monitor.h"

namespace vtx {

namespace {

// The drawings count y upward from the bottom edge; the widget counts downward.
QPointF Flipped(const PointF& p, double height) { return {p.x, height - p.y}; }

// The height must be the one the points were computed for: at 100, a point with y = 30 lands at
// 70.
QPolygonF FlippedPolygon(const std::vector<PointF>& points, double height) {
    QPolygonF polygon;
    polygon.reserve(static_cast<int>(points.size()));
    for (const PointF& p : points) {
        polygon.append(Flipped(p, height));
    }
    return polygon;
}

// All points of one colour in one call.
void DrawDots(QPainter& painter, const std::vector<PointF>& points, double height,
              const QColor& color) {
    if (points.empty()) {
        return;
    }
    QPen pen(color, 2.0);
    // With square caps each point becomes a small square as wide as the pen.
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.drawPoints(FlippedPolygon(points, height));
}

// Solid diamonds of half-diagonal r, filled in one call.
void DrawDiamonds(QPainter& painter, const std::vector<PointF>& points, double height,
                  const QColor& color) {
    constexpr double r = 4.0;
    QPainterPath path;
    for (const PointF& point : points) {
        const QPointF p = Flipped(point, height);
        // The first corner is repeated at the end to close the outline.
        path.addPolygon(QPolygonF({p + QPointF(0, -r), p + QPointF(r, 0), p + QPointF(0, r),
                                   p + QPointF(-r, 0), p + QPointF(0, -r)}));
    }
    painter.fillPath(path, color);
}

}  // namespace

MonitorPanel::MonitorPanel(Kind kind, const Monitor& monitor, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_monitor(monitor) {
    // Qt fills the background before each paint event, so the paint methods need not erase, and a
    // blank panel shows the plain base colour.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setMinimumSize(40, 30);
}

void MonitorPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    switch (m_kind) {
        case Kind::Signal:
            paintSignal(painter);
            break;
        case Kind::Stat:
            paintStat(painter);
            break;
        case Kind::View:
            paintView(painter);
            break;
        case Kind::Blank:
            break;
    }
}

void MonitorPanel::paintSignal(QPainter& painter) const {
    if (!m_monitor.hasBlock()) {
        return;
    }
    const double h = height();
    painter.setPen(QPen(Qt::black, 1.0));
    painter.drawPolyline(FlippedPolygon(SignalPolyline(m_monitor.samples(), width(), h), h));
    if (m_monitor.markOn()) {
        // Switched on only after the signal line, which is therefore drawn without smoothing.
        painter.setRenderHint(QPainter::Antialiasing);
        DrawDiamonds(painter, MarkPoints(m_monitor.samples(), m_monitor.marks(), width(), h), h,
                     Qt::green);
    }
}

void MonitorPanel::paintStat(QPainter& painter) const {
    const STATPLOT plot = StatPlot(m_monitor.history(), m_monitor.stats(), width(), height());
    if (!plot.drawn) {
        return;
    }
    const double h = height();
    painter.setPen(QPen(Qt::red, 1.0));
    painter.drawPolyline(FlippedPolygon(plot.line, h));
    painter.setPen(QPen(Qt::black, 1.0));
    // The cursor spans the full height, so it needs no flipping.
    painter.drawLine(QPointF(plot.cursorX, 0.0), QPointF(plot.cursorX, h));
}

void MonitorPanel::paintView(QPainter& painter) const {
    const DELAYPLOT plot = DelayPlot(m_monitor.history(), m_monitor.stats(), m_monitor.delay(),
                                     m_monitor.poincareOn(), width(), height());
    const double h = height();
    painter.setPen(QPen(Qt::black, 1.0));
    for (const auto& [from, to] : plot.cube) {
        painter.drawLine(Flipped(from, h), Flipped(to, h));
    }
    // Later colours cover earlier ones where dots coincide, so pink ends up on top. Empty lists
    // draw nothing.
    DrawDots(painter, plot.blue, h, Qt::blue);
    DrawDots(painter, plot.green, h, Qt::green);
    DrawDots(painter, plot.pink, h, QColor(255, 0, 255));
}

}  // namespace vtx
