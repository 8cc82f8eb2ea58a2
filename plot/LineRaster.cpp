#include "LineRaster.h"

#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <thread>

namespace kov {

Coverage::Coverage(int width, int height)
    : m_w(std::max(0, width)),
      m_h(std::max(0, height)),
      m_cov(static_cast<std::size_t>(m_w) * m_h, 0) {}

void Coverage::reset(int width, int height) {
    m_w = std::max(0, width);
    m_h = std::max(0, height);
    m_cov.assign(static_cast<std::size_t>(m_w) * m_h, 0);
}

void Coverage::polyline(std::span<const float> xy, float thickness, bool lines, unsigned threads) {
    if (m_w == 0 || m_h == 0 || xy.size() < 2) {
        return;
    }
    unsigned n = threads ? threads : std::max(1u, std::thread::hardware_concurrency());
    // Small jobs are not worth a thread each.
    n = std::min<unsigned>(n, static_cast<unsigned>(std::max<std::size_t>(1, xy.size() / 8192)));
    n = std::min<unsigned>(n, static_cast<unsigned>(m_h));
    ForBands(m_h, n, [this, xy, thickness, lines](unsigned, int y0, int y1) {
        band(xy, thickness, lines, y0, y1);
    });
}

void Coverage::band(std::span<const float> xy, float t, bool lines, int b0, int b1) {
    const std::size_t n = xy.size() / 2;
    const float reach = t * 0.5f + 1.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float x0 = xy[2 * i];
        const float y0 = xy[2 * i + 1];
        if (std::isnan(x0)) {
            continue;
        }
        float x1 = x0;
        float y1 = y0;
        if (lines) {
            if (i + 1 >= n || std::isnan(xy[2 * i + 2])) {
                if (i > 0 && !std::isnan(xy[2 * i - 2])) {
                    continue;  // the end of a run was drawn by its segment
                }
            } else {
                x1 = xy[2 * i + 2];
                y1 = xy[2 * i + 3];
            }
        }
        if (std::max(y0, y1) + reach < b0 || std::min(y0, y1) - reach >= b1) {
            continue;
        }
        segment(x0, y0, x1, y1, t, b0, b1);
    }
}

namespace {

// floor for coordinates well inside +-2^20, without a library call.
inline int floorInt(float v) { return static_cast<int>(v + 1048576.0f) - 1048576; }

}  // namespace

// Steps along the major axis at pixel centres and covers a box of the line's thickness
// (measured across the minor axis) at each step; y-major segments run the same loop with the
// axes exchanged.
void Coverage::segment(float x0, float y0, float x1, float y1, float t, int b0, int b1) {
    const bool xMajor = std::fabs(x1 - x0) >= std::fabs(y1 - y0);
    float u0 = xMajor ? x0 : y0, v0 = xMajor ? y0 : x0;
    float u1 = xMajor ? x1 : y1, v1 = xMajor ? y1 : x1;
    if (u1 < u0) {
        std::swap(u0, u1);
        std::swap(v0, v1);
    }
    const float slope = u1 > u0 ? (v1 - v0) / (u1 - u0) : 0.0f;
    const float half = 0.5f * t * std::sqrt(1.0f + slope * slope);
    const int c0 = std::max(xMajor ? 0 : b0, floorInt(u0));
    const int c1 = std::min((xMajor ? m_w : b1) - 1, floorInt(u1));
    const int vLow = xMajor ? b0 : 0;
    const int vHigh = (xMajor ? b1 : m_w) - 1;
    const std::size_t uStride = xMajor ? 1 : static_cast<std::size_t>(m_w);
    const std::size_t vStride = xMajor ? static_cast<std::size_t>(m_w) : 1;
    for (int c = c0; c <= c1; ++c) {
        const float uc = std::min(std::max(c + 0.5f, u0), u1);
        const float vc = v0 + (uc - u0) * slope;
        const float lo = vc - half;
        const float hi = vc + half;
        const int r0 = std::max(vLow, floorInt(lo));
        const int r1 = std::min(vHigh, floorInt(hi));
        std::uint8_t* cell = m_cov.data() + static_cast<std::size_t>(c) * uStride;
        for (int r = r0; r <= r1; ++r) {
            const float cover = std::min(hi, r + 1.0f) - std::max(lo, static_cast<float>(r));
            if (cover > 0) {
                std::uint8_t& v = cell[static_cast<std::size_t>(r) * vStride];
                const auto k = static_cast<std::uint8_t>(std::min(1.0f, cover) * 255.0f + 0.5f);
                v = std::max(v, k);
            }
        }
    }
}

namespace {

// Rows of 32-bit pixels, taken from the image once: QImage::scanLine() is not for several
// threads at a time.
struct PixelRows {
    uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    QRgb* row(int y) const { return reinterpret_cast<QRgb*>(bits + y * bytesPerLine); }
};

PixelRows rowsOf(QImage& img) { return {img.bits(), img.bytesPerLine()}; }

// A per-thread image reused from one frame to the next while its size stays: a new image of
// a full client every frame costs more in fresh pages than its drawing.
QImage& reusableImage(int w, int h, QImage::Format format, double dpr) {
    thread_local QImage cache[2];
    QImage& img = cache[format == QImage::Format_RGB32 ? 0 : 1];
    if (img.width() != w || img.height() != h || img.format() != format) {
        img = QImage(w, h, format);
    }
    img.setDevicePixelRatio(dpr);
    return img;
}

// The painter's image and where a picture of `size` pixels at `topLeft` lands in it, when the
// picture can be written into its pixels in place: the painter maps its units onto them by a
// plain scale of `dpr`, draws with `mode` at full opacity, clips to a rectangle at most, and
// the image is a premultiplied or opaque 32-bit one. (An image being painted on is never
// shared: a copy taken meanwhile gets pixels of its own.)
struct PixelWindow {
    QImage* image = nullptr;
    QPoint origin;  // image pixel of the picture's (0, 0)
    QRect pixels;   // image pixels the picture may write
};

bool rectangularClip(const QPainter& p) {
    const QPainterPath clip = p.clipPath();
    QPainterPath box;
    box.addRect(clip.boundingRect());
    return clip == box;
}

// The first pixel whose centre lies at or beyond `edge`.
int firstCentreFrom(double edge) { return static_cast<int>(std::ceil(edge - 0.5)); }

std::optional<PixelWindow> pixelWindow(QPainter& p, QPointF topLeft, QSize size, double dpr,
                                       QPainter::CompositionMode mode) {
    QPaintDevice* device = p.device();
    if (!device || device->devType() != QInternal::Image || p.compositionMode() != mode ||
        p.opacity() < 1.0) {
        return std::nullopt;
    }
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied &&
        image->format() != QImage::Format_RGB32) {
        return std::nullopt;
    }
    const QTransform t = p.deviceTransform();
    const double tolerance = 1e-9 * dpr;
    if (t.type() > QTransform::TxScale || std::fabs(t.m11() - dpr) > tolerance ||
        std::fabs(t.m22() - dpr) > tolerance) {
        return std::nullopt;
    }
    const QPointF at = t.map(topLeft);
    PixelWindow win;
    win.image = image;
    win.origin = QPoint(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y())));
    win.pixels = QRect(win.origin, size) & image->rect();
    if (p.hasClipping()) {
        if (!rectangularClip(p)) {
            return std::nullopt;
        }
        const QRectF c = t.mapRect(p.clipBoundingRect());
        win.pixels &= QRect(QPoint(firstCentreFrom(c.left()), firstCentreFrom(c.top())),
                            QPoint(firstCentreFrom(c.right()) - 1, firstCentreFrom(c.bottom()) - 1));
    }
    return win;
}

// Premultiplied `colour` at alpha a, for a = 0 ... 255.
std::array<QRgb, 256> alphaTable(const QColor& colour) {
    std::array<QRgb, 256> lut{};
    for (int a = 0; a < 256; ++a) {
        lut[static_cast<std::size_t>(a)] =
            qRgba(colour.red() * a / 255, colour.green() * a / 255, colour.blue() * a / 255, a);
    }
    return lut;
}

// `colour` at intensity a / 255, opaque, for a = 0 ... 255.
std::array<QRgb, 256> opaqueTable(QRgb colour) {
    std::array<QRgb, 256> lut = alphaTable(QColor::fromRgb(colour));
    for (QRgb& c : lut) {
        c |= 0xFF000000u;
    }
    return lut;
}

// Premultiplied `src` over `dst`: dst x (255 - alpha) / 255 per channel, rounded, two channels
// at a time, plus src.
inline QRgb sourceOver(QRgb src, QRgb dst) {
    const std::uint32_t keep = 255u - qAlpha(src);
    std::uint32_t rb = (dst & 0xFF00FFu) * keep;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu) + 0x800080u) >> 8) & 0xFF00FFu;
    std::uint32_t ag = ((dst >> 8) & 0xFF00FFu) * keep;
    ag = (ag + ((ag >> 8) & 0xFF00FFu) + 0x800080u) & 0xFF00FF00u;
    return src + (rb | ag);
}

// The alpha of column x's span in row y.
inline int spanAlpha(float top, float bottom, float y) {
    const float cover = std::min(bottom, y + 1.0f) - std::max(top, y);
    return cover <= 0 ? 0 : static_cast<int>(std::min(1.0f, cover) * 255.0f + 0.5f);
}

// Opaque sum of two premultiplied colours of the stereo pair.
struct StereoTables {
    std::array<QRgb, 256> red{}, green{};
    bool disjoint = false;  // no common channel: the sum is a bitwise or
    StereoTables(QRgb redColour, QRgb greenColour)
        : red(opaqueTable(redColour)), green(opaqueTable(greenColour)) {
        const auto channels = [](QRgb c) {
            return (qRed(c) ? 0xFF0000u : 0u) | (qGreen(c) ? 0xFF00u : 0u) |
                   (qBlue(c) ? 0xFFu : 0u);
        };
        disjoint = (channels(redColour) & channels(greenColour)) == 0;
    }
    // Pixels [x0, x1) of one row of both coverages into `out`.
    void row(const std::uint8_t* a, const std::uint8_t* b, int x0, int x1, QRgb* out) const {
        if (disjoint) {
            for (int x = x0; x < x1; ++x) {
                out[x - x0] = red[a[x]] | green[b[x]];
            }
            return;
        }
        for (int x = x0; x < x1; ++x) {
            const QRgb r = red[a[x]];
            const QRgb g = green[b[x]];
            out[x - x0] =
                qRgb(std::min(255, qRed(r) + qRed(g)), std::min(255, qGreen(r) + qGreen(g)),
                     std::min(255, qBlue(r) + qBlue(g)));
        }
    }
};

}  // namespace

QImage CoverageImage(const Coverage& c, const QColor& colour, double dpr) {
    QImage& img = reusableImage(c.width(), c.height(), QImage::Format_ARGB32_Premultiplied, dpr);
    const std::array<QRgb, 256> lut = alphaTable(colour);
    const PixelRows out = rowsOf(img);
    ForRowBands(c.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            QRgb* line = out.row(y);
            const std::uint8_t* cov = c.values().data() + static_cast<std::size_t>(y) * c.width();
            for (int x = 0; x < c.width(); ++x) {
                line[x] = lut[cov[x]];
            }
        }
    });
    return img;
}

void DrawSpans(QPainter& p, QPointF topLeft, const std::vector<float>& top,
               const std::vector<float>& bottom, int rows, const QColor& colour, double dpr) {
    const int w = static_cast<int>(top.size());
    const std::array<QRgb, 256> lut = alphaTable(colour);
    if (const auto win = pixelWindow(p, topLeft, QSize(w, rows), dpr,
                                     QPainter::CompositionMode_SourceOver)) {
        const PixelRows out = rowsOf(*win->image);
        const QRect r = win->pixels;
        ForRowBands(r.height(), [&](int b0, int b1) {
            for (int y = r.top() + b0; y < r.top() + b1; ++y) {
                QRgb* line = out.row(y);
                const float fy = static_cast<float>(y - win->origin.y());
                for (int x = r.left(); x <= r.right(); ++x) {
                    const auto k = static_cast<std::size_t>(x - win->origin.x());
                    const int a = spanAlpha(top[k], bottom[k], fy);
                    if (a == 255) {
                        line[x] = lut[255];
                    } else if (a > 0) {
                        line[x] = sourceOver(lut[static_cast<std::size_t>(a)], line[x]);
                    }
                }
            }
        });
        return;
    }
    QImage& img = reusableImage(w, rows, QImage::Format_ARGB32_Premultiplied, dpr);
    const PixelRows out = rowsOf(img);
    ForRowBands(rows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            QRgb* line = out.row(y);
            const float fy = static_cast<float>(y);
            for (int x = 0; x < w; ++x) {
                const auto k = static_cast<std::size_t>(x);
                line[x] = lut[static_cast<std::size_t>(spanAlpha(top[k], bottom[k], fy))];
            }
        }
    });
    p.drawImage(topLeft, img);
}

void DrawStereo(QPainter& p, QPointF topLeft, const Coverage& red, QRgb redColour,
                const Coverage& green, QRgb greenColour, double dpr) {
    const StereoTables tables(redColour, greenColour);
    const int w = red.width();
    const auto coverageRow = [w](const Coverage& c, int y) {
        return c.values().data() + static_cast<std::size_t>(y) * w;
    };
    if (const auto win = pixelWindow(p, topLeft, QSize(w, red.height()), dpr,
                                     QPainter::CompositionMode_Source)) {
        const PixelRows out = rowsOf(*win->image);
        const QRect r = win->pixels;
        ForRowBands(r.height(), [&](int b0, int b1) {
            for (int y = r.top() + b0; y < r.top() + b1; ++y) {
                const int sy = y - win->origin.y();
                tables.row(coverageRow(red, sy), coverageRow(green, sy), r.left() - win->origin.x(),
                           r.right() + 1 - win->origin.x(), out.row(y) + r.left());
            }
        });
        return;
    }
    QImage& img = reusableImage(w, red.height(), QImage::Format_RGB32, dpr);
    const PixelRows out = rowsOf(img);
    ForRowBands(red.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            tables.row(coverageRow(red, y), coverageRow(green, y), 0, w, out.row(y));
        }
    });
    p.drawImage(topLeft, img);
}

}  // namespace kov
