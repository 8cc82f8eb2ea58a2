/*
 * Draws data series as lines, dots or markers, choosing the method by the number of points and the
 * kind of paint device. DrawColumn handles values over a monotone x: short series become merged
 * polylines, long ones are reduced to an Envelope per pixel column, which is then painted as pixel
 * spans or as polygons. DrawTrace handles points already in painter units, as vectors or, when
 * dense, through a Coverage image. Both vector paths split the data into runs at missing values,
 * thin them with mergeRun and end in drawVectorRuns. Envelopes depend on row order, so parts must
 * be joined in that order.
 */
#include "Traces.h"

#include <QPaintEngine>
#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "FigureRules.h"
#include "LineRaster.h"
#include "PlotStyle.h"

namespace kov {

namespace {

constexpr std::size_t kRasterThreshold = 20000;  // points; fewer go as vectors
// On vector devices (SVG, PDF) a denser cloud goes into one embedded image at the figure's
// resolution, so the file does not grow with the points.
constexpr std::size_t kVectorPointLimit = 4000;

double markerSize(const PlotFrame& f) { return std::max(2.5, f.fontSize() * 0.28); }

// Consecutive points that fall into the same output pixel are merged (the last one kept).
std::vector<QPointF> mergeRun(std::span<const QPointF> run, double ppu) {
    std::vector<QPointF> out;
    out.reserve(run.size());
    // No real point is expected in this pixel, so the first point of the run is kept.
    long long lastX = std::numeric_limits<long long>::min();
    long long lastY = lastX;
    for (std::size_t i = 0; i < run.size(); ++i) {
        const auto px = static_cast<long long>(std::floor(run[i].x() * ppu));
        const auto py = static_cast<long long>(std::floor(run[i].y() * ppu));
        // A repeat in the pixel of the last kept point is dropped, except at the end of the run.
        // Pixels 5, 5, 5, 6 keep the first point and the last.
        if (px == lastX && py == lastY && i + 1 < run.size()) {
            continue;
        }
        // The final point replaces the kept one in its pixel, so the line ends exactly where the
        // data end.
        if (px == lastX && py == lastY && !out.empty()) {
            out.back() = run[i];
            continue;
        }
        out.push_back(run[i]);
        lastX = px;
        lastY = py;
    }
    return out;
}

void drawVectorRuns(QPainter& p, const std::vector<std::vector<QPointF>>& runs,
                    const TraceStyle& s) {
    std::vector<QPointF> markerPoints;
    p.save();
    p.setBrush(Qt::NoBrush);
    for (const auto& run : runs) {
        if (s.lines && run.size() > 1) {
            p.setPen(s.pen);
            p.drawPolyline(run.data(), static_cast<int>(run.size()));
        }
        // A run of one point has no segment to draw, so in line mode it is shown as a marker;
        // otherwise a value between two gaps would vanish.
        if (s.marker != 0 || (s.lines && run.size() == 1)) {
            markerPoints.insert(markerPoints.end(), run.begin(), run.end());
        }
    }
    // Marker 9, the small filled dot, stands in for isolated points of a curve without markers.
    const int code = s.marker != 0 ? s.marker : 9;
    DrawMarkers(p, markerPoints, code, s.markerSize, s.pen.color(),
                std::max(0.5, s.pen.widthF() * 0.8));
    p.restore();
}

constexpr int kRowsPerEnvelopeThread = 1 << 16;

// The envelope of rows [i0, i1) of `c`.
Envelope rowEnvelope(const PlotFrame& f, const ColumnView& c, int columns, double ppu, int i0,
                     int i1) {
    Envelope env(columns);
    const double left = f.plotRect().left();
    for (int i = i0; i < i1; ++i) {
        const double y = c.y(i);
        const double x = c.x(i);
        if (!std::isfinite(y) || !std::isfinite(x)) {
            continue;
        }
        // A row exactly on the right edge would give index `columns`; the clamp puts it into the
        // last column. Rows beyond either side land in the edge columns too.
        const int col = std::clamp(static_cast<int>((f.X(x) - left) * ppu), 0, columns - 1);
        env.add(static_cast<std::size_t>(col), y);
    }
    return env;
}

}  // namespace

// `hi` and `last` are copied from `lo`, which works because `lo` is declared first in the struct.
// NaN marks a column without rows.
Envelope::Envelope(int columns)
    : lo(static_cast<std::size_t>(std::max(0, columns)), std::numeric_limits<double>::quiet_NaN()),
      hi(lo),
      last(lo) {}

void Envelope::merge(std::size_t k, double low, double high, double final) {
    // Testing `lo` alone is enough, since `lo` and `hi` are set together.
    if (std::isnan(lo[k])) {
        lo[k] = low;
        hi[k] = high;
    } else {
        lo[k] = std::min(lo[k], low);
        hi[k] = std::max(hi[k], high);
    }
    // The newest value simply overwrites the old one, so calls must come in row order.
    last[k] = final;
}

void Envelope::append(const Envelope& later) {
    for (std::size_t k = 0; k < lo.size(); ++k) {
        // Without this test an empty column of the later part would overwrite `last` with NaN and
        // lose the join to the next column.
        if (!std::isnan(later.lo[k])) {
            merge(k, later.lo[k], later.hi[k], later.last[k]);
        }
    }
}

std::pair<double, double> Envelope::drawnRange(std::size_t k, bool lines) const {
    // If the column before ended at 5 and this one spans 1 to 3, the result is 1 to 5. After an
    // empty column there is nothing to join, so a gap stays open.
    if (lines && k > 0 && !std::isnan(last[k - 1])) {
        return {std::min(lo[k], last[k - 1]), std::max(hi[k], last[k - 1])};
    }
    return {lo[k], hi[k]};
}

Envelope ColumnEnvelope(const PlotFrame& f, const ColumnView& c, int columns, double ppu,
                        unsigned threads) {
    const unsigned cores = threads ? threads : std::max(1u, std::thread::hardware_concurrency());
    // Each part should have at least 65536 rows: 200000 rows use at most 3 parts, and fewer than
    // 131072 use one.
    const unsigned n = std::clamp<unsigned>(
        cores, 1u, static_cast<unsigned>(std::max(1, c.n / kRowsPerEnvelopeThread)));
    std::vector<Envelope> parts(n, Envelope(0));
    ForBands(c.n, n, [&](unsigned band, int i0, int i1) {
        // Each band writes to its own slot, so the parts need no lock.
        parts[band] = rowEnvelope(f, c, columns, ppu, i0, i1);
    });
    for (unsigned t = 1; t < n; ++t) {
        parts[0].append(parts[t]);
    }
    // An element of a vector is not moved on return by itself; without std::move the three arrays
    // would be copied.
    return std::move(parts[0]);
}

bool RasterDevice(const QPainter& p) {
    const QPaintEngine* e = p.paintEngine();
    return e && e->type() == QPaintEngine::Raster;
}

void ExtendRange(const ColumnView& c, double& lo, double& hi) {
    // The bounds are only widened, so several columns can be gathered by calling this in turn. The
    // caller supplies the starting values.
    for (int i = 0; i < c.n; ++i) {
        const double v = c.y(i);
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
}

void ExtendXRange(const ColumnView& c, double& lo, double& hi) {
    if (!c.xdata) {
        if (c.n > 0) {
            // x0 + i dx: the ends are the range.
            lo = std::min({lo, c.x(0), c.x(c.n - 1)});
            hi = std::max({hi, c.x(0), c.x(c.n - 1)});
        }
        return;
    }
    for (int i = 0; i < c.n; ++i) {
        const double v = c.x(i);
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
}

TraceStyle CurveStyle(const PLOTDATA& pd, const PlotFrame& f, int n) {
    TraceStyle s;
    s.pen = CurvePen(pd, CurveColour(pd, n), f.unit());
    const QList<qreal> cycleDashes = CycleDashes(n);
    // The dashes of the colour cycle apply only where the line type left the pen solid; a chosen
    // dash pattern is kept.
    if (s.pen.style() == Qt::SolidLine && !cycleDashes.isEmpty()) {
        s.pen.setCapStyle(Qt::FlatCap);
        s.pen.setDashPattern(cycleDashes);
    }
    const int code = MarkerCode(pd);
    s.marker = code == kBlankMarker ? 0 : code;
    s.lines = pd.Lines == 1;
    s.markerSize = markerSize(f);
    if (!s.lines && s.marker == 0) {
        s.marker = 9;  // neither lines nor a marker would draw nothing: dots
    }
    return s;
}

void DrawColumn(QPainter& p, const PlotFrame& f, const ColumnView& c, const TraceStyle& s) {
    if (c.n <= 0) {
        return;
    }
    const QRectF rect = f.plotRect();
    const double ppu = PixelsPerUnit(p);
    const int columns = std::max(1, static_cast<int>(std::ceil(rect.width() * ppu)));
    // Up to two rows per pixel column an envelope saves nothing: at 800 columns, series of up to
    // 1600 rows are drawn point by point.
    if (c.n <= 2 * columns) {
        std::vector<std::vector<QPointF>> runs(1);
        for (int i = 0; i < c.n; ++i) {
            const double x = c.x(i);
            const double y = c.y(i);
            if (!std::isfinite(x) || !std::isfinite(y)) {
                // A new run starts only after a filled one, so a long stretch of missing values
                // adds a single break.
                if (!runs.back().empty()) {
                    runs.emplace_back();
                }
                continue;
            }
            runs.back().emplace_back(f.X(x), f.Y(y));
        }
        for (auto& run : runs) {
            run = mergeRun(run, ppu);
        }
        drawVectorRuns(p, runs, s);
        return;
    }
    // Envelope: per output column the min and max of its rows, joined to the column before.
    const Envelope env = ColumnEnvelope(f, c, columns, ppu);
    if (RasterDevice(p)) {
        // Pixels: each column's span, widened to the line's width by taking the union of
        // its neighbours, straight into an image built row by row.
        const int rows = static_cast<int>(std::ceil(rect.height() * ppu));
        const float t = static_cast<float>(std::max(1.0, s.pen.widthF() * ppu));
        const int width = std::max(1, static_cast<int>(std::lround(t)));
        constexpr float kEmpty = std::numeric_limits<float>::infinity();
        // An untouched column keeps top above bottom in value (+infinity against -infinity), which
        // is an empty span, and min and max work without a special first case.
        std::vector<float> top(static_cast<std::size_t>(columns), kEmpty),
            bottom(top.size(), -kEmpty);
        for (int col = 0; col < columns; ++col) {
            const auto k = static_cast<std::size_t>(col);
            if (std::isnan(env.lo[k])) {
                continue;
            }
            const auto [a, b] = env.drawnRange(k, s.lines);
            // Painter y grows downward, so the high value `b` gives the top edge. Half the line
            // thickness is added at each end.
            const float y0 = static_cast<float>((f.Y(b) - rect.top()) * ppu) - t / 2;
            const float y1 = static_cast<float>((f.Y(a) - rect.top()) * ppu) + t / 2;
            // A width of 3 covers one neighbour on each side; an even width puts the extra column
            // on the right, so 4 covers one left and two right.
            for (int j = std::max(0, col - (width - 1) / 2);
                 j <= std::min(columns - 1, col + width / 2); ++j) {
                top[static_cast<std::size_t>(j)] = std::min(top[static_cast<std::size_t>(j)], y0);
                bottom[static_cast<std::size_t>(j)] =
                    std::max(bottom[static_cast<std::size_t>(j)], y1);
            }
        }
        DrawSpans(p, rect.topLeft(), top, bottom, rows, s.pen.color(), ppu);
        return;
    }
    std::vector<QPolygonF> polygons;
    QPolygonF upper, lower;
    // Closes one connected stretch: the upper edge from left to right, then the lower edge back,
    // forms a single outline.
    auto flush = [&] {
        if (!upper.isEmpty()) {
            std::reverse(lower.begin(), lower.end());
            polygons.push_back(upper + lower);
        }
        upper.clear();
        lower.clear();
    };
    for (int col = 0; col < columns; ++col) {
        const auto k = static_cast<std::size_t>(col);
        if (std::isnan(env.lo[k])) {
            if (!s.lines) {
                continue;
            }
            // A column without rows ends the polygon, so the fill does not bridge a gap in the
            // data.
            flush();
            continue;
        }
        const auto [a, b] = env.drawnRange(k, s.lines);
        // The middle of the pixel column, in painter units.
        const double x = rect.left() + (col + 0.5) / ppu;
        if (!s.lines) {
            polygons.push_back(QPolygonF({QPointF(x, f.Y(b)), QPointF(x, f.Y(a))}));
            continue;
        }
        upper << QPointF(x, f.Y(b));
        lower << QPointF(x, f.Y(a));
    }
    flush();
    p.save();
    // The outline is stroked solid because the dashes of many folded strokes have no meaning on an
    // envelope. The stroke also gives the shape the line's thickness.
    QPen pen = s.pen;
    pen.setDashPattern(QList<qreal>{});
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(s.lines ? QBrush(pen.color()) : Qt::NoBrush);
    for (const QPolygonF& poly : polygons) {
        // Two points are a single column: a dot-mode span, or a line stretch only one column wide,
        // which has no area to fill.
        if (poly.size() == 2) {
            p.drawLine(poly[0], poly[1]);
        } else {
            p.drawPolygon(poly);
        }
    }
    p.restore();
}

void DrawTrace(QPainter& p, const QRectF& clip, std::span<const float> xy, const TraceStyle& s) {
    const std::size_t n = xy.size() / 2;
    if (n == 0) {
        return;
    }
    const double ppu = PixelsPerUnit(p);
    const bool dense = RasterDevice(p) ? n >= kRasterThreshold : n > kVectorPointLimit;
    // The image path draws plain lines or plain dots. A curve with other markers, or with lines
    // and dots together, stays on the vector path however dense it is.
    if (dense && (s.marker == 0 || (s.marker == 9 && !s.lines))) {
        const int w = static_cast<int>(std::ceil(clip.width() * ppu));
        const int h = static_cast<int>(std::ceil(clip.height() * ppu));
        std::vector<float> pix(xy.size());
        for (std::size_t i = 0; i < n; ++i) {
            // A NaN x stays NaN through this shift and scaling, so the breaks between runs survive
            // the conversion to pixels.
            pix[2 * i] = static_cast<float>((xy[2 * i] - clip.left()) * ppu);
            pix[2 * i + 1] = static_cast<float>((xy[2 * i + 1] - clip.top()) * ppu);
        }
        Coverage cov(w, h);
        cov.polyline(pix, static_cast<float>(std::max(1.0, s.pen.widthF() * ppu)), s.lines);
        const QImage img = CoverageImage(cov, s.pen.color(), ppu);
        p.drawImage(clip.topLeft(), img);
        return;
    }
    std::vector<std::vector<QPointF>> runs(1);
    for (std::size_t i = 0; i < n; ++i) {
        // Only x is tested: a producer of these pairs must mark a break there, whatever y holds.
        if (std::isnan(xy[2 * i])) {
            if (!runs.back().empty()) {
                runs.emplace_back();
            }
            continue;
        }
        runs.back().emplace_back(xy[2 * i], xy[2 * i + 1]);
    }
    for (auto& run : runs) {
        run = mergeRun(run, ppu);
    }
    drawVectorRuns(p, runs, s);
}

}  // namespace kov
