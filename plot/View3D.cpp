// The 3-D views: the red-green stereo box and the model view, their frame (Init3DPlot), the
// point buffer and the trackball.
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>

#include "LineRaster.h"
#include "MemoryLimit.h"
#include "PlotFrame.h"
#include "PlotStyle.h"
#include "Traces.h"
#include "plot.h"

namespace kov {

namespace {

constexpr double kCube = 300.0;  // edge of the data cube in view units
constexpr double kHalf = kCube / 2;

int zoomFactor(const PLOTDATA& pd) {
    // The zoom is a whole factor of at least 1: zf 1.1 gives 1, 1.5 gives 5 and 2.0 gives 10.
    // Values of 1.0 and below also give 1.
    return std::max(1, static_cast<int>(std::lround(10.0 * pd.zf - 10.0)));
}

// The projection of the current view: data -> view units (the cube) -> painter units.
struct Projection {
    // Centre of each data range; subtracting it puts the data around the origin, about which the
    // view turns.
    double mid[3] = {};
    double scale[3] = {};
    double cosPhi = 1, sinPhi = 0, cosT = 1, sinT = 0;
    double eyeDistance = 0;  // from the centre
    double eye = 0;          // horizontal eye position (stereo)
    double unitsPerView = 1;
    QPointF centre;

    // View coordinates of a cube point: screen x, screen y (up), depth away from the viewer.
    void view(double u, double v, double w, double& sx, double& sy, double& depth) const {
        // Phi turns the cube about its vertical axis first, then the second angle tilts it. With
        // both angles 0, u runs to the right, w up and v away from the viewer.
        const double x1 = u * cosPhi - v * sinPhi;
        const double y1 = u * sinPhi + v * cosPhi;
        sx = x1;
        sy = w * cosT + y1 * sinT;
        depth = y1 * cosT - w * sinT;
    }
    QPointF cube(double u, double v, double w) const {
        double sx, sy, depth;
        view(u, v, w, sx, sy, depth);
        // Points at the depth of the centre keep their size. With eyeDistance 360, depth 120
        // shrinks by 0.75 and depth -120 grows by 1.5. The lower bound of 1 keeps the divisor
        // positive for points level with the eye or behind it.
        const double f = eyeDistance / std::max(1.0, eyeDistance + depth);
        // The shift is taken out, scaled and put back, so points at depth 0 coincide for both
        // eyes. At f = 0.75 and sx = 0, eyes at -5 and 5 give x = -1.25 and 1.25; this difference
        // makes the depth.
        const double x = (sx - eye) * f + eye;
        return {centre.x() + x * unitsPerView, centre.y() - sy * f * unitsPerView};
    }
    QPointF data(const double* row) const {
        return cube((row[0] - mid[0]) * scale[0], (row[1] - mid[1]) * scale[1],
                    (row[2] - mid[2]) * scale[2]);
    }
};

// The frame of the first three columns of `rows` rows of `cols` values.
INIT3DPLOT frameOf(const double* data, int rows, int cols, const PLOTDATA& pd) {
    INIT3DPLOT in;
    // The first three columns are the axes, so fewer columns, or no rows, leave the frame as
    // constructed, without setting Valid.
    if (!data || rows <= 0 || cols < 3) {
        return in;
    }
    for (int a = 0; a < 3; ++a) {
        in.Min[a] = std::numeric_limits<double>::infinity();
        in.Max[a] = -std::numeric_limits<double>::infinity();
    }
    for (int i = 0; i < rows; ++i) {
        const double* row = data + static_cast<std::size_t>(i) * cols;
        for (int a = 0; a < 3; ++a) {
            if (std::isfinite(row[a])) {
                in.Min[a] = std::min(in.Min[a], row[a]);
                in.Max[a] = std::max(in.Max[a], row[a]);
            }
        }
    }
    double widest = 0;
    for (int a = 0; a < 3; ++a) {
        // True for a column without a finite value, whose bounds are still the infinities. It
        // becomes 0 to 0 and is then widened below to -0.5 to 0.5, so the divisions by the ranges
        // stay finite.
        if (!(in.Min[a] <= in.Max[a])) {
            in.Min[a] = 0;
            in.Max[a] = 0;
        }
        if (in.Max[a] - in.Min[a] <= 0) {
            in.Min[a] -= 0.5;  // a constant column gets a unit range
            in.Max[a] += 0.5;
        }
        widest = std::max(widest, in.Max[a] - in.Min[a]);
    }
    in.AbsoluteMin = std::min({in.Min[0], in.Min[1], in.Min[2]});
    in.AbsoluteMax = std::max({in.Max[0], in.Max[1], in.Max[2]});
    // Step is one scale for all three axes and keeps the proportions; the others fill the cube
    // axis by axis. Ranges of 10, 5 and 2 give Step 30 and scales of 30, 60 and 150.
    in.Step = kCube / widest;
    in.xScale = kCube / (in.Max[0] - in.Min[0]);
    in.yScale = kCube / (in.Max[1] - in.Min[1]);
    in.zScale = kCube / (in.Max[2] - in.Min[2]);
    // The bits of the corner number choose low or high for x, y and z: corner 5 is x high, y low,
    // z high. kEdges relies on this numbering.
    for (int c = 0; c < 8; ++c) {
        in.Cubex[c] = (c & 1) ? kHalf : -kHalf;
        in.Cubey[c] = (c & 2) ? kHalf : -kHalf;
        in.Cubez[c] = (c & 4) ? kHalf : -kHalf;
        in.Cube.x[c] = (c & 1) ? in.Max[0] : in.Min[0];
        in.Cube.y[c] = (c & 2) ? in.Max[1] : in.Min[1];
        in.Cube.z[c] = (c & 4) ? in.Max[2] : in.Min[2];
    }
    // The ninth entry holds the centre of the data, after the eight corners.
    in.Cube.x[8] = (in.Max[0] + in.Min[0]) / 2;
    in.Cube.y[8] = (in.Max[1] + in.Min[1]) / 2;
    in.Cube.z[8] = (in.Max[2] + in.Min[2]) / 2;
    const QRectF area = DrawingArea(pd);
    in.Center[0] = area.center().x();
    in.Center[1] = area.center().y();
    in.Valid = true;
    return in;
}

Projection projection(const PLOTDATA& pd, const INIT3DPLOT& in, const QRectF& box, bool stretch) {
    Projection pr;
    const int k = zoomFactor(pd);
    for (int a = 0; a < 3; ++a) {
        pr.mid[a] = (in.Max[a] + in.Min[a]) / 2;
        const double own = a == 0 ? in.xScale : a == 1 ? in.yScale : in.zScale;
        // The zoom enlarges the data but not the cube corners, which are already in view units. A
        // zoomed cloud therefore grows out of a box that keeps its size.
        pr.scale[a] = (stretch ? own : in.Step) * k;
    }
    const RGBSETTINGS rgb = pd.Rgb ? *pd.Rgb : RGBSETTINGS{};
    pr.cosPhi = std::cos(rgb.phi);
    pr.sinPhi = std::sin(rgb.phi);
    pr.cosT = std::cos(-rgb.theta);
    pr.sinT = std::sin(-rgb.theta);
    // Half the cube's diagonal, about 259.8, is the radius of the sphere around it. Adding at
    // least 1 keeps the eye outside that sphere however small the distance setting is.
    pr.eyeDistance = kHalf * std::sqrt(3.0) + std::max(1, rgb.distance);
    const double sf = pd.sf > 0.1 ? pd.sf : 1.3;
    const double side = std::min(box.width(), box.height());
    // The cube edge is the shorter side / sf, reduced where the perspective of the cube's
    // bounding sphere would not fit the area.
    const double sphere = kHalf * std::sqrt(3.0);
    // The outline of a sphere of radius R seen from distance D has the radius R * D / sqrt(D² -
    // R²) at the centre's depth. For D = 519.6, twice R, that is 300 rather than 259.8.
    const double projected =
        sphere * pr.eyeDistance /
        std::sqrt(std::max(1.0, pr.eyeDistance * pr.eyeDistance - sphere * sphere));
    // In that example the sphere limits the scale to side / 600, which is smaller than the side /
    // 390 that sf = 1.3 asks for.
    pr.unitsPerView = std::min(side / sf / kCube, 0.5 * side / projected);
    pr.centre = box.center();
    return pr;
}

const INIT3DPLOT& frameFor(PLOTDATA& pd, std::span<const double> m, INIT3DPLOT& local) {
    // A frame computed earlier is reused until Valid is cleared, so new data need GetPointMemory
    // or Init3DPlot first, or they are drawn with the old ranges.
    if (pd.pInitStruct && pd.pInitStruct->Valid) {
        return *pd.pInitStruct;
    }
    const int cols = pd.Header->ndim;
    // `local` belongs to the caller and must outlive the returned reference. The row count is cut
    // to what the data really hold, and `cols` must not be 0, which usable3D has checked.
    local =
        frameOf(m.data(), std::min(pd.Header->Size, static_cast<int>(m.size() / cols)), cols, pd);
    return local;
}

// Projected data points into the point buffer, as x, y pairs in painter units.
std::vector<float>& project(PLOTDATA& pd, std::span<const double> m, const Projection& pr,
                            std::vector<float>& xy, std::vector<POINTL>* buffer) {
    const int rows = std::clamp(pd.Header->Size, 0, static_cast<int>(m.size() / pd.Header->ndim));
    const int cols = pd.Header->ndim;
    xy.resize(static_cast<std::size_t>(rows) * 2);
    // The buffer is filled only when it has room for all rows, so an index into it is also a row
    // number.
    const bool keep = buffer && buffer->size() >= static_cast<std::size_t>(rows);
    for (int i = 0; i < rows; ++i) {
        const double* row = m.data() + static_cast<std::size_t>(i) * cols;
        if (!std::isfinite(row[0]) || !std::isfinite(row[1]) || !std::isfinite(row[2])) {
            // NaN in x breaks the line here. The buffer entry of such a row is left as it was.
            xy[2 * i] = std::numeric_limits<float>::quiet_NaN();
            xy[2 * i + 1] = 0;
            continue;
        }
        const QPointF q = pr.data(row);
        xy[2 * i] = static_cast<float>(q.x());
        xy[2 * i + 1] = static_cast<float>(q.y());
        if (keep) {
            (*buffer)[static_cast<std::size_t>(i)] = {
                static_cast<std::int32_t>(std::lround(q.x())),
                static_cast<std::int32_t>(std::lround(q.y()))};
        }
    }
    return xy;
}

// Each pair differs in exactly one bit of the corner number, so it joins two corners along one
// axis: four edges in x, four in y and four in z.
constexpr std::array<std::pair<int, int>, 12> kEdges = {{{0, 1},
                                                         {2, 3},
                                                         {4, 5},
                                                         {6, 7},
                                                         {0, 2},
                                                         {1, 3},
                                                         {4, 6},
                                                         {5, 7},
                                                         {0, 4},
                                                         {1, 5},
                                                         {2, 6},
                                                         {3, 7}}};

void drawBox(QPainter& p, const Projection& pr, const INIT3DPLOT& in, const QPen& pen) {
    p.setPen(pen);
    for (const auto& [a, b] : kEdges) {
        p.drawLine(pr.cube(in.Cubex[a], in.Cubey[a], in.Cubez[a]),
                   pr.cube(in.Cubex[b], in.Cubey[b], in.Cubez[b]));
    }
}

// The twelve box edges as separate runs of x, y pairs in painter units (NaN between edges).
std::vector<float> boxOutline(const Projection& pr, const INIT3DPLOT& in) {
    std::vector<float> xy;
    for (const auto& [a, b] : kEdges) {
        for (const int c : {a, b}) {
            const QPointF q = pr.cube(in.Cubex[c], in.Cubey[c], in.Cubez[c]);
            xy.push_back(static_cast<float>(q.x()));
            xy.push_back(static_cast<float>(q.y()));
        }
        xy.push_back(std::numeric_limits<float>::quiet_NaN());
        xy.push_back(0.0f);
    }
    return xy;
}

bool usable3D(const PLOTDATA& pd, std::span<const double> m) {
    // One complete row of at least three values is required. The drawing functions test this
    // before they divide by ndim or read a row.
    return pd.Header && pd.Header->ndim >= 3 && pd.Header->Size > 0 &&
           m.size() >= static_cast<std::size_t>(pd.Header->ndim);
}

std::vector<QPointF> specialAt(const PLOTDATA& pd, const Projection& pr) {
    std::vector<QPointF> at;
    const PTLSPECIAL* s = pd.pPtlSpecial;
    if (!s || s->ShowFlag == 0) {
        return at;
    }
    const auto nd = static_cast<std::size_t>(pd.Header->ndim);
    // At most five points are taken, and a point needs all its ndim values: with ndim 3, a list of
    // 7 values yields 2 points even if Count is 4.
    for (int i = 0; i < std::clamp(s->Count, 0, 5); ++i) {
        if ((i + 1) * nd <= s->PointList.size()) {
            at.push_back(pr.data(s->PointList.data() + i * nd));
        }
    }
    return at;
}

}  // namespace

void Init3DPlot(const double* data, PLOTDATA& pd) {
    // Without a place for the frame nothing is set, CubeLenght included.
    if (!pd.pInitStruct) {
        return;
    }
    *pd.pInitStruct =
        pd.Header ? frameOf(data, pd.Header->Size, pd.Header->ndim, pd) : INIT3DPLOT{};
    const QRectF area = DrawingArea(pd);
    // The same fallback for sf as in projection; the two must agree for CubeLenght to match the
    // size asked for there.
    const double sf = pd.sf > 0.1 ? pd.sf : 1.3;
    pd.CubeLenght = std::min(area.width(), area.height()) / sf;
}

bool GetPointMemory(PLOTDATA& pd) {
    // The frame is dropped before the early return, so it is recomputed even for plots that keep
    // no points.
    if (pd.pInitStruct) {
        pd.pInitStruct->Valid = false;
    }
    // Having no buffer to fill counts as success; false is returned only when the memory could not
    // be had.
    if (!pd.patl || !pd.Header) {
        return true;
    }
    // Without the memory the plot keeps no points for the mouse; the series stays loaded.
    const auto rows = static_cast<std::size_t>(std::max(0, pd.Header->Size));
    // The old points are given up before the new size is checked and allocated, so both blocks
    // need not exist at once.
    pd.patl->clear();
    pd.patl->shrink_to_fit();
    try {
        if (FitsInMemory(rows, sizeof(POINTL))) {
            pd.patl->assign(rows, POINTL{});
            return true;
        }
    } catch (const std::bad_alloc&) {
        pd.patl->clear();
    }
    return false;
}

void plot3DBox(QPainter& p, PLOTDATA& pd, std::span<const double> m) {
    const QRectF area = DrawingArea(pd);
    // Filled before the checks, so a plot without usable data still shows a black area.
    p.fillRect(area, Qt::black);
    if (!usable3D(pd, m) || area.width() < 8 || area.height() < 8) {
        return;
    }
    INIT3DPLOT local;
    const INIT3DPLOT& in = frameFor(pd, m, local);
    const RGBSETTINGS rgb = pd.Rgb ? *pd.Rgb : RGBSETTINGS{};
    // Zero selects the default shade. The masks leave each eye a single colour channel, so adding
    // the two pictures never mixes one into the other.
    const QRgb red = static_cast<QRgb>(pd.RedValue ? pd.RedValue : 0x900000) & 0xFF0000u;
    const QRgb green = static_cast<QRgb>(pd.GreenValue ? pd.GreenValue : 0x9000) & 0x00FF00u;
    Projection left = projection(pd, in, area, false);
    // Both eyes share one projection and differ only in the horizontal eye position set below.
    Projection right = left;
    left.eye = -rgb.offset / 2.0;
    right.eye = rgb.offset / 2.0;
    std::vector<float> xyL, xyR;
    // Only the left eye's points go into the point buffer; the right eye would overwrite them with
    // shifted positions.
    project(pd, m, left, xyL, pd.patl);
    project(pd, m, right, xyR, nullptr);
    // One unit is 1/500 of the shorter side, so line widths follow the plot: 2 at a side of 1000,
    // and never below 0.5.
    const double unit = std::max(0.5, std::min(area.width(), area.height()) / 500.0);
    const double ppu = PixelsPerUnit(p);
    p.save();
    p.setClipRect(area, Qt::IntersectClip);
    if (RasterDevice(p)) {
        const int w = static_cast<int>(std::ceil(area.width() * ppu));
        const int h = static_cast<int>(std::ceil(area.height() * ppu));
        // The eyes' buffers live from frame to frame of a rotation.
        thread_local Coverage cr(0, 0), cg(0, 0);
        cr.reset(w, h);
        cg.reset(w, h);
        // Converts in place from painter units to pixels relative to the area. It must run once
        // per buffer, and only on this branch, since DrawTrace expects painter units.
        auto toPixels = [&](std::vector<float>& xy) {
            for (std::size_t i = 0; i < xy.size() / 2; ++i) {
                xy[2 * i] = static_cast<float>((xy[2 * i] - area.left()) * ppu);
                xy[2 * i + 1] = static_cast<float>((xy[2 * i + 1] - area.top()) * ppu);
            }
        };
        toPixels(xyL);
        toPixels(xyR);
        const float t = static_cast<float>(std::max(1.0, unit * LineWidthUnits(pd) * ppu));
        cr.polyline(xyL, t, pd.Lines == 1);
        cg.polyline(xyR, t, pd.Lines == 1);
        // Each eye's box edges join its coverage: the eyes are then added per pixel on black
        // and the picture covers the area.
        const auto boxEdges = [&](const Projection& eye) {
            std::vector<float> xy = boxOutline(eye, in);
            toPixels(xy);
            return xy;
        };
        const float edge = static_cast<float>(std::max(1.0, unit * ppu));
        // The box is drawn with lines even when the data are shown as dots.
        cr.polyline(boxEdges(left), edge, true);
        cg.polyline(boxEdges(right), edge, true);
        // Source mode replaces the pixels below instead of blending with them. It is set back
        // before the markers, which are drawn over the finished picture.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        DrawStereo(p, area.topLeft(), cr, red, cg, green, ppu);
    } else {
        // Vector devices have no additive mode: green over red.
        TraceStyle s;
        s.lines = pd.Lines == 1;
        s.pen = QPen(QColor::fromRgb(red), unit * LineWidthUnits(pd));
        drawBox(p, left, in, QPen(QColor::fromRgb(red), unit));
        DrawTrace(p, area, xyL, s);
        s.pen.setColor(QColor::fromRgb(green));
        drawBox(p, right, in, QPen(QColor::fromRgb(green), unit));
        DrawTrace(p, area, xyR, s);
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const PTLSPECIAL* sp = pd.pPtlSpecial;
    if (sp) {
        const QColor c =
            sp->Color >= 1 && sp->Color <= 14 ? ClassicColour(sp->Color) : QColor(Qt::white);
        // The marked points are seen from the middle, with the eye at 0, so each appears once,
        // between its positions in the two eyes' pictures.
        const Projection centre = projection(pd, in, area, false);
        DrawMarkers(p, specialAt(pd, centre), std::clamp(sp->MarkerStyle, 1, 10), 6 * unit, c,
                    unit);
    }
    p.restore();
}

namespace {

// The model view; `plane` draws the section plane z = level (data units) through the cube.
struct ModelOptions {
    bool box = true;
    bool plane = false;
    double level = 0.0;
};

void modelView(QPainter& p, PLOTDATA& pd, std::span<const double> m, const ModelOptions& options) {
    // Nothing is painted here without usable data, and the PlotFrame is not even constructed.
    if (!usable3D(pd, m)) {
        return;
    }
    PlotFrame frame(p, pd);
    const QRectF area = frame.area();
    if (area.width() < 8 || area.height() < 8) {
        return;
    }
    INIT3DPLOT local;
    const INIT3DPLOT& in = frameFor(pd, m, local);
    const MODELLSTRUCT modell = pd.pModell ? *pd.pModell : MODELLSTRUCT{};
    const QFontMetricsF fm(frame.font());
    // Room for the title above and a small margin below. Only the projection uses this smaller
    // box; clipping stays at the full area, so zoomed data may run over the margins.
    QRectF box = area.adjusted(0, fm.height() * 2.2, 0, -fm.height() * 0.5);
    const Projection pr = projection(pd, in, box, modell.Stretch);
    const double unit = frame.unit();
    p.save();
    p.setClipRect(area, Qt::IntersectClip);
    p.setRenderHint(QPainter::Antialiasing);
    const QString title = QString::fromStdString(pd.PlotTitle);
    if (!title.isEmpty()) {
        QFont tf = frame.font();
        tf.setBold(true);
        tf.setPixelSize(static_cast<int>(std::lround(frame.fontSize() * 1.2)));
        p.setFont(tf);
        p.setPen(Qt::black);
        const QFontMetricsF tm(tf);
        p.drawText(QPointF(area.center().x() - tm.horizontalAdvance(title) / 2,
                           area.top() + fm.height() * 0.4 + tm.ascent()),
                   title);
    }
    // There is no depth test: what is drawn later covers what came before. The order is box,
    // plane, shadow, curve, axes, marked points.
    if (options.box) {
        drawBox(p, pr, in, QPen(QColor(170, 170, 170), unit * 0.8));
    }
    if (options.plane) {
        // Same mapping as for the z of a data row: with a centre of 5 and a scale of 30, level 7
        // lies at w = 60. The value is not limited, so a level outside the data range, or a zoom,
        // can put the plane beyond the box.
        const double w = (options.level - pr.mid[2]) * pr.scale[2];
        const double e = kHalf;
        QPolygonF quad(
            {pr.cube(-e, -e, w), pr.cube(e, -e, w), pr.cube(e, e, w), pr.cube(-e, e, w)});
        p.setPen(QPen(QColor(200, 40, 40), unit));
        p.setBrush(QColor(220, 60, 60, 45));
        p.drawPolygon(quad);
        p.setBrush(Qt::NoBrush);
    }
    const int rows = std::clamp(pd.Header->Size, 0, static_cast<int>(m.size() / pd.Header->ndim));
    const int cols = pd.Header->ndim;
    // The shadow is the curve with its third coordinate replaced by the bottom of the cube.
    if (modell.Shadow) {
        std::vector<float> floor(static_cast<std::size_t>(rows) * 2);
        for (int i = 0; i < rows; ++i) {
            const double* row = m.data() + static_cast<std::size_t>(i) * cols;
            // z plays no part in the shadow, so a row that lacks only z still casts one, although
            // it breaks the curve itself.
            if (!std::isfinite(row[0]) || !std::isfinite(row[1])) {
                floor[2 * i] = std::numeric_limits<float>::quiet_NaN();
                continue;
            }
            const QPointF q = pr.cube((row[0] - pr.mid[0]) * pr.scale[0],
                                      (row[1] - pr.mid[1]) * pr.scale[1], -kHalf);
            floor[2 * i] = static_cast<float>(q.x());
            floor[2 * i + 1] = static_cast<float>(q.y());
        }
        TraceStyle shadow;
        shadow.pen = QPen(QColor(185, 185, 185), unit);
        DrawTrace(p, area, floor, shadow);
    }
    std::vector<float> xy;
    // Runs with or without a shadow, as it also fills the point buffer for the current view.
    project(pd, m, pr, xy, pd.patl);
    TraceStyle s = CurveStyle(pd, frame, 0);
    // The curve is drawn solid whatever dashes CurveStyle chose; its colour, width and marker are
    // kept.
    s.pen.setDashPattern(QList<qreal>{});
    s.pen.setStyle(Qt::SolidLine);
    DrawTrace(p, area, xy, s);
    if (modell.Axis) {
        const char* names[3] = {"x", "y", "z"};
        p.setFont(frame.font());
        for (int a = 0; a < 3; ++a) {
            // Each axis starts at the low corner (-150, -150, -150) and ends at 187.5 in its own
            // direction, 37.5 beyond the cube, which leaves room for the arrow and the letter.
            const double end[3] = {a == 0 ? kHalf * 1.25 : -kHalf, a == 1 ? kHalf * 1.25 : -kHalf,
                                   a == 2 ? kHalf * 1.25 : -kHalf};
            const QPointF o = pr.cube(-kHalf, -kHalf, -kHalf);
            const QPointF e = pr.cube(end[0], end[1], end[2]);
            p.setPen(QPen(Qt::black, unit * 1.4));
            p.drawLine(o, e);
            const QPointF dir = e - o;
            // An axis pointing almost at the viewer projects to nearly no length; the lower bound
            // avoids a division by zero and lets the arrowhead shrink with it.
            const double len = std::max(1.0, std::hypot(dir.x(), dir.y()));
            const QPointF u = dir / len;
            const QPointF n(-u.y(), u.x());
            const double ah = fm.height() * 0.45;
            p.setBrush(Qt::black);
            // The head reaches back 0.45 of the font height along the axis and 0.4 of that to each
            // side, with `n` at right angles to `u`.
            p.drawPolygon(QPolygonF({e, e - u * ah + n * ah * 0.4, e - u * ah - n * ah * 0.4}));
            const QPointF at = e + u * fm.height() * 0.6;
            p.drawText(
                QPointF(at.x() - fm.horizontalAdvance(names[a]) / 2, at.y() + fm.ascent() / 2),
                names[a]);
        }
    }
    const PTLSPECIAL* sp = pd.pPtlSpecial;
    if (sp) {
        const QColor c =
            sp->Color >= 1 && sp->Color <= 14 ? ClassicColour(sp->Color) : QColor(Qt::red);
        DrawMarkers(p, specialAt(pd, pr), std::clamp(sp->MarkerStyle, 1, 10),
                    frame.fontSize() * 0.45, c, unit);
    }
    p.restore();
}

}  // namespace

void plot3DModelling(QPainter& p, PLOTDATA& pd, std::span<const double> m) {
    // The empty braces take the defaults of ModelOptions: box on, no section plane.
    modelView(p, pd, m, {});
}

void plotPoincare3D(QPainter& p, PLOTDATA& pd, std::span<const double> m, double level, bool box) {
    modelView(p, pd, m, {box, true, level});
}

void InitTrackBall(QPainter& p, PLOTDATA& pd) {
    const TrackBallCircle ball = TrackBallOf(pd.cxClient, pd.cyClient);
    const int r = ball.radius;
    // Without a positive radius, as a very small client area may give, nothing is drawn.
    if (r <= 0) {
        return;
    }
    // The ball is laid out in client coordinates; x is shifted by the page offset and y goes
    // through DeviceY to reach the painter's system. TrackBallMove converts the mouse position the
    // same way.
    const QPointF c(pd.Pagexoffset + ball.x, DeviceY(pd, ball.y));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(128, 128, 128, 200), 1.0, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    p.drawLine(QPointF(c.x() - 6, c.y()), QPointF(c.x() + 6, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 6), QPointF(c.x(), c.y() + 6));
    p.restore();
}

void TrackBallMove(QPainter& p, PLOTDATA& pd, int x, int y) {
    // The ball comes first so that the spot at the mouse position lies on top of its circle and
    // cross.
    InitTrackBall(p, pd);
    const QPointF at(pd.Pagexoffset + x, DeviceY(pd, y));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 220, 80), 1.5));
    p.setBrush(QColor(255, 220, 80, 90));
    p.drawEllipse(at, 6, 6);
    p.restore();
}

}  // namespace kov
