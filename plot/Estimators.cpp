// The plots of the reference estimators, each with the rule's choice drawn: the divergence curve
// with its fitted line and range, the local slopes and K2 per dimension with the plateau (and
// the largest resolvable D2), the mutual information with its noise floor and chosen delay, the
// false neighbours and Cao's E1/E2 over the dimension, the recurrence measures over time and
// the recurrences' line-length histograms; a refusal is written on the plot.
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "CurveFigure.h"
#include "PlotStyle.h"
#include "plot.h"

namespace kov {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The fit, the range and the chosen values in an orange no curve of the palette has.
const QColor kFitColour(225, 110, 0);
const QColor kBandColour(225, 110, 0, 45);
const QColor kReferenceColour(110, 110, 110);
constexpr int kMinimumMarker = 10;  // an open circle
// Filled diamond, filled square, open circle: the curves over the dimension.
constexpr int kDimensionMarkers[] = {7, 8, 10};

ColumnView contiguous(const double* data, int n, double x0, double dx) {
    ColumnView c;
    c.data = data;
    c.n = n;
    c.x0 = x0;
    c.dx = dx;
    return c;
}

// The range [x0, x1] shaded over the plot's height, with its edges as thin lines (the handles
// the pointer drags).
void drawBand(QPainter& p, const PlotFrame& f, double x0, double x1) {
    const QRectF& r = f.plotRect();
    const double left = std::clamp(f.X(std::min(x0, x1)), r.left(), r.right());
    const double right = std::clamp(f.X(std::max(x0, x1)), r.left(), r.right());
    f.clipToPlot();
    p.fillRect(QRectF(QPointF(left, r.top()), QPointF(right, r.bottom())), kBandColour);
    p.setPen(QPen(kFitColour, f.unit() * 0.8, Qt::DashLine));
    p.drawLine(QPointF(left, r.top()), QPointF(left, r.bottom()));
    p.drawLine(QPointF(right, r.top()), QPointF(right, r.bottom()));
    p.restore();
}

// A straight line between two data points, clipped to the plot.
void drawSegment(QPainter& p, const PlotFrame& f, double x0, double y0, double x1, double y1,
                 const QPen& pen) {
    f.clipToPlot();
    p.setPen(pen);
    p.drawLine(QPointF(f.X(x0), f.Y(y0)), QPointF(f.X(x1), f.Y(y1)));
    p.restore();
}

void drawHorizontal(QPainter& p, const PlotFrame& f, double y, const QPen& pen) {
    drawSegment(p, f, f.xlo(), y, f.xhi(), y, pen);
}

QPen fitPen(const PlotFrame& f) { return QPen(kFitColour, f.unit() * 2.0); }

QPen referencePen(const PlotFrame& f) {
    QPen pen(kReferenceColour, f.unit() * 0.8);
    pen.setDashPattern(QList<qreal>{5, 4});
    return pen;
}

// The chosen dimension: a thin dashed line that leaves the markers on it visible.
QPen dimensionPen(const PlotFrame& f) {
    QPen pen(kFitColour, f.unit() * 1.5);
    pen.setDashPattern(QList<qreal>{4, 3});
    return pen;
}

LegendEntry bandEntry(const QString& text) { return {text, QPen(kFitColour), 0, true}; }

// The x range of the points with a finite value (the radii without a slope are left out).
bool finiteRange(const std::vector<Curve>& curves, double& xlo, double& xhi, double& ylo,
                 double& yhi) {
    xlo = ylo = HUGE_VAL;
    xhi = yhi = -HUGE_VAL;
    for (const Curve& c : curves) {
        for (int i = 0; i < c.view.n; ++i) {
            const double x = c.view.x(i);
            const double y = c.view.y(i);
            if (std::isfinite(x) && std::isfinite(y)) {
                xlo = std::min(xlo, x);
                xhi = std::max(xhi, x);
                ylo = std::min(ylo, y);
                yhi = std::max(yhi, y);
            }
        }
    }
    return xlo <= xhi;
}

// The shaded range [lo, hi] in plot x.
struct Band {
    double lo;
    double hi;
};

// The legend corner with the fewest points that keeps off the shaded range: the band counts
// as a dense grid of points.
int legendCorner(const PlotFrame& f, std::vector<Curve> curves,
                 const std::vector<LegendEntry>& entries, const std::optional<Band>& band) {
    std::vector<double> xs, ys;
    if (band) {
        constexpr int kRows = 40, kColumns = 10;
        for (int i = 0; i <= kRows; ++i) {
            for (int j = 0; j <= kColumns; ++j) {
                xs.push_back(band->lo + (band->hi - band->lo) * j / kColumns);
                ys.push_back(f.ylo() + (f.yhi() - f.ylo()) * i / kRows);
            }
        }
        Curve grid;
        grid.view.data = ys.data();
        grid.view.xdata = xs.data();
        grid.view.n = static_cast<int>(xs.size());
        curves.push_back(grid);
    }
    return EmptiestCorner(f, curves, entries);
}

// Decoration, extras under the curves, the curves, extras over them and the legend.
template <class Under, class Over>
bool estimatorFigure(QPainter& p, PLOTDATA& pd, PlotFrame& f, const std::vector<Curve>& curves,
                     double ylo, double yhi, std::vector<LegendEntry> extra, Under under, Over over,
                     std::optional<Band> band = std::nullopt, double xPad = 0.0) {
    double xlo, xhi, clo, chi;
    if (!finiteRange(curves, xlo, xhi, clo, chi)) {
        return false;
    }
    f.setRanges(xlo - xPad, xhi + xPad, std::isfinite(ylo) ? ylo : clo,
                std::isfinite(yhi) ? yhi : chi);
    if (!f.usable()) {
        return false;
    }
    f.drawDecoration();
    under();
    DrawCurves(p, f, curves, false);
    over();
    std::vector<LegendEntry> entries = LegendEntries(curves);
    entries.insert(entries.end(), extra.begin(), extra.end());
    f.drawLegend(entries, legendCorner(f, curves, entries, band));
    f.fillMouse(pd);
    return true;
}

auto nothing = [] {};

// Curves over the dimension m = 1 ... with markers at the integers.
Curve dimensionCurve(const PLOTDATA& pd, const PlotFrame& f, const std::vector<double>& v, int n,
                     const QString& legend) {
    Curve c{contiguous(v.data(), static_cast<int>(v.size()), 1.0, 1.0), CurveStyle(pd, f, n),
            legend};
    c.style.pen.setDashPattern(QList<qreal>{});
    c.style.lines = true;
    c.style.marker = kDimensionMarkers[n % 3];
    c.style.markerSize = std::max(4.0, f.fontSize() * 0.45);
    return c;
}

std::vector<double> log10Radii(const CorrSumResult& r) {
    std::vector<double> x(r.eps.size());
    std::transform(r.eps.begin(), r.eps.end(), x.begin(),
                   [](double e) { return e > 0 ? std::log10(e) : kNaN; });
    return x;
}

}  // namespace

void plotDivergence(QPainter& p, PLOTDATA& pd, const MaxLyapResult& r) {
    if (r.divergence.size() < 2) {
        return;
    }
    PlotFrame f(p, pd);
    std::vector<Curve> curves;
    Curve s{contiguous(r.divergence.data(), static_cast<int>(r.divergence.size()), 0.0, r.t_sec),
            CurveStyle(pd, f, 0), "S(k)"};
    s.style.pen.setDashPattern(QList<qreal>{});
    curves.push_back(s);
    const bool fitted = r.fitFirst >= 0 && r.fitLast > r.fitFirst;
    const double x0 = r.fitFirst * r.t_sec;
    const double x1 = r.fitLast * r.t_sec;
    std::vector<LegendEntry> extra;
    if (fitted) {
        extra.push_back({QString("slope: \u03bb = %1 \u00b1 %2 nats/unit")
                             .arg(r.lambdaNats, 0, 'f', 4)
                             .arg(r.lambdaError, 0, 'f', 4),
                         fitPen(f)});
        extra.push_back(bandEntry(!r.straight ? "fit range (not straight)"
                                  : !r.rising ? "fit range (not rising)"
                                              : "fit range"));
    }
    estimatorFigure(
        p, pd, f, curves, kNaN, kNaN, extra,
        [&] {
            if (fitted) {
                drawBand(p, f, x0, x1);
            }
        },
        [&] {
            if (!fitted) {
                f.drawNote(
                    (f.xlo() + f.xhi()) / 2, f.yhi(),
                    QString::fromStdString(r.warning.empty() ? "no straight range" : r.warning) +
                        ": drag to the right across the curve to fit one",
                    kFitColour);
                return;
            }
            // The line S = intercept + slope k, a little beyond the range on both sides.
            const double margin = 0.15 * (r.fitLast - r.fitFirst);
            const double k0 = std::max(0.0, r.fitFirst - margin);
            const double k1 = r.fitLast + margin;
            drawSegment(p, f, k0 * r.t_sec, r.intercept + r.slope * k0, k1 * r.t_sec,
                        r.intercept + r.slope * k1, fitPen(f));
        },
        fitted ? std::optional<Band>(Band{x0, x1}) : std::nullopt);
}

void plotLocalSlopes(QPainter& p, PLOTDATA& pd, const CorrSumResult& r, bool entropy) {
    const int n = static_cast<int>(r.eps.size());
    const int dims = r.dimMax();
    if (n < 2 || dims < 1) {
        return;
    }
    const std::vector<double> x = log10Radii(r);
    const std::vector<double>& values = entropy ? r.entropy : r.slopes;
    PlotFrame f(p, pd);
    std::vector<Curve> curves;
    double hi = 0.0;
    for (int m = 1; m <= dims; ++m) {
        Curve c{contiguous(values.data() + static_cast<std::size_t>(m - 1) * n, n, 0.0, 1.0),
                CurveStyle(pd, f, m - 1), QString("m = %1").arg(m)};
        c.view.xdata = x.data();
        c.style.pen.setDashPattern(QList<qreal>{});
        curves.push_back(c);
    }
    const bool plateau = r.plateauFirst >= 0 && r.plateauLast >= r.plateauFirst;
    const double estimate = entropy ? r.k2 : r.d2;
    // The y range: from 0 to a little above the estimate's dimensions, so the noisy slopes
    // of the smallest radii do not flatten the plateau into a line.
    for (int m = 1; m <= dims; ++m) {
        for (int b = 0; b < n; ++b) {
            const double v = values[static_cast<std::size_t>(m - 1) * n + b];
            if (std::isfinite(v)) {
                hi = std::max(hi, v);
            }
        }
    }
    const double cap =
        entropy ? (plateau ? 4.0 * std::max(estimate, 1e-3) : hi) : static_cast<double>(dims) + 1.0;
    std::vector<LegendEntry> extra;
    if (plateau) {
        const QString norm = r.norm == Norm::Maximum ? "maximum norm" : "Euclidean norm";
        extra.push_back({entropy ? QString("K2 = %1 nats/unit, %2").arg(estimate, 0, 'f', 4).arg(norm)
                                 : QString("D2 = %1, %2").arg(estimate, 0, 'f', 3).arg(norm),
                         fitPen(f)});
        extra.push_back(bandEntry(r.warning.empty() ? "plateau" : "plateau (D2 unresolvable)"));
    }
    // The largest D2 the points can resolve, when it falls inside the plot.
    const double bound = r.resolvable();
    const bool showBound = !entropy && bound > 0.0 && bound < std::min(hi, cap);
    if (showBound) {
        extra.push_back(
            {QString("2 log\u2081\u2080 N = %1").arg(bound, 0, 'f', 2), referencePen(f)});
    }
    const double x0 = plateau ? x[static_cast<std::size_t>(r.plateauFirst)] : 0.0;
    const double x1 = plateau ? x[static_cast<std::size_t>(r.plateauLast)] : 0.0;
    estimatorFigure(
        p, pd, f, curves, 0.0, std::min(hi, cap), extra,
        [&] {
            if (plateau) {
                drawBand(p, f, x0, x1);
            }
        },
        [&] {
            if (showBound) {
                drawHorizontal(p, f, bound, referencePen(f));
            }
            if (plateau) {
                drawSegment(p, f, x0, estimate, x1, estimate, fitPen(f));
            } else {
                f.drawNote((f.xlo() + f.xhi()) / 2, f.yhi(),
                           QString::fromStdString(r.warning.empty() ? "no plateau" : r.warning) +
                               ": drag to the right across the slopes to choose one",
                           kFitColour);
            }
        },
        plateau ? std::optional<Band>(Band{x0, x1}) : std::nullopt);
}

void plotMutualHist(QPainter& p, PLOTDATA& pd, const MutualHistResult& r) {
    if (r.information.size() < 2) {
        return;
    }
    PlotFrame f(p, pd);
    Curve c{contiguous(r.information.data(), static_cast<int>(r.information.size()), 0.0, 1.0),
            CurveStyle(pd, f, 0), "I(\u03c4)"};
    c.style.pen.setDashPattern(QList<qreal>{});
    const int size = static_cast<int>(r.information.size());
    // The chosen delay: the first minimum above the noise floor, else where I reaches the floor.
    const bool minimum = r.firstMinimum >= 0 && r.firstMinimum < size;
    const int chosen = minimum ? r.firstMinimum : r.decayDelay;
    std::vector<LegendEntry> extra;
    extra.push_back({QString("noise floor + 3\u03c3"), referencePen(f)});
    if (chosen >= 0 && chosen < size) {
        extra.push_back(
            {QString(minimum ? "first minimum \u03c4 = %1" : "decay delay \u03c4 = %1").arg(chosen),
             QPen(kFitColour, f.unit() * 1.5), kMinimumMarker});
    }
    estimatorFigure(p, pd, f, {c}, 0.0, kNaN, extra, nothing, [&] {
        drawHorizontal(p, f, r.floorLimit(), referencePen(f));
        if (chosen < 0 || chosen >= size) {
            f.drawNote((f.xlo() + f.xhi()) / 2, f.yhi(), "no minimum", kFitColour);
            return;
        }
        const double y = r.information[static_cast<std::size_t>(chosen)];
        drawSegment(p, f, chosen, f.ylo(), chosen, y, referencePen(f));
        f.clipToPlot();
        DrawMarkers(p, {QPointF(f.X(chosen), f.Y(y))}, kMinimumMarker,
                    std::max(6.0, f.fontSize() * 0.7), kFitColour, f.unit() * 1.5);
        p.restore();
    });
}

void plotFnnCurves(QPainter& p, PLOTDATA& pd, const FnnResult& r, bool cao) {
    const std::vector<double>& first = cao ? r.E1 : r.falseShare;
    if (first.empty()) {
        return;
    }
    PlotFrame f(p, pd);
    f.setIntegerX(true);
    std::vector<Curve> curves;
    if (cao) {
        curves.push_back(dimensionCurve(pd, f, r.E1, 0, "E1(m)"));
        curves.push_back(dimensionCurve(pd, f, r.E2, 1, "E2(m)"));
    } else {
        // The two criteria dashed over the share failing either, which they often equal.
        curves.push_back(dimensionCurve(pd, f, r.falseShare, 0, "false neighbours"));
        curves.push_back(dimensionCurve(pd, f, r.firstShare, 1, "distance growth"));
        curves.push_back(dimensionCurve(pd, f, r.secondShare, 2, "attractor size"));
        for (std::size_t i = 1; i < curves.size(); ++i) {
            curves[i].style.pen.setDashPattern(QList<qreal>{4, 3});
        }
    }
    const int dim = cao ? r.caoDim : r.fnnDim;
    std::vector<LegendEntry> extra;
    extra.push_back({cao ? QString("E = 1") : QString("1 %"), referencePen(f)});
    if (dim > 0) {
        extra.push_back({QString(cao ? "E1 saturates: m = %1" : "below 1 %: m = %1").arg(dim),
                         dimensionPen(f)});
    }
    const double reference = cao ? 1.0 : kFnnEnough;
    estimatorFigure(
        p, pd, f, curves, 0.0, cao ? kNaN : 1.0, extra, nothing,
        [&] {
            drawHorizontal(p, f, reference, referencePen(f));
            if (dim > 0) {
                drawSegment(p, f, dim, f.ylo(), dim, f.yhi(), dimensionPen(f));
            } else if (cao && !r.warning.empty()) {
                f.drawNote((f.xlo() + f.xhi()) / 2, f.yhi(), QString::fromStdString(r.warning),
                           kFitColour);
            }
        },
        std::nullopt, 0.5);
}

void plotRqaWindows(QPainter& p, PLOTDATA& pd, const RqaRunResult& r, int measure) {
    PlotFrame f(p, pd);
    const RqaWindowResult& w = r.windows;
    const auto k = static_cast<std::size_t>(std::clamp(measure, 0, 10));
    if (w.centre.empty()) {
        f.setRanges(0.0, 1.0, 0.0, 1.0);
        if (f.usable()) {
            f.drawDecoration();
            f.drawNote(0.5, 1.0, "no windows: give a window and a step in the parameter window",
                       kFitColour);
        }
        return;
    }
    std::vector<double> x(w.centre.size());
    std::vector<double> y(w.centre.size());
    for (std::size_t i = 0; i < w.centre.size(); ++i) {
        x[i] = w.centre[i] * r.t_sec;
        y[i] = RqaMeasureValues(w.measures[i])[k];
    }
    Curve c{contiguous(y.data(), static_cast<int>(y.size()), 0.0, 1.0), CurveStyle(pd, f, 0),
            QString("%1 per window").arg(kRqaMeasureNames[k])};
    c.view.xdata = x.data();
    c.style.pen.setDashPattern(QList<qreal>{});
    const double whole = RqaMeasureValues(r.whole.measures)[k];
    std::vector<LegendEntry> extra;
    if (std::isfinite(whole)) {
        extra.push_back({QString("whole series: %1").arg(whole, 0, 'g', 4), referencePen(f)});
    }
    estimatorFigure(p, pd, f, {c}, kNaN, kNaN, extra, nothing, [&] {
        if (std::isfinite(whole)) {
            drawHorizontal(p, f, whole, referencePen(f));
        }
    });
}

void plotRqaHistograms(QPainter& p, PLOTDATA& pd, const RqaRunResult& r) {
    const RqaHistograms& h = r.whole.histograms;
    const std::vector<std::int64_t>* const counts[] = {&h.diagonal, &h.vertical, &h.white};
    const char* const names[] = {"diagonal lines", "vertical lines", "white vertical lines"};
    // log10 of the count over log10 of the length, for the lengths that occur.
    std::vector<std::vector<double>> xs, ys;
    for (const auto* c : counts) {
        std::vector<double> x, y;
        for (std::size_t l = 1; l < c->size(); ++l) {
            if ((*c)[l] > 0) {
                x.push_back(std::log10(static_cast<double>(l)));
                y.push_back(std::log10(static_cast<double>((*c)[l])));
            }
        }
        xs.push_back(std::move(x));
        ys.push_back(std::move(y));
    }
    PlotFrame f(p, pd);
    std::vector<Curve> curves;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        Curve c{contiguous(ys[i].data(), static_cast<int>(ys[i].size()), 0.0, 1.0),
                CurveStyle(pd, f, static_cast<int>(i)), names[i]};
        c.view.xdata = xs[i].data();
        c.style.pen.setDashPattern(QList<qreal>{});
        // Markers on the lengths that occur: a line between two of them is no count.
        c.style.lines = true;
        c.style.marker = kDimensionMarkers[i % 3];
        c.style.markerSize = std::max(3.0, f.fontSize() * 0.35);
        curves.push_back(c);
    }
    const RqaMeasures& m = r.whole.measures;
    const std::vector<LegendEntry> extra = {
        {QString("DET = %1, L = %2").arg(m.DET, 0, 'f', 4).arg(m.L, 0, 'f', 2), QPen(Qt::NoPen)},
        {QString("LAM = %1, TT = %2").arg(m.LAM, 0, 'f', 4).arg(m.TT, 0, 'f', 2), QPen(Qt::NoPen)}};
    estimatorFigure(p, pd, f, curves, 0.0, kNaN, extra, nothing, nothing);
}

}  // namespace kov
