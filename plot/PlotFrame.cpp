/*
 * Lays out one figure on a painter and draws everything around its data: grid, box, ticks, labels,
 * title and legend. The constructor fixes the text size, from which the margins, ticks and line
 * widths follow. The switches such as a square plot or a logarithmic y axis act in setRanges, so
 * they must be set before it; setRanges settles the data ranges and has layout() derive margins,
 * tick steps and scales. Drawing, legend placement and the pointer record then read that shared
 * result, so they come after setRanges. The free functions above the class hold the tick
 * arithmetic and the conversions between client, painter and output pixels.
 */
#include "PlotFrame.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>

#include "FigureRules.h"

namespace kov {

// The height stops at zero for a client shorter than the strip; the frame then finds no room for a
// plot and reports itself unusable.
QRectF DrawingArea(const PLOTDATA& pd) {
    return QRectF(pd.Pagexoffset, pd.Pageyoffset - kStatusStrip, pd.cxClient,
                  std::max(0, pd.cyClient - kStatusStrip));
}

// With the strip at 25, cyClient 625 and Pageyoffset 25, a height of 100 above the client's bottom
// lands at 625 - 100 + 0 = 525.
double DeviceY(const PLOTDATA& pd, double yUp) {
    return pd.cyClient - yUp + (pd.Pageyoffset - kStatusStrip);
}

double PixelsPerUnit(const QPainter& p) {
    // The device transform already holds the device pixel ratio.
    const QTransform t = p.deviceTransform();
    // The length of the transformed x unit vector, so a rotated painter gives its true scale too:
    // after a quarter turn m11 is 0 and m12 carries it. A vanished scale counts as 1.
    const double scale = std::hypot(t.m11(), t.m12());
    return std::max(1e-3, scale > 0 ? scale : 1.0);
}

// The raw step span / target is split into a power of ten and a factor from 1 to 10, and the
// factor is rounded to 1, 2, 5 or 10. Span 100 with target 6 gives 16.7, factor 1.67, hence step
// 20 and six ticks from 0 to 100. An empty, negative or non-finite span gives 1, so callers can
// divide by the result.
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
    // Counting in multiples k rather than adding step keeps rounding errors from piling up. The
    // tolerance of a millionth of a step keeps a tick that rounding puts just outside an end, and
    // the cap of 200 bounds the list when step is tiny against the range.
    for (double k = std::ceil((lo - eps) / step); k * step <= hi + eps && ticks.size() < 200; ++k) {
        const double v = k * step;
        // A value that is zero but for rounding becomes exactly 0, so its label shows no stray
        // tiny number or minus sign.
        ticks.push_back(std::fabs(v) < eps ? 0.0 : v);
    }
    return ticks;
}

QStringList AxisTickLabels(const std::vector<double>& values, double step, bool log) {
    if (!log) {
        return TickLabels(values, step);
    }
    QStringList out;
    // Here step counts decades. At one decade or more the ticks are whole exponents and get decade
    // labels; below that a tick at 0.5 is labelled with its value, 3.16.
    if (step >= 1.0 - 1e-9) {
        for (double v : values) {
            out << DecadeLabel(static_cast<int>(std::lround(v)));
        }
        return out;
    }
    for (double v : values) {
        out << QString::number(std::pow(10.0, v), 'g', 3);
    }
    return out;
}

// With step 0.2 the range 0.13 ... 0.92 becomes 0 ... 1. An unusable step or end leaves the range
// untouched.
void ExpandToTicks(double& lo, double& hi, double step) {
    if (!(step > 0) || !std::isfinite(lo) || !std::isfinite(hi)) {
        return;
    }
    // The tolerance works inwards here: an end that already lies on a tick, give or take rounding,
    // stays there instead of moving out by a whole step.
    const double eps = step * 1e-6;
    lo = std::floor((lo + eps) / step) * step;
    hi = std::ceil((hi - eps) / step) * step;
}

// The frame keeps references to the painter and to pd, whose labels, grid and view it reads later,
// so both must outlive it.
PlotFrame::PlotFrame(QPainter& p, const PLOTDATA& pd, bool withTitle)
    : m_p(p), m_pd(pd), m_area(DrawingArea(pd)), m_withTitle(withTitle) {
    const double side = std::min(m_area.width(), m_area.height());
    const double unitsPerPt = pd.UnitsPerPt > 0 ? pd.UnitsPerPt : 96.0 / 72.0;
    // A text size given in points wins; otherwise the text takes 3 % of the shorter side, held
    // between 7 and 15 units. At the default 96 / 72 units per point, 9 pt gives 12 units and so a
    // line unit of 1.
    const double size = pd.TextPt > 0 ? pd.TextPt * unitsPerPt : std::clamp(side * 0.03, 7.0, 15.0);
    m_font = QFont("Liberation Sans");
    m_font.setPixelSize(1);
    m_font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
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
    // The scales divide by the width of the range, so it must not be zero. The test is relative to
    // the size of the values: 5 ... 5 becomes 4.5 ... 5.5, and a range with a non-finite end
    // becomes 0 ... 1.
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
    // The first layout() was needed to learn the steps. For y from 0 to 10 the margin gives -0.4
    // ... 10.4, and a step of 2 then widens it to -2 ... 12.
    if (pad) {
        // The y range of curves ends on ticks; x keeps the data's ends unless a tick is
        // within 2 % of them.
        ExpandToTicks(m_ylo, m_yhi, m_ystep);
        double x0 = m_xlo, x1 = m_xhi;
        ExpandToTicks(x0, x1, m_xstep);
        // For x from 0 to 990 with step 200 the next tick, 1000, is 10 away, within the 19.8
        // allowed, so the axis grows to it. An end at 900 would stay. Without snapping the
        // allowance is zero.
        const double near = m_snapX ? (m_xhi - m_xlo) * 0.02 : 0.0;
        if (m_xlo - x0 <= near) {
            m_xlo = x0;
        }
        if (x1 - m_xhi <= near) {
            m_xhi = x1;
        }
        // The ranges have changed, so label widths, margins and scales are computed again, but
        // with the steps held: a newly chosen step might no longer meet the ends just placed on
        // ticks. The flag is cleared so that a later setRanges chooses afresh.
        m_fixedSteps = true;
        layout();
        m_fixedSteps = false;
    }
}

// The order matters: the y step comes from the height of the whole area, its labels set the left
// margin, that gives the plot's width, and only then can the x step be chosen.
void PlotFrame::layout() {
    const QFontMetricsF fm(m_font);
    const QFontMetricsF tm(m_titleFont);
    const double gap = fm.height() * 0.4;
    const double tick = fm.height() * 0.35;
    if (!m_fixedSteps) {
        m_ystep =
            NiceStep(m_yhi - m_ylo, std::clamp(m_area.height() / (fm.height() * 3.2), 2.0, 10.0));
        // From two decades up the step is made whole, so that ticks fall on powers of ten: 0.5
        // becomes 1, while 2 and 5 stay.
        if (m_logY && m_yhi - m_ylo >= 2.0) {
            m_ystep = std::max(1.0, std::round(m_ystep));
        }
    }
    double labelWidth = 0;
    for (const QString& s : AxisTickLabels(TickValues(m_ylo, m_yhi, m_ystep), m_ystep, m_logY)) {
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(s));
    }
    // From the left edge inwards: gap, rotated axis label, gap, tick labels, half a gap, tick.
    // drawDecoration places its texts by the same sums, so change both together.
    const double left = gap + fm.height() + gap + labelWidth + tick + gap * 0.5;
    const double bottom = tick + gap * 0.5 + fm.height() + gap + fm.height() + gap;
    const double top = m_withTitle ? tm.height() + 2 * gap : 2 * gap;
    // Leaves room for the last x label, which is centred on its tick and may reach past the plot's
    // right edge.
    double right = std::max(3 * gap, fm.horizontalAdvance("00000") * 0.6);
    if (m_colourBar) {
        // Bar, its ticks and labels, and its rotated title.
        right = 2 * gap + fm.height() + tick + gap * 0.5 + fm.horizontalAdvance("-0.000e-00") +
                gap + fm.height() + gap;
    }
    m_plot = QRectF(m_area.left() + left, m_area.top() + top, m_area.width() - left - right,
                    m_area.height() - top - bottom);
    m_yLabelShift = 0;
    if (m_square && m_plot.width() > 0 && m_plot.height() > 0) {
        // The square sits in the middle; the y label moves along with it.
        const double side = std::min(m_plot.width(), m_plot.height());
        m_yLabelShift = (m_plot.width() - side) / 2;
        m_plot = QRectF(m_plot.left() + m_yLabelShift, m_plot.top(), side, side);
    }
    m_usable = m_plot.width() >= 20 && m_plot.height() >= 20;
    if (!m_fixedSteps) {
        // The widest label of a first guess sets how many labels fit.
        double sampleWidth = 0;
        const double guess = NiceStep(m_xhi - m_xlo, 6.0);
        for (const QString& s : TickLabels(TickValues(m_xlo, m_xhi, guess), guess)) {
            sampleWidth = std::max(sampleWidth, fm.horizontalAdvance(s));
        }
        // Each label is given 1.8 times the widest width plus a gap. Labels 30 wide with a gap of
        // 6 take 60 each, so a plot 600 wide aims at 10 ticks.
        sampleWidth = sampleWidth * 1.8 + gap;
        m_xstep = NiceStep(m_xhi - m_xlo,
                           std::clamp(m_plot.width() / std::max(sampleWidth, 1.0), 2.0, 10.0));
        if (m_integerX) {
            m_xstep = std::max(1.0, m_xstep);
        }
    }
    m_sx = m_plot.width() / (m_xhi - m_xlo);
    m_sy = m_plot.height() / (m_yhi - m_ylo);
}

// Follows the plot rectangle, also when that was made square, and starts two gaps to its right, as
// the right margin in layout() assumes.
QRectF PlotFrame::colourBarRect() const {
    const QFontMetricsF fm(m_font);
    const double gap = fm.height() * 0.4;
    return QRectF(m_plot.right() + 2 * gap, m_plot.top(), fm.height(), m_plot.height());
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
    // The grid value 1020 + n asks for n lines each way, at most 10. 1023 draws three, at the
    // quarters of the plot; they divide the rectangle evenly and need not meet the ticks.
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
    const std::vector<double> xticks = TickValues(m_xlo, m_xhi, m_xstep);
    const QStringList xlabels = TickLabels(xticks, m_xstep);
    for (std::size_t i = 0; i < xticks.size(); ++i) {
        const double x = X(xticks[i]);
        p.drawLine(QPointF(x, m_plot.bottom()), QPointF(x, m_plot.bottom() + tick));
        const QString& s = xlabels[static_cast<qsizetype>(i)];
        const double w = fm.horizontalAdvance(s);
        p.drawText(QPointF(x - w / 2, m_plot.bottom() + tick + gap * 0.5 + fm.ascent()), s);
    }
    const std::vector<double> yticks = TickValues(m_ylo, m_yhi, m_ystep);
    const QStringList ylabels = AxisTickLabels(yticks, m_ystep, m_logY);
    for (std::size_t i = 0; i < yticks.size(); ++i) {
        const double y = Y(yticks[i]);
        p.drawLine(QPointF(m_plot.left() - tick, y), QPointF(m_plot.left(), y));
        const QString& s = ylabels[static_cast<qsizetype>(i)];
        const double w = fm.horizontalAdvance(s);
        // drawText takes the baseline, so the text is lowered by about half its ascent to centre
        // the digits on the tick.
        p.drawText(QPointF(m_plot.left() - tick - gap * 0.5 - w,
                           y + fm.ascent() * 0.5 - fm.descent() * 0.3),
                   s);
    }
    const QString xLabel = m_xText.isEmpty() ? QString::fromStdString(m_pd.PlotxLabel) : m_xText;
    const QString yLabel = m_yText.isEmpty() ? QString::fromStdString(m_pd.PlotyLabel) : m_yText;
    if (!xLabel.isEmpty()) {
        const double w = fm.horizontalAdvance(xLabel);
        p.drawText(QPointF(m_plot.center().x() - w / 2, m_area.bottom() - gap - fm.descent()),
                   xLabel);
    }
    if (!yLabel.isEmpty()) {
        p.save();
        const double w = fm.horizontalAdvance(yLabel);
        // After the turn by -90 degrees the text runs upwards, so it starts half its width below
        // the plot's centre.
        p.translate(m_area.left() + m_yLabelShift + gap + fm.ascent(), m_plot.center().y() + w / 2);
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

// With a plot 400 high and rows of 16, ten rows fit in 40 %, so 23 entries take three columns.
// Beyond four columns the columns grow longer instead.
int PlotFrame::legendColumns(std::size_t entries) const {
    // A legend taller than 40 % of the plot is set in columns.
    const double rowHeight = QFontMetricsF(m_font).height() * 1.05;
    const double room = std::max(rowHeight, m_plot.height() * 0.4);
    const auto perColumn = std::max<std::size_t>(1, static_cast<std::size_t>(room / rowHeight));
    return static_cast<int>(std::clamp<std::size_t>((entries + perColumn - 1) / perColumn, 1, 4));
}

QRectF PlotFrame::legendRect(const std::vector<LegendEntry>& entries, int corner) const {
    const QFontMetricsF fm(m_font);
    const double gap = fm.height() * 0.4;
    const double sample = fm.height() * 1.8;
    double textWidth = 0;
    for (const LegendEntry& e : entries) {
        textWidth = std::max(textWidth, fm.horizontalAdvance(e.text));
    }
    const int columns = legendColumns(entries.size());
    const std::size_t rows = (entries.size() + columns - 1) / columns;
    const double w = (2 * gap + sample + textWidth) * columns + gap;
    const double h = fm.height() * 1.05 * rows + gap;
    // Even corners lie on the right, and corners 0 and 1 at the top.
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
    const int columns = legendColumns(entries.size());
    const std::size_t rows = (entries.size() + columns - 1) / columns;
    // Undoes the width sum of legendRect: the box is its columns plus one gap.
    const double columnWidth = (box.width() - gap) / columns;
    p.save();
    p.setPen(QPen(QColor(120, 120, 120), m_unit * 0.6));
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRect(box);
    p.setFont(m_font);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const LegendEntry& e = entries[i];
        // Entries fill column by column: with five rows, entry 7 sits in the second column, third
        // row.
        const double y = box.top() + gap * 0.5 + rowHeight * (i % rows + 0.5);
        const double left = box.left() + columnWidth * static_cast<double>(i / rows);
        const QPointF a(left + gap, y);
        const QPointF b(left + gap + sample, y);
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
    // A note near the frame's edge is pushed inwards so that its text stays inside the plot.
    const double px = std::clamp(X(x) - w / 2, m_plot.left() + 2, m_plot.right() - w - 2);
    const double py = std::clamp(Y(y) - fm.descent() - fm.height() * 0.9,
                                 m_plot.top() + fm.ascent(), m_plot.bottom() - 2);
    m_p.drawText(QPointF(px, py), text);
    m_p.restore();
}

void PlotFrame::fillMouse(PLOTDATA& pd) const {
    // Only screen output with a pointer record and a usable plot is recorded; otherwise the
    // earlier values stay.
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

// The save() here is left open on purpose of the clip: the caller must call restore() on the
// painter once for each call. Intersecting narrows a clip already set rather than replacing it.
void PlotFrame::clipToPlot() const {
    m_p.save();
    m_p.setClipRect(m_plot, Qt::IntersectClip);
}

}  // namespace kov
