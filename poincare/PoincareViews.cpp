/*
 * Turns the trajectory matrix behind a POINCARE record into four drawings, and turns a click back
 * into a plane level. Every drawing starts with PoincareDataOf, which picks the matrix and its
 * usable rows, and gets its layout from a private PLOTDATA copy made by subPlot. The level in the
 * record links the views: it is the line in the side views, the plane handed to the 3-D plot and
 * the section behind the map. PoincareLevelAt has to set up its frame as sideView does, or a click
 * would land on another level than the one shown under the pointer.
 */
#include "PoincareViews.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "PlotFrame.h"
#include "PlotStyle.h"
#include "Traces.h"
#include "plot.h"

namespace kov {

namespace {

// A PLOTDATA whose drawing area is `rect` of the painter, with the record's presentation.
PLOTDATA subPlot(const POINCARE& pc, const QRectF& rect, const char* title, const char* xl,
                 const char* yl) {
    // A copy, so the changes below do not reach the record. Pointers are copied as they are, so
    // Header still refers to the record's own header.
    PLOTDATA pd = pc.pPlotData ? *pc.pPlotData : PLOTDATA{};
    pd.Pagexoffset = static_cast<int>(rect.left());
    pd.Pageyoffset = static_cast<int>(rect.top()) + kStatusStrip;
    pd.cxClient = static_cast<short>(rect.width());
    pd.cyClient = static_cast<short>(rect.height() + kStatusStrip);
    pd.PlotTitle = title;
    pd.PlotxLabel = xl;
    pd.PlotyLabel = yl;
    pd.pKovMouse = nullptr;
    pd.pInitStruct = nullptr;
    pd.patl = nullptr;
    pd.zf = 1.1;
    return pd;
}

void range(const PoincareData& d, int col, double& lo, double& hi) {
    lo = std::numeric_limits<double>::infinity();
    // Starts inverted, so the first finite value sets both ends. With no finite value lo stays
    // above hi and the range becomes 0 to 1; a constant column passes with lo equal to hi.
    hi = -lo;
    for (int i = 0; i < d.rows; ++i) {
        const double v = d.m[static_cast<std::size_t>(i) * d.cols + col];
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (!(lo <= hi)) {
        lo = 0;
        hi = 1;
    }
}

// A margin of 2 % either side so the trajectory never touches the frame.
void padded(double& lo, double& hi) {
    // A range of 0 to 10 becomes -0.2 to 10.2, while a range of zero width stays as it is. Callers
    // pad the horizontal axis only.
    const double m = (hi - lo) * 0.02;
    lo -= m;
    hi += m;
}

// `axis` is the matrix column on the horizontal axis, 0 for x or 1 for y; column 2 is always the
// vertical one.
void sideView(QPainter& p, const QRectF& rect, POINCARE& pc, const PoincareData& d, int axis) {
    PLOTDATA pd = subPlot(pc, rect, axis == 0 ? "xz View" : "yz View", axis == 0 ? "x" : "y", "z");
    PlotFrame f(p, pd);
    double xlo, xhi, zlo, zhi;
    range(d, axis, xlo, xhi);
    range(d, 2, zlo, zhi);
    padded(xlo, xhi);
    f.setRanges(xlo, xhi, zlo, zhi);
    if (!f.usable()) {
        return;
    }
    f.drawDecoration();
    std::vector<float> xy(static_cast<std::size_t>(d.rows) * 2);
    for (int i = 0; i < d.rows; ++i) {
        const double* r = d.m.data() + static_cast<std::size_t>(i) * d.cols;
        const bool ok = std::isfinite(r[axis]) && std::isfinite(r[2]);
        // Row i keeps its slots 2i and 2i + 1 even when a value is not finite; the NaN marks it as
        // missing instead of shifting later rows.
        xy[2 * i] = ok ? static_cast<float>(f.X(r[axis])) : std::numeric_limits<float>::quiet_NaN();
        xy[2 * i + 1] = ok ? static_cast<float>(f.Y(r[2])) : 0.0f;
    }
    f.clipToPlot();
    TraceStyle s = CurveStyle(pd, f, 0);
    s.pen.setColor(QColor(90, 90, 90));
    s.pen.setDashPattern(QList<qreal>{});
    s.marker = 0;
    s.lines = true;
    DrawTrace(p, f.plotRect(), xy, s);
    // Drawn after the trajectory so that the plane's line lies on top of it.
    p.setPen(QPen(QColor(200, 30, 30), f.unit() * 1.6));
    p.drawLine(QPointF(f.plotRect().left(), f.Y(pc.Level)),
               QPointF(f.plotRect().right(), f.Y(pc.Level)));
    p.restore();
}

void mapView(QPainter& p, const QRectF& rect, POINCARE& pc, const PoincareData& d) {
    PLOTDATA pd = subPlot(pc, rect, "Poincare Map", "x", "y");
    const std::vector<PoincareCrossing> c = PoincareCrossings(pc, d);
    PlotFrame f(p, pd);
    double xlo, xhi, ylo, yhi;
    // The ranges come from the whole trajectory, not from the crossings, so the axes stay put
    // while the plane is moved.
    range(d, 0, xlo, xhi);
    range(d, 1, ylo, yhi);
    padded(xlo, xhi);
    f.setRanges(xlo, xhi, ylo, yhi);
    if (!f.usable()) {
        return;
    }
    f.drawDecoration();
    f.clipToPlot();
    std::vector<QPointF> at;
    for (const PoincareCrossing& k : c) {
        at.emplace_back(f.X(k.x), f.Y(k.y));
    }
    const QColor colour = CurveColour(pd, 0);
    if (pc.ShowDirection) {
        p.setPen(QPen(QColor(30, 90, 200), f.unit()));
        const double len = f.fontSize() * 1.4;
        for (std::size_t i = 0; i < c.size(); ++i) {
            // Converts the step to pixels, so that the arrow has the slant seen on screen. A step
            // of (1, 1) in ranges of 10 by 5 on a plot of 400 by 200 pixels gives (40, -40); y is
            // negated because painter y grows downwards. The tiny addend avoids a division by zero
            // for a constant column.
            const double vx = c[i].dx * f.plotRect().width() / (xhi - xlo + 1e-300);
            const double vy = -c[i].dy * f.plotRect().height() / (yhi - ylo + 1e-300);
            const double n = std::hypot(vx, vy);
            // Skips steps without motion in the plane, which have no direction, and NaN as well.
            if (!(n > 0)) {
                continue;
            }
            // Unit length makes all arrows equally long: they show the direction, not the speed.
            const QPointF u(vx / n, vy / n);
            const QPointF tip = at[i] + u * len;
            const QPointF side(-u.y(), u.x());
            p.drawLine(at[i], tip);
            // Each stroke of the head runs back 0.35 and sideways 0.2 of the length, so 7 and 4
            // pixels for an arrow of 20.
            p.drawLine(tip, tip - u * len * 0.35 + side * len * 0.2);
            p.drawLine(tip, tip - u * len * 0.35 - side * len * 0.2);
        }
    }
    // Drawn after the arrows so that the dots cover their starting points.
    DrawMarkers(p, at, 9, std::max(2.5, f.fontSize() * 0.3), colour, f.unit());
    p.restore();
}

struct ViewNames {
    const char* className;
    const char* title;
};

// In the order of PoincareView.
constexpr std::array<ViewNames, 4> kViewNames = {{{"PM_3D", "3D View"},
                                                  {"PM_XZ", "xz View"},
                                                  {"PM_YZ", "yz View"},
                                                  {"PM_VIEW", "Poincare Map"}}};

}  // namespace

const char* PoincareClass(PoincareView v) {
    return kViewNames[static_cast<std::size_t>(v)].className;
}

const char* PoincareTitle(PoincareView v) { return kViewNames[static_cast<std::size_t>(v)].title; }

// Returns the default PoincareData when the record lacks a matrix, a header, a third column or
// rows; the drawing code tells this by the row count.
PoincareData PoincareDataOf(const POINCARE& pc) {
    PoincareData d;
    if (!pc.pTs || !pc.pPlotData || !pc.pPlotData->Header) {
        return d;
    }
    const BlockPtr& b = pc.PaintFlag == 17 ? pc.pTs->RECMatrix : pc.pTs->TSMatrix;
    const HEADER& h = *pc.pPlotData->Header;
    if (!b || h.ndim < 3 || h.Size <= 0) {
        return d;
    }
    d.cols = h.ndim;
    // The header may announce more rows than the block holds: with 3 columns, a Size of 1000 and
    // 2999 values, 999 complete rows are used.
    d.rows = std::min<int>(h.Size, static_cast<int>(b->size() / static_cast<std::size_t>(h.ndim)));
    d.m = b->values();
    return d;
}

void PoincareStartLevel(POINCARE& pc, const PoincareData& d) {
    // The mean is taken only while no level is set, so repaints do not move a plane that was
    // placed by a click.
    if (!pc.LevelSet) {
        pc.Level = d.rows > 0 ? ColumnMean(d.m, d.rows, d.cols, 2) : 0.0;
        pc.LevelSet = true;
    }
}

std::vector<PoincareCrossing> PoincareCrossings(const POINCARE& pc, const PoincareData& d) {
    return PoincareSection(d.m, d.rows, d.cols, pc.Level);
}

void DrawPoincareView(QPainter& p, const QRectF& rect, POINCARE& pc, PoincareView view) {
    const PoincareData d = PoincareDataOf(pc);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect, Qt::white);
    // Rows above zero also mean that pPlotData and its header exist, which subPlot alone does not
    // ensure. Without data the view stays white.
    if (d.rows > 0) {
        PoincareStartLevel(pc, d);
        switch (view) {
            case PoincareView::View3D: {
                PLOTDATA pd = subPlot(pc, rect, "3D View", "", "");
                // The 3-D plot gets its own header copy, so writes to it would not reach the
                // record. It has to live until the call returns.
                HEADER h = pc.pPlotData->Header ? *pc.pPlotData->Header : HEADER{};
                pd.Header = &h;
                plotPoincare3D(p, pd, d.m, pc.Level, pc.ShowBox);
                break;
            }
            case PoincareView::XZ:
                sideView(p, rect, pc, d, 0);
                break;
            case PoincareView::YZ:
                sideView(p, rect, pc, d, 1);
                break;
            case PoincareView::Map:
                mapView(p, rect, pc, d);
                break;
        }
    }
    p.restore();
}

double PoincareLevelAt(const QRectF& rect, const POINCARE& pc, double y) {
    const PoincareData d = PoincareDataOf(pc);
    if (d.rows == 0) {
        return pc.Level;
    }
    // PlotFrame needs a painter to work out its layout; nothing from this one-pixel image is
    // shown.
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter p(&probe);
    PLOTDATA pd = subPlot(pc, rect, "xz View", "x", "z");
    PlotFrame f(p, pd);
    double lo, hi, zlo, zhi;
    // The result uses only the vertical scale, so column 0 stands in for either side view.
    range(d, 0, lo, hi);
    range(d, 2, zlo, zhi);
    padded(lo, hi);
    f.setRanges(lo, hi, zlo, zhi);
    // A click above or below the plot area counts as one on its edge, which keeps the level within
    // the axis.
    const double yy = std::clamp(y, f.plotRect().top(), f.plotRect().bottom());
    // With the plot from y = 20 to 220 and an axis of 0 to 10, a click at y = 70 gives 150 * 10 /
    // 200 = 7.5.
    return f.ylo() + (f.plotRect().bottom() - yy) * (f.yhi() - f.ylo()) / f.plotRect().height();
}

// Uses the same arrangement as the tiles in Poincare_init, so both have to be changed together.
void DrawPoincareViews(QPainter& p, const QRectF& area, POINCARE& pc) {
    const double w = area.width() / 2;
    const double h = area.height() / 2;
    DrawPoincareView(p, QRectF(area.left(), area.top(), w, h), pc, PoincareView::View3D);
    DrawPoincareView(p, QRectF(area.left() + w, area.top(), w, h), pc, PoincareView::Map);
    DrawPoincareView(p, QRectF(area.left(), area.top() + h, w, h), pc, PoincareView::XZ);
    DrawPoincareView(p, QRectF(area.left() + w, area.top() + h, w, h), pc, PoincareView::YZ);
}

// Writes x and y alternately, two entries per crossing, with y counted upwards from the lowest
// value.
std::vector<std::int16_t> PoincareWindowPoints(const std::vector<PoincareCrossing>& c,
                                               const PoincareData& d, int w, int h) {
    std::vector<std::int16_t> out;
    if (d.rows == 0 || w <= 0 || h <= 0) {
        return out;
    }
    double xlo, xhi, ylo, yhi;
    range(d, 0, xlo, xhi);
    range(d, 1, ylo, yhi);
    // The smallest value maps to 0 and the largest to w - 1: for w = 401 and x from 0 to 10 the
    // scale is 40, so 2.5 becomes 100. A constant column gets scale 0 and puts its points at 0.
    const double sx = xhi > xlo ? (w - 1) / (xhi - xlo) : 0.0;
    const double sy = yhi > ylo ? (h - 1) / (yhi - ylo) : 0.0;
    for (const PoincareCrossing& k : c) {
        out.push_back(
            static_cast<std::int16_t>(std::clamp(std::lround((k.x - xlo) * sx), 0L, 32767L)));
        out.push_back(
            static_cast<std::int16_t>(std::clamp(std::lround((k.y - ylo) * sy), 0L, 32767L)));
    }
    return out;
}

}  // namespace kov
