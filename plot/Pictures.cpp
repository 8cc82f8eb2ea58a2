// The pictures: the recurrence plot with its fixed layout, the Lyapunov convergence raster and
// the start logo.
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "FigureRules.h"
#include "LineRaster.h"
#include "PlotFrame.h"
#include "Traces.h"
#include "plot.h"

namespace kov {

namespace {

// Box-averaged reduction of an indexed picture (rows bottom-up) to at most tw x th pixels, as a
// top-down RGB image ready to draw.
QImage reducePicture(const std::vector<std::uint8_t>& idx, int w, int h,
                     const std::vector<QRgb>& table, int tw, int th) {
    // The result is never larger than the source; enlarging is left to drawImage. Both w and h
    // must be at least 1 for the clamp, and idx must hold w * h entries, which the callers check
    // beforehand.
    const int ow = std::clamp(tw, 1, w);
    const int oh = std::clamp(th, 1, h);
    QImage out(ow, oh, QImage::Format_RGB32);
    // At full size there is nothing to average, so this path only looks up the colours and turns
    // the rows over.
    if (ow == w && oh == h) {
        for (int y = 0; y < h; ++y) {
            // Source row 0 is the bottom of the picture and so lands on the last scan line.
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(h - 1 - y));
            const std::uint8_t* src = idx.data() + static_cast<std::size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                line[x] = table[src[x] < table.size() ? src[x] : 0];
            }
        }
        return out;
    }
    // Output column of every input column; output rows in bands on every core.
    std::vector<std::uint32_t> column(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
        // The product is formed in 64 bits so that a wide picture cannot overflow it. With w =
        // 1000 and ow = 250, input column 7 goes to output column 1.
        column[static_cast<std::size_t>(x)] =
            static_cast<std::uint32_t>(static_cast<long long>(x) * ow / w);
    }
    // bits() may detach the image's data, so the pointer is fetched once here and not inside the
    // bands.
    uchar* bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    // A band has its own sums and writes just the output rows from band0 up to but not including
    // band1. What the bands share, the source, the palette and the column map, is only read, so no
    // lock is needed.
    ForRowBands(oh, [&](int band0, int band1) {
        std::vector<std::uint32_t> r(static_cast<std::size_t>(ow)), g(r), b(r), n(r);
        for (int oy = band0; oy < band1; ++oy) {
            std::fill(r.begin(), r.end(), 0);
            std::fill(g.begin(), g.end(), 0);
            std::fill(b.begin(), b.end(), 0);
            std::fill(n.begin(), n.end(), 0);
            // The end of one box is the start of the next, so no source row is lost or counted
            // twice. With h = 10 and oh = 4 the boxes start at rows 0, 2, 5 and 7 and hold 2, 3, 2
            // and 3 rows.
            const int y0 = static_cast<int>(static_cast<long long>(oy) * h / oh);
            const int y1 = static_cast<int>(static_cast<long long>(oy + 1) * h / oh);
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* src = idx.data() + static_cast<std::size_t>(y) * w;
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t ox = column[static_cast<std::size_t>(x)];
                    const QRgb c = table[src[x] < table.size() ? src[x] : 0];
                    r[ox] += qRed(c);
                    g[ox] += qGreen(c);
                    b[ox] += qBlue(c);
                    ++n[ox];
                }
            }
            auto* line = reinterpret_cast<QRgb*>(bits + (oh - 1 - oy) * stride);
            for (int ox = 0; ox < ow; ++ox) {
                const auto k = static_cast<std::size_t>(ox);
                // Since ow <= w and oh <= h, a box holds at least one source pixel; the lower
                // bound of 1 merely keeps the division defined.
                const std::uint32_t c = std::max<std::uint32_t>(1, n[k]);
                line[ox] = qRgb(static_cast<int>(r[k] / c), static_cast<int>(g[k] / c),
                                static_cast<int>(b[k] / c));
            }
        }
    });
    return out;
}

// A hash of the picture's indexes, eight at a time.
std::uint64_t pictureHash(const std::vector<std::uint8_t>& v) {
    std::uint64_t h = 1469598103934665603ull;
    std::size_t i = 0;
    for (; i + 8 <= v.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, v.data() + i, 8);
        h = (h ^ word) * 1099511628211ull;
    }
    for (; i < v.size(); ++i) {
        h = (h ^ v[i]) * 1099511628211ull;
    }
    return h;
}

// Palette index i of n takes the colour map at i / (n - 1).
std::vector<QRgb> MapTable(int n) {
    std::vector<QRgb> table;
    for (int i = 0; i < n; ++i) {
        table.push_back(MapColour(static_cast<double>(i) / std::max(1, n - 1)).rgb());
    }
    return table;
}

// The colour bar right of the plot: the map from lo (bottom) to hi, ticks and values on its
// right, its title rotated beside them.
void drawColourBar(QPainter& p, const PlotFrame& f, double lo, double hi, const QString& title) {
    const QRectF bar = f.colourBarRect();
    if (bar.height() < 4) {
        return;
    }
    const QFontMetricsF fm(f.font());
    const double gap = fm.height() * 0.4;
    const double tick = fm.height() * 0.35;
    p.save();
    QImage ramp(1, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y) {
        ramp.setPixel(0, y, MapColour(1.0 - y / 255.0).rgb());
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(bar, ramp);
    p.setPen(QPen(Qt::black, f.unit()));
    p.setBrush(Qt::NoBrush);
    p.drawRect(bar);
    p.setFont(f.font());
    double widest = 0;
    if (hi > lo && std::isfinite(lo) && std::isfinite(hi)) {
        const double step =
            NiceStep(hi - lo, std::clamp(bar.height() / (fm.height() * 2.5), 2.0, 8.0));
        const std::vector<double> ticks = TickValues(lo, hi, step);
        const QStringList labels = TickLabels(ticks, step);
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const double y = bar.bottom() - (ticks[i] - lo) / (hi - lo) * bar.height();
            p.drawLine(QPointF(bar.right(), y), QPointF(bar.right() + tick, y));
            const QString& text = labels[static_cast<qsizetype>(i)];
            widest = std::max(widest, fm.horizontalAdvance(text));
            p.drawText(
                QPointF(bar.right() + tick + gap * 0.5, y + fm.ascent() * 0.5 - fm.descent() * 0.3),
                text);
        }
    }
    const double titleX = bar.right() + tick + gap + widest;
    if (title.size() <= 2) {
        // A symbol stands upright.
        p.drawText(QPointF(titleX + gap * 1.5, bar.center().y() + fm.ascent() * 0.5), title);
    } else {
        const double w = fm.horizontalAdvance(title);
        p.translate(titleX + fm.ascent(), bar.center().y() - w / 2);
        p.rotate(90);
        p.drawText(QPointF(0, 0), title);
    }
    p.restore();
}

// The reduced recurrence picture of the last paint, rebuilt only when the picture or the
// target size changed.
QImage cachedRecurrence(const RECUR& r, int tw, int th) {
    struct Cache {
        std::mutex mutex;
        const void* data = nullptr;
        std::size_t size = 0;
        int x = 0, y = 0, tw = 0, th = 0;
        std::uint64_t hash = 0;
        QImage image;
    };
    static Cache cache;
    std::lock_guard lock(cache.mutex);
    const bool same = cache.data == r.image.data() && cache.size == r.image.size() &&
                      cache.x == r.x_size && cache.y == r.y_size && cache.tw == tw &&
                      cache.th == th;
    if (same && cache.hash == pictureHash(r.image)) {
        return cache.image;
    }
    cache.image = reducePicture(r.image, r.x_size, r.y_size, MapTable(kRecurPaletteSize), tw, th);
    cache.data = r.image.data();
    cache.size = r.image.size();
    cache.x = r.x_size;
    cache.y = r.y_size;
    cache.tw = tw;
    cache.th = th;
    cache.hash = pictureHash(r.image);
    return cache.image;
}

}  // namespace

int PlotRecurrence(QPainter& p, PLOTDATA& pd, const RECUR& r) {
    if (r.x_size <= 0 || r.y_size <= 0 ||
        r.image.size() < static_cast<std::size_t>(r.x_size) * r.y_size) {
        return 2;
    }
    // Pel i of a row is time i, row j is lag j (samples).
    const double t = pd.Header && pd.Header->t_sec > 0 ? pd.Header->t_sec : 0.0;
    PlotFrame f(p, pd);
    f.setColourBar(true);
    f.setSquare(pd.SquarePictures);
    const bool generic = pd.PlotxLabel == "Number of Points";
    f.setAxisTexts(generic ? QString(t > 0 ? "Time t [s]" : "Time [samples]") : QString(),
                   pd.PlotyLabel == "Number of Points" ? QString("Lag j [samples]") : QString());
    f.setRanges(0, r.x_size * (t > 0 ? t : 1.0), 0, r.y_size, false);
    if (!f.usable()) {
        return 2;
    }
    const QRectF target = f.plotRect();
    // A vector copy gets the picture at 300 dots per inch of its size at least (units of a
    // point in a figure, of a pixel elsewhere).
    const double ppu =
        RasterDevice(p) ? PixelsPerUnit(p) : std::max(PixelsPerUnit(p), 300.0 / 72.0);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target, cachedRecurrence(r, static_cast<int>(std::ceil(target.width() * ppu)),
                                         static_cast<int>(std::ceil(target.height() * ppu))));
    p.restore();
    f.drawDecoration();
    drawColourBar(p, f, 0.0, r.Dmax, "Distance");
    f.fillMouse(pd);
    return 2;
}

void plotLyaBif(QPainter& p, PLOTDATA& pd, const LYABIFSTRUCT& bif) {
    const int w = bif.cx > 0 ? bif.cx : 640;
    const int h = kLyaBifHeight;
    if (bif.Raster.size() < static_cast<std::size_t>(w) * h) {
        return;
    }
    PlotFrame f(p, pd);
    f.setColourBar(true);
    f.setSquare(pd.SquarePictures);
    // Only the windows' rows are data; the rows above them hold the legend boxes, which the
    // colour bar replaces.
    const int rows = kLyaBifWindows;
    f.setRanges(0, w, 0, rows, false);
    if (!f.usable()) {
        return;
    }
    // Index 0 ... 63 run along the map; 64 is the top value and the background (no value).
    std::vector<QRgb> table = MapTable(kLyaBifColours - 1);
    table.push_back(qRgb(200, 200, 200));
    const std::vector<std::uint8_t> data(
        bif.Raster.begin(), bif.Raster.begin() + static_cast<std::ptrdiff_t>(w) * rows);
    const QImage img = reducePicture(data, w, rows, table, w, rows);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(f.plotRect(), img);
    p.restore();
    f.drawDecoration();
    drawColourBar(p, f, std::min(bif.LMin, bif.LMax), std::max(bif.LMin, bif.LMax),
                  QString::fromUtf8("\u03bb"));
}

void DrawLogo(QPainter& p, const PLOTDATA& pd) {
    const QRectF area = DrawingArea(pd);
    // The box has a fixed size. In a client smaller than that it overhangs the area, and the clip
    // below cuts it off.
    const QRectF box((pd.cxClient - 457) / 2.0 + pd.Pagexoffset,
                     (pd.cyClient - 265) / 2.0 + area.top(), 457, 265);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(area, Qt::IntersectClip);
    p.setPen(QPen(QColor(60, 60, 90), 1.0));
    p.setBrush(QColor(246, 247, 251));
    p.drawRoundedRect(box, 8, 8);
    // A Lorenz trajectory, integrated with the classical fourth-order Runge-Kutta step.
    auto f = [](const double* s, double* d) {
        d[0] = 10.0 * (s[1] - s[0]);
        d[1] = s[0] * (28.0 - s[2]) - s[1];
        d[2] = s[0] * s[1] - 8.0 / 3.0 * s[2];
    };
    double s[3] = {1.0, 1.0, 20.0};
    QPainterPath path;
    const double dt = 0.01;
    // 4000 steps of 0.01 cover 40 time units. k1 to k4 are the slopes at the start, twice at the
    // middle and at the end of a step, and t holds the trial state for the next slope.
    for (int i = 0; i < 4000; ++i) {
        double k1[3], k2[3], k3[3], k4[3], t[3];
        f(s, k1);
        for (int j = 0; j < 3; ++j) t[j] = s[j] + dt / 2 * k1[j];
        f(t, k2);
        for (int j = 0; j < 3; ++j) t[j] = s[j] + dt / 2 * k2[j];
        f(t, k3);
        for (int j = 0; j < 3; ++j) t[j] = s[j] + dt * k3[j];
        f(t, k4);
        for (int j = 0; j < 3; ++j) s[j] += dt / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
        // The first coordinate runs to the right and the third upward. A third coordinate of 40
        // lies 22 + 168 = 190 units above the bottom, inside the 265 of the box.
        const QPointF q(box.left() + 345 + s[0] * 4.8, box.bottom() - 22 - s[2] * 4.2);
        if (i == 0)
            path.moveTo(q);
        else
            path.lineTo(q);
    }
    p.setPen(QPen(QColor(30, 80, 170, 170), 0.8));
    // The brush of the box is still set and would fill the trajectory.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    QFont title("Liberation Serif");
    title.setPixelSize(44);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(30, 30, 60));
    p.drawText(QPointF(box.left() + 24, box.top() + 80), "Kovalin");
    QFont sub("Liberation Sans");
    sub.setPixelSize(14);
    p.setFont(sub);
    p.drawText(QPointF(box.left() + 26, box.top() + 108), "Nonlinear time-series analysis");
    p.restore();
}

}  // namespace kov
