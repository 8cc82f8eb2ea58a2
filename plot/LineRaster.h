#pragma once

// A banded rasteriser for polylines of very many points: every thread owns a band of image
// rows and draws every segment clipped to its band, so the image is the same for any number
// of threads. Coverage is anti-aliased (a box of the line's thickness across the major axis)
// and combined by maximum, so crossings do not darken.

#include <QColor>
#include <QImage>
#include <cstdint>
#include <span>
#include <vector>

namespace kov {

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

// The images below are the calling thread's reusable buffers, with device pixel ratio `dpr`;
// they are valid until the next call on the same thread.
// An ARGB32 premultiplied image of `colour` with the coverage as alpha (rows converted on all
// cores).
QImage CoverageImage(const Coverage& c, const QColor& colour, double dpr);
// An image of `rows` rows and top.size() columns: column x covered from top[x] to bottom[x]
// (pixels, fractional ends; top > bottom leaves it empty), in `colour`. Built row by row on all
// cores, so a column of the full height costs no more than a short one.
QImage SpanImage(const std::vector<float>& top, const std::vector<float>& bottom, int rows,
                 const QColor& colour, double dpr);

// An RGB32 image on black: red coverage x red + green coverage x green, summed per channel
// (the stereo pair added).
QImage StereoImage(const Coverage& red, QRgb redColour, const Coverage& green, QRgb greenColour,
                   double dpr);

}  // namespace kov
