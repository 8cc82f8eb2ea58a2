#include "LineRaster.h"

#include <algorithm>
#include <cmath>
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
    const int rows = (m_h + static_cast<int>(n) - 1) / static_cast<int>(n);
    if (n == 1) {
        band(xy, thickness, lines, 0, m_h);
        return;
    }
    std::vector<std::jthread> workers;
    for (unsigned i = 0; i < n; ++i) {
        const int y0 = static_cast<int>(i) * rows;
        const int y1 = std::min(m_h, y0 + rows);
        workers.emplace_back(
            [this, xy, thickness, lines, y0, y1] { band(xy, thickness, lines, y0, y1); });
    }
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

// Runs rows(y0, y1) over bands of the image's rows on every core.
template <class Rows>
void forRowBands(int height, Rows rows) {
    const unsigned n = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1u,
                                            static_cast<unsigned>(std::max(1, height / 64)));
    const int step = (height + static_cast<int>(n) - 1) / static_cast<int>(n);
    std::vector<std::jthread> workers;
    for (int y0 = 0; y0 < height; y0 += step) {
        workers.emplace_back([=] { rows(y0, std::min(height, y0 + step)); });
    }
}

// A per-thread image reused from one frame to the next while its size stays: a new image of
// a full client every frame costs more in fresh pages than its drawing.
QImage& reusableImage(int w, int h, QImage::Format format, double dpr) {
    thread_local QImage cache[3];
    QImage& img = cache[format == QImage::Format_RGB32 ? 0 : 1];
    if (img.width() != w || img.height() != h || img.format() != format) {
        img = QImage(w, h, format);
    }
    img.setDevicePixelRatio(dpr);
    return img;
}

}  // namespace

QImage CoverageImage(const Coverage& c, const QColor& colour, double dpr) {
    QImage& img = reusableImage(c.width(), c.height(), QImage::Format_ARGB32_Premultiplied, dpr);
    QRgb lut[256];
    for (int a = 0; a < 256; ++a) {
        lut[a] =
            qRgba(colour.red() * a / 255, colour.green() * a / 255, colour.blue() * a / 255, a);
    }
    forRowBands(c.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            const std::uint8_t* cov = c.values().data() + static_cast<std::size_t>(y) * c.width();
            for (int x = 0; x < c.width(); ++x) {
                line[x] = lut[cov[x]];
            }
        }
    });
    return img;
}

QImage SpanImage(const std::vector<float>& top, const std::vector<float>& bottom, int rows,
                 const QColor& colour, double dpr) {
    const int w = static_cast<int>(top.size());
    QImage& img = reusableImage(w, rows, QImage::Format_ARGB32_Premultiplied, dpr);
    QRgb lut[256];
    for (int a = 0; a < 256; ++a) {
        lut[a] =
            qRgba(colour.red() * a / 255, colour.green() * a / 255, colour.blue() * a / 255, a);
    }
    forRowBands(rows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            const float fy = static_cast<float>(y);
            for (int x = 0; x < w; ++x) {
                const float cover = std::min(bottom[x], fy + 1.0f) - std::max(top[x], fy);
                line[x] =
                    cover <= 0 ? 0u : lut[static_cast<int>(std::min(1.0f, cover) * 255.0f + 0.5f)];
            }
        }
    });
    return img;
}

QImage StereoImage(const Coverage& red, QRgb redColour, const Coverage& green, QRgb greenColour,
                   double dpr) {
    QImage& img = reusableImage(red.width(), red.height(), QImage::Format_RGB32, dpr);
    QRgb lr[256], lg[256];
    for (int a = 0; a < 256; ++a) {
        lr[a] = qRgb(qRed(redColour) * a / 255, qGreen(redColour) * a / 255,
                     qBlue(redColour) * a / 255);
        lg[a] = qRgb(qRed(greenColour) * a / 255, qGreen(greenColour) * a / 255,
                     qBlue(greenColour) * a / 255);
    }
    // Colours without a common channel (the usual red and green) add by a bitwise or.
    const auto channels = [](QRgb c) {
        return (qRed(c) ? 0xFF0000u : 0u) | (qGreen(c) ? 0xFF00u : 0u) | (qBlue(c) ? 0xFFu : 0u);
    };
    const bool disjoint = (channels(redColour) & channels(greenColour)) == 0;
    forRowBands(red.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            const std::size_t row = static_cast<std::size_t>(y) * red.width();
            if (disjoint) {
                const std::uint8_t* a = red.values().data() + row;
                const std::uint8_t* b = green.values().data() + row;
                for (int x = 0; x < red.width(); ++x) {
                    line[x] = lr[a[x]] | lg[b[x]];
                }
                continue;
            }
            for (int x = 0; x < red.width(); ++x) {
                const QRgb a = lr[red.values()[row + x]];
                const QRgb b = lg[green.values()[row + x]];
                line[x] =
                    qRgb(std::min(255, qRed(a) + qRed(b)), std::min(255, qGreen(a) + qGreen(b)),
                         std::min(255, qBlue(a) + qBlue(b)));
            }
        }
    });
    return img;
}

}  // namespace kov
