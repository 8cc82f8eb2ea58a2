// The curve and phase plots: series, results over their index, fill factor, prediction error,
// entropy, Lyapunov exponents, correlation integral and dimension, quadratic autocorrelation.
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "CurveFigure.h"
#include "FigureRules.h"
#include "PlotFrame.h"
#include "PlotStyle.h"
#include "Traces.h"
#include "plot.h"

namespace kov {

namespace {

// Draws matrices of results as curves in a PlotFrame. A plot function works out how many rows and
// columns it may read, wraps the columns in Curve views, and in most cases hands them to
// DrawFigure, which finds the ranges, makes room for the legend and draws. plotline and
// plotEntropy set the ranges themselves, one to zoom about the centre, the other to fit an error
// band. Marks drawn on top need f.X() and f.Y(), so they come after the ranges are set, and every
// f.clipToPlot() is closed by one p.restore().
constexpr double kInf = std::numeric_limits<double>::infinity();

// Rows and columns of the matrix from the header, rows clipped to the block.
struct Shape {
    // Stays 0 when there is no header or no column; the plot functions take 0 rows as nothing to
    // draw.
    int rows = 0;
    int cols = 0;
};

// A positive `cols` overrides the header's ndim, for results whose layout is fixed. Size is cut to
// the whole rows the block holds: 10 values in 3 columns give at most 3 rows, so later indexing
// stays inside `m`.
Shape shapeOf(const PLOTDATA& pd, std::span<const double> m, int cols = 0) {
    Shape s;
    if (!pd.Header) {
        return s;
    }
    s.cols = cols > 0 ? cols : pd.Header->ndim;
    if (s.cols <= 0) {
        return s;
    }
    s.rows = std::clamp(pd.Header->Size, 0,
                        static_cast<int>(m.size() / static_cast<std::size_t>(s.cols)));
    return s;
}

// One step per tenth above 1, and never below 1, so callers may divide by it: zf 1.0 gives 0 and
// is raised to 1, zf 1.5 gives 5.
int zoomFactor(const PLOTDATA& pd) {
    return std::max(1, static_cast<int>(std::lround(10.0 * pd.zf - 10.0)));
}

// A view without a copy: value i is m[(first + i) * cols + col], so `m` must outlive it. The
// caller keeps `col` and the rows inside the shape. x0 starts at the row index, and callers whose
// axis starts elsewhere overwrite it.
ColumnView column(std::span<const double> m, const Shape& s, int col, int first, int count) {
    ColumnView c;
    c.data = m.data() + static_cast<std::size_t>(first) * s.cols + col;
    c.stride = static_cast<std::size_t>(s.cols);
    c.n = std::max(0, count);
    c.x0 = first;
    return c;
}

// True when the segment a-b meets the rectangle (Liang-Barsky clipping).
bool segmentMeets(const QPointF& a, const QPointF& b, const QRectF& r) {
    // t0 and t1 bound the part of the segment still inside, as fractions of the way from a to b.
    // From (0,5) to (10,5) against x 4 to 6, y 0 to 10, the left edge raises t0 to 0.4 and the
    // right edge lowers t1 to 0.6, so they meet.
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: there is no crossing to divide for, and the segment is out
        // altogether when it lies on the outer side.
        if (p[i] == 0) {
            if (q[i] < 0) {
                return false;
            }
        } else {
            const double t = q[i] / p[i];
            if (p[i] < 0) {
                t0 = std::max(t0, t);
            } else {
                t1 = std::min(t1, t);
            }
            if (t0 > t1) {
                return false;
            }
        }
    }
    return true;
}

// How many (sampled) pieces of the curves run through `box`: points and the segments between
// consecutive finite points, so a steep line through the box counts too.
long long piecesInside(const PlotFrame& f, const std::vector<Curve>& curves, const QRectF& box) {
    long long inside = 0;
    for (const Curve& c : curves) {
        // Looks at no more than about 8000 points of a curve however long it is: 20000 points give
        // a step of 5, and fewer than 8000 are all visited.
        const int step = std::max(1, c.view.n / 4000);
        bool havePrevious = false;
        QPointF previous;
        for (int i = 0; i < c.view.n; i += step) {
            const double x = c.view.x(i), y = c.view.y(i);
            if (!std::isfinite(x) || !std::isfinite(y)) {
                // A gap breaks the line, so the next finite point is tested on its own and not
                // joined across the gap.
                havePrevious = false;
                continue;
            }
            const QPointF at(f.X(x), f.Y(y));
            if (havePrevious ? segmentMeets(previous, at, box) : box.contains(at)) {
                ++inside;
            }
            previous = at;
            havePrevious = true;
        }
    }
    return inside;
}

// When every corner of the legend would cover data, the y range grows upwards until the data
// stay below a top-corner legend (as long as the legend takes less than half the plot).
void makeRoomForLegend(PlotFrame& f, const std::vector<Curve>& curves,
                       const std::vector<LegendEntry>& entries, double xlo, double xhi) {
    if (entries.empty()) {
        return;
    }
    const int corner = EmptiestCorner(f, curves, entries);
    // Zero pieces in the best corner means that the legend already fits and the range can stay as
    // it is.
    if (piecesInside(f, curves, f.legendRect(entries, corner).adjusted(-2, -2, 2, 2)) == 0) {
        return;
    }
    const QRectF box = f.legendRect(entries, 0);
    const double height = f.plotRect().height();
    // The legend's lower edge measured from the plot's top, plus the gap above the legend once
    // more, so the same gap is left below it. A legend from 10 to 90 pixels below the top needs
    // 100.
    const double need = box.bottom() - f.plotRect().top() + box.top() - f.plotRect().top();
    // Keeping `need` under half the height also keeps the divisor below positive. A larger legend
    // leaves the range alone and may cover data.
    if (need <= 0 || need >= height / 2) {
        return;
    }
    const double span = f.yhi() - f.ylo();
    // Puts the old upper end `need` pixels below the top: with a height of 400, a need of 100 and
    // a span of 3, the new span is 4, and the old range fills the lower 300 pixels.
    f.setRanges(xlo, xhi, f.ylo(), f.ylo() + span * height / (height - need), false);
}

// A value on a logarithmic axis; values <= 0 have no place on it.
double logValue(double v) {
    // The NaN makes a gap in the curve and keeps the value out of the ranges; a NaN input also
    // ends here, because the comparison is false.
    return v > 0 ? std::log10(v) : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

std::vector<LegendEntry> LegendEntries(const std::vector<Curve>& curves) {
    std::vector<LegendEntry> entries;
    for (const Curve& c : curves) {
        // Curves without a text are drawn but not listed, which plotCorInt uses for its dashed
        // curves.
        if (!c.legend.isEmpty()) {
            entries.push_back({c.legend, c.style.pen, c.style.marker});
        }
    }
    return entries;
}

// The legend corner that covers the fewest pieces of the curves (sampled), top right on a tie.
int EmptiestCorner(const PlotFrame& f, const std::vector<Curve>& curves,
                   const std::vector<LegendEntry>& entries) {
    int best = 0;
    long long fewest = -1;
    for (int corner = 0; corner < 4; ++corner) {
        const QRectF box = f.legendRect(entries, corner).adjusted(-2, -2, 2, 2);
        const long long inside = piecesInside(f, curves, box);
        // The strict comparison keeps the earlier corner on a tie, so corner 0 wins whenever it is
        // as empty as the others. That is the corner makeRoomForLegend clears.
        if (fewest < 0 || inside < fewest) {
            fewest = inside;
            best = corner;
        }
    }
    return best;
}

void DrawCurves(QPainter& p, PlotFrame& f, const std::vector<Curve>& curves, bool legend) {
    f.clipToPlot();
    for (const Curve& c : curves) {
        DrawColumn(p, f, c.view, c.style);
    }
    // Ends the clip before the legend is placed and drawn. The corner is chosen here afresh, since
    // the ranges may have grown since makeRoomForLegend looked.
    p.restore();
    if (legend) {
        const std::vector<LegendEntry> entries = LegendEntries(curves);
        f.drawLegend(entries, EmptiestCorner(f, curves, entries));
    }
}

bool RangeOf(const std::vector<Curve>& curves, double& xlo, double& xhi, double& ylo, double& yhi) {
    // The ranges start inverted, so if no finite value is met the low end stays above the high end
    // and the result is false.
    xlo = ylo = kInf;
    xhi = yhi = -kInf;
    for (const Curve& c : curves) {
        ExtendXRange(c.view, xlo, xhi);
        ExtendRange(c.view, ylo, yhi);
    }
    return xlo <= xhi && ylo <= yhi;
}

// Draws the figure of `input`; returns false when nothing could be drawn.
bool DrawFigure(QPainter& p, PLOTDATA& pd, PlotFrame& f, const std::vector<Curve>& input,
                bool legend) {
    // A logarithmic y axis draws log10 of the values.
    std::vector<Curve> logCurves;
    // Owns the log10 values that the views in logCurves point to, so it must live until drawing
    // ends. Growing the outer vector moves the inner ones without moving their buffers, so
    // pointers taken earlier stay valid.
    std::vector<std::vector<double>> logs;
    const bool logY = LogYFor(pd, pd.PlotFkt_ID);
    if (logY) {
        for (Curve c : input) {
            std::vector<double>& v = logs.emplace_back(static_cast<std::size_t>(c.view.n));
            for (int i = 0; i < c.view.n; ++i) {
                // Reads through the original view; data and stride are switched to the new column
                // only after the loop.
                v[static_cast<std::size_t>(i)] = logValue(c.view.y(i));
            }
            c.view.data = v.data();
            c.view.stride = 1;
            logCurves.push_back(c);
        }
        f.setLogY(true);
    }
    const std::vector<Curve>& curves = logY ? logCurves : input;
    double xlo, xhi, ylo, yhi;
    if (!RangeOf(curves, xlo, xhi, ylo, yhi)) {
        return false;
    }
    f.setRanges(xlo, xhi, ylo, yhi);
    if (!f.usable()) {
        return false;
    }
    const bool withLegend = legend && curves.size() > 1;
    if (withLegend) {
        // Must come before the decoration, because it can change the y range that the axes are
        // drawn for.
        makeRoomForLegend(f, curves, LegendEntries(curves), xlo, xhi);
    }
    f.drawDecoration();
    DrawCurves(p, f, curves, withLegend);
    f.fillMouse(pd);
    // True tells the caller that the ranges are set, so it may add lines and notes with f.X() and
    // f.Y().
    return true;
}

namespace {

QColor specialColour(const PTLSPECIAL& s) {
    return s.Color >= 1 && s.Color <= 14 ? ClassicColour(s.Color) : QColor(Qt::red);
}

// The marked special points that can be shown: slot values of ndim columns each.
std::vector<const double*> specialPoints(const PLOTDATA& pd) {
    // The pointers lead into PointList and hold ndim values each, so they are good only while that
    // list is unchanged. At most five slots are used, and a slot the list does not fully hold is
    // skipped: with ndim 3 and 10 values, slots 0 to 2 remain.
    std::vector<const double*> out;
    const PTLSPECIAL* s = pd.pPtlSpecial;
    if (!s || s->ShowFlag == 0 || !pd.Header || pd.Header->ndim <= 0) {
        return out;
    }
    const auto nd = static_cast<std::size_t>(pd.Header->ndim);
    const int slotCount = std::clamp(s->Count, 0, 5);
    for (int i = 0; i < slotCount; ++i) {
        if ((i + 1) * nd <= s->PointList.size()) {
            out.push_back(s->PointList.data() + i * nd);
        }
    }
    return out;
}

// `at` must come from specialPoints: a point in it implies that pPtlSpecial is set, which is used
// here without a check.
void drawSpecialMarkers(QPainter& p, const PlotFrame& f, const PLOTDATA& pd,
                        const std::vector<QPointF>& at) {
    if (at.empty()) {
        return;
    }
    f.clipToPlot();
    const int code = std::clamp(pd.pPtlSpecial->MarkerStyle, 1, 10);
    DrawMarkers(p, at, code, std::max(4.0, f.fontSize() * 0.45), specialColour(*pd.pPtlSpecial),
                f.unit() * 1.2);
    p.restore();
}

// Styles and labels count from firstCol, not from column 0 of the matrix; with labelBase 2 the
// first curve reads "d = 2". Columns past the shape are left out. The views point into `m`.
std::vector<Curve> columnsAsCurves(const PLOTDATA& pd, const PlotFrame& f,
                                   std::span<const double> m, const Shape& s, int firstCol,
                                   int lastCol, int rows, const QString& prefix, int labelBase,
                                   double x0 = 0.0) {
    std::vector<Curve> curves;
    for (int col = firstCol; col <= lastCol && col < s.cols; ++col) {
        Curve c{column(m, s, col, 0, rows), CurveStyle(pd, f, col - firstCol),
                prefix + QString::number(col - firstCol + labelBase)};
        c.view.x0 = x0;
        curves.push_back(c);
    }
    return curves;
}

}  // namespace

void plotcurve(QPainter& p, PLOTDATA& pd, std::span<const double> m) {
    const Shape s = shapeOf(pd, m);
    if (s.rows == 0) {
        return;
    }
    PlotFrame f(p, pd);
    const AxisMeaning axes = CurveAxes(pd);
    f.setAxisTexts(axes.x, axes.y);
    const int col = std::clamp<int>(pd.plot_id, 0, s.cols - 1);
    // Zooming shows only the beginning of the series: 1000 rows at zf 1.5 become the first 200. At
    // least one row remains.
    const int rows = std::max(1, s.rows / zoomFactor(pd));
    Curve curve{column(m, s, col, 0, rows), CurveStyle(pd, f, 0), {}};
    curve.view.x0 = axes.x0;
    curve.view.dx = axes.dx;
    if (!DrawFigure(p, pd, f, {curve}, false)) {
        return;
    }
    if (pd.PlotFkt_ID == 1) {
        f.clipToPlot();
        QPen pen(specialColour(pd.pPtlSpecial ? *pd.pPtlSpecial : PTLSPECIAL{}), f.unit() * 1.2,
                 Qt::DashLine);
        p.setPen(pen);
        for (const double* pt : specialPoints(pd)) {
            // The figure's y range is in log10 units on a logarithmic axis, so the level needs the
            // same conversion as the curve.
            const double y = f.Y(axes.logY ? logValue(pt[col]) : pt[col]);
            p.drawLine(QPointF(f.plotRect().left(), y), QPointF(f.plotRect().right(), y));
        }
        p.restore();
    }
}

void plotline(QPainter& p, PLOTDATA& pd, std::span<const double> m) {
    const Shape s = shapeOf(pd, m);
    if (s.rows == 0 || s.cols < 1) {
        return;
    }
    const int cx = std::clamp<int>(pd.plot_id, 0, s.cols - 1);
    const int cy = std::clamp<int>(pd.plot_idd, 0, s.cols - 1);
    ColumnView xs = column(m, s, cx, 0, s.rows);
    ColumnView ys = column(m, s, cy, 0, s.rows);
    double xlo = kInf, xhi = -kInf, ylo = kInf, yhi = -kInf;
    ExtendRange(xs, xlo, xhi);
    ExtendRange(ys, ylo, yhi);
    if (xlo > xhi || ylo > yhi) {
        return;
    }
    // Here the zoom narrows both ranges about the middle of the data instead of dropping rows: y
    // values from 0 to 10 with k = 2 are shown from 2.5 to 7.5.
    const int k = zoomFactor(pd);
    const double xc = (xlo + xhi) / 2, yc = (ylo + yhi) / 2;
    // A phase plot keeps a margin on both axes so the trajectory never touches the frame.
    const double xh = (xhi - xlo) / 2 * 1.04 / k, yh = (yhi - ylo) / 2 / k;
    PlotFrame f(p, pd);
    f.setSnapX(false);
    f.setRanges(xc - xh, xc + xh, yc - yh, yc + yh);
    if (!f.usable()) {
        return;
    }
    f.drawDecoration();
    std::vector<float> xy(static_cast<std::size_t>(s.rows) * 2);
    for (int i = 0; i < s.rows; ++i) {
        // Both coordinates are column values, so the x column is read with y() too; its x() would
        // give the row position.
        const double x = xs.y(i);
        const double y = ys.y(i);
        const bool ok = std::isfinite(x) && std::isfinite(y);
        // Pixel positions are stored as x, y pairs. A row with either value not finite gets a NaN
        // x to mark it, and its y is only a filler.
        xy[2 * i] = ok ? static_cast<float>(f.X(x)) : std::numeric_limits<float>::quiet_NaN();
        xy[2 * i + 1] = ok ? static_cast<float>(f.Y(y)) : 0.0f;
    }
    f.clipToPlot();
    DrawTrace(p, f.plotRect(), xy, CurveStyle(pd, f, 0));
    p.restore();
    if (pd.PlotFkt_ID == 1) {
        std::vector<QPointF> at;
        for (const double* pt : specialPoints(pd)) {
            at.emplace_back(f.X(pt[cx]), f.Y(pt[cy]));
        }
        drawSpecialMarkers(p, f, pd, at);
    }
    f.fillMouse(pd);
}

void plotFillFactor(QPainter& p, PLOTDATA& pd, const EMBEDDING& emb, std::span<const double> m) {
    // The shape comes from the embedding and the block, not the header: dim_E columns, or
    // MaxEmbDim when dim_E is not set. A positive Lenght limits the rows, but never beyond what
    // the block holds.
    const int cols = emb.dim_E > 0 ? emb.dim_E : emb.MaxEmbDim;
    if (cols <= 0) {
        return;
    }
    Shape s{static_cast<int>(m.size() / static_cast<std::size_t>(cols)), cols};
    const int rows = std::clamp(emb.Lenght > 0 ? emb.Lenght : s.rows, 0, s.rows);
    if (rows == 0) {
        return;
    }
    PlotFrame f(p, pd);
    DrawFigure(p, pd, f, columnsAsCurves(pd, f, m, s, 0, cols - 1, rows, "d = ", 2), true);
}

void plotfnb(QPainter& p, PLOTDATA& pd, std::span<const double> m, const FNBSTRUCT& fnb) {
    const Shape s = shapeOf(pd, m, 1);
    if (s.rows == 0) {
        return;
    }
    PlotFrame f(p, pd);
    Curve c{column(m, s, 0, 0, s.rows), CurveStyle(pd, f, 0), {}};
    c.view.x0 = 1.0;  // row i holds dimension i + 1
    // A style without a marker gets one, so the value at each whole dimension can be seen.
    if (c.style.marker == 0) {
        c.style.marker = 7;
    }
    if (!DrawFigure(p, pd, f, {c}, false)) {
        return;
    }
    const int d = fnb.final_dim_E;
    if (d >= 1 && d <= s.rows) {
        // Dimensions count from 1 and the matrix has one column, so dimension d is element d - 1;
        // the check above keeps it inside the rows.
        const double v = m[static_cast<std::size_t>(d - 1)];
        if (std::isfinite(v)) {
            f.clipToPlot();
            p.setPen(QPen(Qt::red, f.unit(), Qt::DashLine));
            p.drawLine(QPointF(f.X(d), f.plotRect().top()), QPointF(f.X(d), f.plotRect().bottom()));
            DrawMarkers(p, {QPointF(f.X(d), f.Y(v))}, 10, f.fontSize() * 0.7, Qt::red,
                        f.unit() * 1.5);
            p.restore();
            f.drawNote(d, v, QString("Dimension = %1").arg(d), Qt::red);
        }
    }
}

void plotEntropy(QPainter& p, PLOTDATA& pd, std::span<const double> m) {
    // Three columns per row whatever ndim says: column 1 is the curve, column 2 its error, and
    // column 0 is not read.
    const Shape s = shapeOf(pd, m, 3);
    if (s.rows == 0) {
        return;
    }
    PlotFrame f(p, pd);
    Curve k{column(m, s, 1, 0, s.rows), CurveStyle(pd, f, 0), "K"};
    k.view.x0 = 1.0;
    const ColumnView err = column(m, s, 2, 0, s.rows);
    // The y range has to hold the whole band, not just the curve: a value of 0.5 with an error of
    // 0.1 extends it to 0.4 and 0.6. DrawFigure would fit the curve alone.
    double xlo = 1, xhi = s.rows, ylo = kInf, yhi = -kInf;
    for (int i = 0; i < s.rows; ++i) {
        const double v = k.view.y(i), e = std::fabs(err.y(i));
        if (std::isfinite(v) && std::isfinite(e)) {
            ylo = std::min(ylo, v - e);
            yhi = std::max(yhi, v + e);
        }
    }
    if (ylo > yhi) {
        return;
    }
    f.setRanges(xlo, xhi, ylo, yhi);
    if (!f.usable()) {
        return;
    }
    f.drawDecoration();
    QPolygonF band;
    for (int i = 0; i < s.rows; ++i) {
        const double v = k.view.y(i), e = std::fabs(err.y(i));
        if (std::isfinite(v) && std::isfinite(e)) {
            band << QPointF(f.X(i + 1), f.Y(v + e));
        }
    }
    // The upper edge ran left to right; the lower edge runs back, so the polygon closes without
    // crossing itself. Both passes skip the same rows.
    for (int i = s.rows - 1; i >= 0; --i) {
        const double v = k.view.y(i), e = std::fabs(err.y(i));
        if (std::isfinite(v) && std::isfinite(e)) {
            band << QPointF(f.X(i + 1), f.Y(v - e));
        }
    }
    f.clipToPlot();
    QColor fill = k.style.pen.color();
    fill.setAlpha(55);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPolygon(band);
    DrawColumn(p, f, k.view, k.style);
    p.restore();
    LegendEntry bandEntry{QString::fromUtf8("K \u00b1 error"), k.style.pen, 0, true};
    f.drawLegend({bandEntry});
    f.fillMouse(pd);
}

void plotLyapunov(QPainter& p, PLOTDATA& pd, std::span<const double> m) {
    const Shape s = shapeOf(pd, m);
    if (s.rows == 0) {
        return;
    }
    PlotFrame f(p, pd);
    const AxisMeaning axes = CurveAxes(pd);
    f.setAxisTexts(axes.x, axes.y);
    std::vector<Curve> curves =
        columnsAsCurves(pd, f, m, s, 0, s.cols - 1, s.rows, QString::fromUtf8("\u03bb"), 1);
    if (!DrawFigure(p, pd, f, curves, true)) {
        return;
    }
    // The zero line is drawn only when zero lies strictly inside the range the figure ended up
    // with.
    if (f.ylo() < 0 && f.yhi() > 0) {
        f.clipToPlot();
        p.setPen(QPen(QColor(110, 110, 110), f.unit(), Qt::DashLine));
        p.drawLine(QPointF(f.plotRect().left(), f.Y(0)), QPointF(f.plotRect().right(), f.Y(0)));
        p.restore();
    }
}

void plotCorInt(QPainter& p, PLOTDATA& pd, const CORDIMSTRUCT& cd, std::span<const double> m,
                std::span<const double> taylor) {
    // A row holds the x value in column 0, then one value for each dimension 1 to dim_E. With
    // dim_E 2, row b starts at element 3b and its second curve is at 3b + 2.
    const int w = cd.dim_E + 1;
    if (cd.dim_E <= 0 || m.size() < static_cast<std::size_t>(w)) {
        return;
    }
    const bool dimension = pd.PlotFkt_ID == 13;
    const int rows = static_cast<int>(m.size() / static_cast<std::size_t>(w));
    const int last = std::clamp(cd.neps, 0, rows);
    // Only the dimension plot skips the first `offset` rows; the integral starts at row 0.
    const int first = dimension ? std::clamp(cd.offset, 0, last) : 0;
    if (last - first <= 0) {
        return;
    }
    // The integral is shown as log10 CI; empty bins (CI <= 0) are left out.
    auto values = [&](std::span<const double> src) {
        std::vector<double> v(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(rows) * w);
        if (!dimension) {
            for (int b = 0; b < rows; ++b) {
                // Starts at 1 because column 0 is the x value and must not be converted.
                for (int k = 1; k < w; ++k) {
                    double& c = v[static_cast<std::size_t>(b) * w + k];
                    c = c > 0 ? std::log10(c) : std::numeric_limits<double>::quiet_NaN();
                }
            }
        }
        return v;
    };
    const std::vector<double> main = values(m);
    std::vector<double> tay;
    // The size check ensures that `values` can copy as many rows from `taylor` as it did from `m`.
    if (cd.Taylor_Show && taylor.size() >= main.size()) {
        tay = values(taylor);
    }
    PlotFrame f(p, pd);
    const AxisMeaning axes = CurveAxes(pd, true);
    f.setAxisTexts(axes.x, axes.y);
    std::vector<Curve> curves;
    auto addCurves = [&](const std::vector<double>& v, bool dashed) {
        for (int k = 1; k < w; ++k) {
            Curve c;
            // The curves point into `main` and `tay`, so both must stay alive and unchanged until
            // DrawFigure returns.
            c.view.data = v.data() + static_cast<std::size_t>(first) * w + k;
            c.view.stride = static_cast<std::size_t>(w);
            c.view.n = last - first;
            c.view.xdata = v.data() + static_cast<std::size_t>(first) * w;
            c.view.xstride = static_cast<std::size_t>(w);
            // The same index for both sets gives a dashed curve the style of the solid one for its
            // dimension.
            c.style = CurveStyle(pd, f, k - 1);
            if (dashed) {
                c.style.pen.setDashPattern(QList<qreal>{4, 3});
                c.style.pen.setCapStyle(Qt::FlatCap);
                c.style.marker = 0;
            } else {
                c.legend = QString("m = %1").arg(k);
            }
            curves.push_back(c);
        }
    };
    addCurves(main, false);
    if (!tay.empty()) {
        addCurves(tay, true);
    }
    if (!DrawFigure(p, pd, f, curves, true)) {
        return;
    }
    if (cd.A_Show && cd.A_fitlen > 0) {
        // The fitted window counts rows from the start of the matrix, not from `first`, and
        // includes both ends: A_index 10 with A_fitlen 5 covers rows 10 to 14.
        const int b0 = std::clamp(cd.A_index, 0, rows - 1);
        const int b1 = std::clamp(cd.A_index + cd.A_fitlen - 1, 0, rows - 1);
        const double x0 = main[static_cast<std::size_t>(b0) * w];
        const double x1 = main[static_cast<std::size_t>(b1) * w];
        double y0 = cd.A_dim, y1 = cd.A_dim;
        if (!dimension) {
            // The fit's slope through the highest dimension's curve at the window's middle.
            const int mid = (b0 + b1) / 2;
            const double ym = main[static_cast<std::size_t>(mid) * w + w - 1];
            const double xm = main[static_cast<std::size_t>(mid) * w];
            // With slope 2, a middle at (-0.5, -3) and a window from -1 to 0, the line runs from
            // -4 to -2. If the middle bin is empty, ym is NaN and the check below drops line and
            // note.
            y0 = ym + cd.A_dim * (x0 - xm);
            y1 = ym + cd.A_dim * (x1 - xm);
        }
        if (std::isfinite(y0) && std::isfinite(y1)) {
            f.clipToPlot();
            p.setPen(QPen(Qt::red, f.unit() * 2.0));
            p.drawLine(QPointF(f.X(x0), f.Y(y0)), QPointF(f.X(x1), f.Y(y1)));
            p.restore();
            f.drawNote((x0 + x1) / 2, std::max(y0, y1), QString("D2 = %1").arg(cd.A_dim, 0, 'f', 3),
                       Qt::red);
        }
    }
}

void plotSqAcf(QPainter& p, PLOTDATA& pd, const SQACF& sq, std::span<const double> m) {
    (void)sq;
    const Shape s = shapeOf(pd, m, kSqAcfColumns);
    if (s.rows == 0) {
        return;
    }
    // Shows about the first ninth of the rows and at least one: 900 rows give 101, 5 rows give 1.
    const int rows = std::min(s.rows, s.rows / 9 + 1);
    PlotFrame f(p, pd);
    const AxisMeaning axes = CurveAxes(pd);
    f.setAxisTexts(axes.x, axes.y);
    // Stops before the last column, which is not drawn as a curve.
    std::vector<Curve> curves = columnsAsCurves(pd, f, m, s, 0, kSqAcfColumns - 2, rows, "d = ", 2);
    for (Curve& c : curves) {
        // columnsAsCurves sets only where x starts, so the step between rows is added here, before
        // DrawFigure takes the x range.
        c.view.dx = axes.dx;
    }
    DrawFigure(p, pd, f, curves, true);
}

}  // namespace kov
