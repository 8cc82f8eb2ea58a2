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

#include "LineRaster.h"
#include "PlotFrame.h"
#include "plot.h"

namespace kov {

namespace {

// Box-averaged reduction of an indexed picture (rows bottom-up) to at most tw x th pixels, as a
// top-down RGB image ready to draw.
QImage reducePicture(const std::vector<std::uint8_t>& idx, int w, int h,
                     const std::vector<QRgb>& table, int tw, int th) {
    const int ow = std::clamp(tw, 1, w);
    const int oh = std::clamp(th, 1, h);
    QImage out(ow, oh, QImage::Format_RGB32);
    if (ow == w && oh == h) {
        for (int y = 0; y < h; ++y) {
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
        column[static_cast<std::size_t>(x)] =
            static_cast<std::uint32_t>(static_cast<long long>(x) * ow / w);
    }
    uchar* bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    ForRowBands(oh, [&](int band0, int band1) {
        std::vector<std::uint32_t> r(static_cast<std::size_t>(ow)), g(r), b(r), n(r);
        for (int oy = band0; oy < band1; ++oy) {
            std::fill(r.begin(), r.end(), 0);
            std::fill(g.begin(), g.end(), 0);
            std::fill(b.begin(), b.end(), 0);
            std::fill(n.begin(), n.end(), 0);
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
    std::vector<QRgb> table;
    for (const RGB2& e : r.rgb2) {
        table.push_back(qRgb(e.bRed, e.bGreen, e.bBlue));
    }
    cache.image = reducePicture(r.image, r.x_size, r.y_size, table, tw, th);
    cache.data = r.image.data();
    cache.size = r.image.size();
    cache.x = r.x_size;
    cache.y = r.y_size;
    cache.tw = tw;
    cache.th = th;
    cache.hash = pictureHash(r.image);
    return cache.image;
}

// A font whose character box is `height` units high and whose text `sample` is `width` wide.
QFont boxFont(const QString& family, bool bold, double height, const QString& sample,
              double width) {
    QFont f(family);
    f.setBold(bold);
    f.setPixelSize(std::max(1, static_cast<int>(height)));
    const double natural = QFontMetricsF(f).horizontalAdvance(sample);
    if (natural > 0 && width > 0) {
        f.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * width / natural)), 1, 4000));
    }
    return f;
}

// The recurrence plot's character boxes grow with the client; in a large client they stop at
// these heights (painter units) so the texts read like the other plots' texts.
constexpr double kTitleMax = 26;
constexpr double kLabelMax = 20;
constexpr double kTickMax = 15;

int boxHeight(double height, double cap) {
    return std::max(1, static_cast<int>(std::min(height, cap)));
}

int decimalExponent(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%e", v);
    const char* e = std::strchr(buf, 'e');
    return e ? std::atoi(e + 1) : 0;
}

QString tickText(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return QString::fromLatin1(buf).left(5);
}

}  // namespace

int PlotRecurrence(QPainter& p, PLOTDATA& pd, const RECUR& r) {
    const int W = pd.cxClient;
    const int H = pd.cyClient - kStatusStrip;
    const int mx = static_cast<int>(W * 1.5 * 0.08);
    const int my = static_cast<int>(H * 1.5 * 0.1);
    if (W <= 2 * mx || H <= 2 * my || r.x_size <= 0 || r.y_size <= 0 ||
        r.image.size() < static_cast<std::size_t>(r.x_size) * r.y_size) {
        return 2;
    }
    // Window positions are y-up; texts are moved by the page offsets, the picture by
    // (Pagexoffset, Pageyoffset - 25) like every other drawing.
    auto pos = [&](double x, double y) { return QPointF(pd.Pagexoffset + x, DeviceY(pd, y + 25)); };
    const QRectF target(QPointF(pd.Pagexoffset + mx, DeviceY(pd, H - my + 50)),
                        QPointF(pd.Pagexoffset + W - mx, DeviceY(pd, my + 25)));
    const double ppu = PixelsPerUnit(p);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target, cachedRecurrence(r, static_cast<int>(std::ceil(target.width() * ppu)),
                                         static_cast<int>(std::ceil(target.height() * ppu))));
    // The read-out follows the tick labels: 0 ... x_size from mx to W - mx, 0 ... y_size from
    // my to H - my.
    FillMouse(pd, QRectF(pos(mx, H - my), pos(W - mx, my)), 0, r.x_size, 0, r.y_size);
    p.setPen(Qt::black);
    const int b = pd.grid == 1020 ? 5 : std::max(2, pd.grid - 1018);
    const QRectF area = DrawingArea(pd);

    const QString title = QString::fromStdString(pd.PlotTitle);
    // Font 1: the character box is the text's height, its width 0.9 of the natural width.
    QFont titleFont("Liberation Serif");
    titleFont.setPixelSize(boxHeight(my / 1.5, kTitleMax));
    titleFont.setStretch(90);
    p.setFont(titleFont);
    QFontMetricsF tm(titleFont);
    QPointF at = pos(0, pd.cyClient - my / 1.5);
    // The baseline keeps the title inside the drawing area.
    at.setY(std::max(at.y(), area.top() + tm.ascent()));
    p.drawText(
        QPointF(pd.Pagexoffset + mx + (W - 2 * mx - tm.horizontalAdvance(title)) / 2, at.y()),
        title);

    QFont labelFont("Liberation Serif");
    labelFont.setPixelSize(boxHeight(mx / 3, kLabelMax));
    labelFont.setStretch(90);
    p.setFont(labelFont);
    const QFontMetricsF lm(labelFont);
    const QString xLabel = QString::fromStdString(pd.PlotxLabel);
    p.drawText(QPointF(pd.Pagexoffset + mx + (W - 2 * mx - lm.horizontalAdvance(xLabel)) / 2,
                       pos(0, my / 4.0).y()),
               xLabel);
    const QString yLabel = QString::fromStdString(pd.PlotyLabel);
    p.save();
    const double yMid = pos(0, (my + pd.cyClient - my) / 2.0).y();
    p.translate(std::max(pd.Pagexoffset + mx / 4.0, area.left() + lm.ascent()),
                yMid + lm.horizontalAdvance(yLabel) / 2);
    p.rotate(-90);
    p.drawText(QPointF(0, 0), yLabel);
    p.restore();

    // Font 2: the box of "x10E-000" is mx wide and a quarter of that high.
    const double tickBox = std::min(mx / 4.0, kTickMax);
    const QFont f2 = boxFont("Liberation Mono", true, tickBox, "x10E-000", 4 * tickBox);
    p.setFont(f2);
    const int ex = std::max(decimalExponent(0.0), decimalExponent(r.x_size));
    const int ey = std::max(decimalExponent(0.0), decimalExponent(r.y_size));
    p.drawText(pos(mx + mx / 5, pd.cyClient - my + 5), QString("x10E%1").arg(ey));
    p.drawText(pos(W - mx + 5, my + my / 5), QString("x10E%1").arg(ex));
    for (int i = 0; i < b; ++i) {
        const double vy = (static_cast<double>(i) * r.y_size / (b - 1)) / std::pow(10.0, ey);
        const double vx = (static_cast<double>(i) * r.x_size / (b - 1)) / std::pow(10.0, ex);
        p.drawText(pos(mx / 3, my + i * (H - 2 * my) / (b - 1)), tickText(vy));
        p.drawText(pos(mx + i * (W - 2 * mx) / (b - 1), my - 2 * ((mx - mx / 10) / 8)),
                   tickText(vx));
    }
    p.restore();
    return 2;
}

void plotLyaBif(QPainter& p, PLOTDATA& pd, const LYABIFSTRUCT& bif) {
    const int w = bif.cx > 0 ? bif.cx : 640;
    const int h = kLyaBifHeight;
    if (bif.Raster.size() < static_cast<std::size_t>(w) * h) {
        return;
    }
    PlotFrame f(p, pd);
    f.setRanges(0, w, 0, h, false);
    if (!f.usable()) {
        return;
    }
    std::vector<QRgb> table;
    for (const RGB2& e : bif.rgb2) {
        table.push_back(qRgb(e.bRed, e.bGreen, e.bBlue));
    }
    const QImage img = reducePicture(bif.Raster, w, h, table, w, h);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(f.plotRect(), img);
    p.restore();
    f.drawDecoration();
    // The colour legend lies in rows 57 and 58: its two ends carry the value range.
    const QFontMetricsF fm(f.font());
    p.save();
    p.setFont(f.font());
    p.setPen(Qt::black);
    const QString lo = QString::number(bif.LMin, 'f', 3);
    const QString hi = QString::number(bif.LMax, 'f', 3);
    const double y = f.plotRect().top() - fm.descent() - 2;
    p.drawText(QPointF(f.X(0), y), lo);
    p.drawText(QPointF(f.X(637) - fm.horizontalAdvance(hi), y), hi);
    p.restore();
}

void DrawLogo(QPainter& p, const PLOTDATA& pd) {
    const QRectF area = DrawingArea(pd);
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
        const QPointF q(box.left() + 345 + s[0] * 4.8, box.bottom() - 22 - s[2] * 4.2);
        if (i == 0)
            path.moveTo(q);
        else
            path.lineTo(q);
    }
    p.setPen(QPen(QColor(30, 80, 170, 170), 0.8));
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
