#include "PlotFrame.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>

namespace kov {

QRectF DrawingArea(const PLOTDATA& pd) {
    return QRectF(pd.Pagexoffset, pd.Pageyoffset - kStatusStrip, pd.cxClient,
                  std::max(0, pd.cyClient - kStatusStrip));
}

double DeviceY(const PLOTDATA& pd, double yUp) {
    return pd.cyClient - yUp - (pd.Pageyoffset - kStatusStrip);
}

double PixelsPerUnit(const QPainter& p) {
    // The device transform already holds the device pixel ratio.
    const QTransform t = p.deviceTransform();
    const double scale = std::hypot(t.m11(), t.m12());
    return std::max(1e-3, scale > 0 ? scale : 1.0);
}

double NiceStep(double span, double target) {
    if (!(span > 0) || !std::isfinite(span)) {
        return 1.0;
    }
    const double raw = span / std::max(1.0, target);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    const double nice = f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10;
    return nice * power;
}

std::vector<double> TickValues(double lo, double hi, double step) {
    std::vector<double> ticks;
    const double eps = step * 1e-6;
    for (double k = std::ceil((lo - eps) / step); k * step <= hi + eps && ticks.size() < 200; ++k) {
        const double v = k * step;
        ticks.push_back(std::fabs(v) < eps ? 0.0 : v);
    }
    return ticks;
}

QString TickLabel(double value, double step) {
    const double magnitude = std::max(std::fabs(value), step);
    if (magnitude >= 1e6 || step < 1e-4) {
        return QString::number(value, 'g', 4);
    }
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    return QString::number(value, 'f', decimals);
}

PlotFrame::PlotFrame(QPainter& p, const PLOTDATA& pd, bool withTitle)
    : m_p(p), m_pd(pd), m_area(DrawingArea(pd)), m_withTitle(withTitle) {
    const double side = std::min(m_area.width(), m_area.height());
    const double size = std::clamp(side * 0.03, 7.0, 15.0);
    m_font = QFont("Liberation Sans");
    m_font.setPixelSize(1);
    m_font.setPixelSize(static_cast<int>(std::lround(size)));
    m_titleFont = m_font;
    m_titleFont.setPixelSize(static_cast<int>(std::lround(size * 1.2)));
    m_titleFont.setBold(true);
    m_unit = std::max(0.5, size / 12.0);
}

void PlotFrame::setRanges(double xlo, double xhi, double ylo, double yhi, bool pad) {
    if (PlotViewApplies(m_pd)) {
        // A zoomed or panned plot shows those ranges exactly, on screen and in its copies.
        xlo = m_pd.View.xlo;
        xhi = m_pd.View.xhi;
        ylo = m_pd.View.ylo;
        yhi = m_pd.View.yhi;
        pad = false;
    }
    auto widen = [](double& lo, double& hi) {
        if (!std::isfinite(lo) || !std::isfinite(hi)) {
            lo = 0;
            hi = 1;
        }
        if (hi - lo <= std::max(std::fabs(hi), std::fabs(lo)) * 1e-12) {
            lo -= 0.5;
            hi += 0.5;
        }
    };
    widen(xlo, xhi);
    widen(ylo, yhi);
    const double margin = pad ? (yhi - ylo) * 0.04 : 0.0;
    m_xlo = xlo;
    m_xhi = xhi;
    m_ylo = ylo - margin;
    m_yhi = yhi + margin;
    layout();
}

void PlotFrame::layout() {
    const QFontMetricsF fm(m_font);
    const QFontMetricsF tm(m_titleFont);
    const double gap = fm.height() * 0.4;
    const double tick = fm.height() * 0.35;
    m_ystep = NiceStep(m_yhi - m_ylo, std::clamp(m_area.height() / (fm.height() * 3.2), 2.0, 10.0));
    double labelWidth = 0;
    for (double v : TickValues(m_ylo, m_yhi, m_ystep)) {
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(TickLabel(v, m_ystep)));
    }
    const double left = gap + fm.height() + gap + labelWidth + tick + gap * 0.5;
    const double bottom = tick + gap * 0.5 + fm.height() + gap + fm.height() + gap;
    const double top = m_withTitle ? tm.height() + 2 * gap : 2 * gap;
    const double right = std::max(3 * gap, fm.horizontalAdvance("00000") * 0.6);
    m_plot = QRectF(m_area.left() + left, m_area.top() + top, m_area.width() - left - right,
                    m_area.height() - top - bottom);
    m_usable = m_plot.width() >= 20 && m_plot.height() >= 20;
    const double sampleWidth = fm.horizontalAdvance(TickLabel(m_xhi, 1.0)) * 2.2 + gap;
    m_xstep =
        NiceStep(m_xhi - m_xlo, std::clamp(m_plot.width() / std::max(sampleWidth, 1.0), 2.0, 10.0));
    if (m_integerX) {
        m_xstep = std::max(1.0, m_xstep);
    }
    m_sx = m_plot.width() / (m_xhi - m_xlo);
    m_sy = m_plot.height() / (m_yhi - m_ylo);
}

void PlotFrame::drawDecoration() {
    if (!m_usable) {
        return;
    }
    QPainter& p = m_p;
    p.save();
    const QFontMetricsF fm(m_font);
    const double gap = fm.height() * 0.4;
    const double tick = fm.height() * 0.35;
    const int gridLines = std::clamp(m_pd.grid - 1020, 0, 10);
    if (gridLines > 0) {
        QPen gridPen(QColor(150, 150, 150), m_unit * 0.6, Qt::DotLine);
        p.setPen(gridPen);
        for (int i = 1; i <= gridLines; ++i) {
            const double fx = m_plot.left() + m_plot.width() * i / (gridLines + 1);
            const double fy = m_plot.top() + m_plot.height() * i / (gridLines + 1);
            p.drawLine(QPointF(fx, m_plot.top()), QPointF(fx, m_plot.bottom()));
            p.drawLine(QPointF(m_plot.left(), fy), QPointF(m_plot.right(), fy));
        }
    }
    QPen axisPen(Qt::black, m_unit);
    axisPen.setCapStyle(Qt::SquareCap);
    axisPen.setJoinStyle(Qt::MiterJoin);
    p.setPen(axisPen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(m_plot);
    p.setFont(m_font);
    for (double v : TickValues(m_xlo, m_xhi, m_xstep)) {
        const double x = X(v);
        p.drawLine(QPointF(x, m_plot.bottom()), QPointF(x, m_plot.bottom() + tick));
        const QString s = TickLabel(v, m_xstep);
        const double w = fm.horizontalAdvance(s);
        p.drawText(QPointF(x - w / 2, m_plot.bottom() + tick + gap * 0.5 + fm.ascent()), s);
    }
    for (double v : TickValues(m_ylo, m_yhi, m_ystep)) {
        const double y = Y(v);
        p.drawLine(QPointF(m_plot.left() - tick, y), QPointF(m_plot.left(), y));
        const QString s = TickLabel(v, m_ystep);
        const double w = fm.horizontalAdvance(s);
        p.drawText(QPointF(m_plot.left() - tick - gap * 0.5 - w,
                           y + fm.ascent() * 0.5 - fm.descent() * 0.3),
                   s);
    }
    const QString xLabel = QString::fromStdString(m_pd.PlotxLabel);
    const QString yLabel = QString::fromStdString(m_pd.PlotyLabel);
    if (!xLabel.isEmpty()) {
        const double w = fm.horizontalAdvance(xLabel);
        p.drawText(QPointF(m_plot.center().x() - w / 2, m_area.bottom() - gap - fm.descent()),
                   xLabel);
    }
    if (!yLabel.isEmpty()) {
        p.save();
        const double w = fm.horizontalAdvance(yLabel);
        p.translate(m_area.left() + gap + fm.ascent(), m_plot.center().y() + w / 2);
        p.rotate(-90);
        p.drawText(QPointF(0, 0), yLabel);
        p.restore();
    }
    const QString title = QString::fromStdString(m_pd.PlotTitle);
    if (m_withTitle && !title.isEmpty()) {
        const QFontMetricsF tm(m_titleFont);
        p.setFont(m_titleFont);
        const double w = tm.horizontalAdvance(title);
        p.drawText(QPointF(m_plot.center().x() - w / 2, m_area.top() + gap + tm.ascent()), title);
    }
    p.restore();
}

QRectF PlotFrame::legendRect(const std::vector<LegendEntry>& entries, int corner) const {
    const QFontMetricsF fm(m_font);
    const double gap = fm.height() * 0.4;
    const double sample = fm.height() * 1.8;
    double textWidth = 0;
    for (const LegendEntry& e : entries) {
        textWidth = std::max(textWidth, fm.horizontalAdvance(e.text));
    }
    const double w = 3 * gap + sample + textWidth;
    const double h = fm.height() * 1.05 * entries.size() + gap;
    const double x = (corner % 2 == 0) ? m_plot.right() - gap - w : m_plot.left() + gap;
    const double y = corner < 2 ? m_plot.top() + gap : m_plot.bottom() - gap - h;
    return QRectF(x, y, w, h);
}

void PlotFrame::drawLegend(const std::vector<LegendEntry>& entries, int corner) {
    if (!m_usable || entries.empty()) {
        return;
    }
    QPainter& p = m_p;
    const QFontMetricsF fm(m_font);
    const double gap = fm.height() * 0.4;
    const double sample = fm.height() * 1.8;
    const double rowHeight = fm.height() * 1.05;
    const QRectF box = legendRect(entries, corner);
    p.save();
    p.setPen(QPen(QColor(120, 120, 120), m_unit * 0.6));
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRect(box);
    p.setFont(m_font);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const LegendEntry& e = entries[i];
        const double y = box.top() + gap * 0.5 + rowHeight * (i + 0.5);
        const QPointF a(box.left() + gap, y);
        const QPointF b(box.left() + gap + sample, y);
        if (e.band) {
            p.setPen(Qt::NoPen);
            QColor fill = e.pen.color();
            fill.setAlpha(60);
            p.setBrush(fill);
            p.drawRect(QRectF(a.x(), y - fm.height() * 0.3, sample, fm.height() * 0.6));
        }
        p.setPen(e.pen);
        p.drawLine(a, b);
        p.setPen(Qt::black);
        p.drawText(QPointF(b.x() + gap, y + fm.ascent() * 0.5 - fm.descent() * 0.3), e.text);
    }
    p.restore();
}

void PlotFrame::drawNote(double x, double y, const QString& text, const QColor& colour) {
    const QFontMetricsF fm(m_font);
    m_p.save();
    m_p.setFont(m_font);
    m_p.setPen(colour);
    const double w = fm.horizontalAdvance(text);
    const double px = std::clamp(X(x) - w / 2, m_plot.left() + 2, m_plot.right() - w - 2);
    const double py = std::clamp(Y(y) - fm.descent() - fm.height() * 0.9,
                                 m_plot.top() + fm.ascent(), m_plot.bottom() - 2);
    m_p.drawText(QPointF(px, py), text);
    m_p.restore();
}

void PlotFrame::fillMouse(PLOTDATA& pd) const {
    if (pd.Output != 0 || !pd.pKovMouse || !m_usable) {
        return;
    }
    KOVMOUSE& m = *pd.pKovMouse;
    m.x_offset = static_cast<int>(std::lround(m_plot.left()));
    m.y_offset = static_cast<int>(
        std::lround(pd.cyClient - m_plot.bottom() - (pd.Pageyoffset - kStatusStrip)));
    m.xScale = static_cast<float>(m_sx);
    m.yScale = static_cast<float>(m_sy);
    m.xPixelStep = static_cast<float>(1.0 / m_sx);
    m.yPixelStep = static_cast<float>(1.0 / m_sy);
    m.Min_x = static_cast<float>(m_xlo);
    m.Max_x = static_cast<float>(m_xhi);
    m.Min_y = static_cast<float>(m_ylo);
    m.Max_y = static_cast<float>(m_yhi);
}

void PlotFrame::clipToPlot() const {
    m_p.save();
    m_p.setClipRect(m_plot, Qt::IntersectClip);
}

}  // namespace kov
