#pragma once

// A banded rasteriser for polylines of very many points: every thread owns a band of image
// rows and draws every segment clipped to its band, so the image is the same for any number
// of threads. Coverage is anti-aliased (a box of the line's thickness across the major axis)
// and combined by maximum, so crossings do not darken.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

namespace kov {

// Runs part(band, begin, end) for `bands` consecutive, nearly equal parts of [0, count), each
// on a thread of its own (on the calling thread when there is one part).
template <class Part>
void ForBands(int count, unsigned bands, Part part) {
    if (bands <= 1) {
        part(0u, 0, count);
        return;
    }
    const auto edge = [count, bands](unsigned band) {
        return static_cast<int>(static_cast<long long>(count) * band / bands);
    };
    std::vector<std::jthread> workers;
    for (unsigned band = 0; band < bands; ++band) {
        workers.emplace_back([=] { part(band, edge(band), edge(band + 1)); });
    }
}

// Runs rows(y0, y1) over bands of `height` rows on every core (bands of at least 64 rows).
template <class Rows>
void ForRowBands(int height, Rows rows) {
    const unsigned n = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1u,
                                            static_cast<unsigned>(std::max(1, height / 64)));
    ForBands(height, n, [&rows](unsigned, int y0, int y1) { rows(y0, y1); });
}

class Coverage {
public:
    Coverage(int width, int height);
    // Clears to a new size, keeping the memory (a buffer reused frame after frame).
    void reset(int width, int height);
    int width() const { return m_w; }
    int height() const { return m_h; }
    // Points as x, y pairs in pixels of the image; a NaN x ends a run. `lines` false draws one
    // dot per point. thickness in pixels.
    void polyline(std::span<const float> xy, float thickness, bool lines, unsigned threads = 0);
    std::uint8_t at(int x, int y) const { return m_cov[static_cast<std::size_t>(y) * m_w + x]; }
    const std::vector<std::uint8_t>& values() const { return m_cov; }

private:
    void band(std::span<const float> xy, float thickness, bool lines, int y0, int y1);
    void segment(float x0, float y0, float x1, float y1, float t, int b0, int b1);
    int m_w;
    int m_h;
    std::vector<std::uint8_t> m_cov;
};

// An ARGB32 premultiplied image of `colour` with the coverage as alpha (rows converted on all
// cores), with device pixel ratio `dpr`: the calling thread's reusable buffer, valid until its
// next call on the same thread.
QImage CoverageImage(const Coverage& c, const QColor& colour, double dpr);

// The pictures below are `dpr` pixels per painter unit with their top left corner at `topLeft`.
// They are written straight into the pixels of the painter's image, on all cores, where the
// painter maps its units onto them by a plain scale; anywhere else they are drawn as an image.

// Column x of top.size() columns covered from top[x] to bottom[x] (pixels, fractional ends;
// top > bottom leaves it empty), in `colour` over what is there; `rows` rows.
void DrawSpans(QPainter& p, QPointF topLeft, const std::vector<float>& top,
               const std::vector<float>& bottom, int rows, const QColor& colour, double dpr);

// Opaque on black: red coverage x red + green coverage x green, summed per channel (the stereo
// pair added). The painter's composition mode is to be Source.
void DrawStereo(QPainter& p, QPointF topLeft, const Coverage& red, QRgb redColour,
                const Coverage& green, QRgb greenColour, double dpr);

}  // namespace kov
