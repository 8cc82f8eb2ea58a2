/*
 * Turns pointer drags into new axis ranges for the plot. ZoomDrag keeps the scales and position of
 * the press; move and release turn the way covered since then into ranges through PannedView or
 * ZoomedView and store them in PlotData.View. A drag needs a successful press first: without one,
 * move and release change nothing and return false.
 */
#include "PlotZoom.h"

#include <algorithm>
#include <cmath>

namespace kov {

namespace {

constexpr int kRecurrencePicture = 9;
constexpr int kConvergencePicture = 16;

PLOTVIEW viewFor(const PLOTDATA& pd, double xlo, double xhi, double ylo, double yhi) {
    // The values are given by position, so they must follow the member order of PLOTVIEW.
    return {true, pd.Witch, pd.PlotFkt_ID, pd.plot_id, pd.plot_idd, xlo, xhi, ylo, yhi};
}

double dataX(const KOVMOUSE& m, double x) {
    return m.Min_x + (x - m.x_offset) * static_cast<double>(m.xPixelStep);
}

double dataY(const KOVMOUSE& m, double y) {
    return m.Min_y + (y - m.y_offset) * static_cast<double>(m.yPixelStep);
}

}  // namespace

bool ZoomablePlot(const KOVRECORDS& r) {
    const int id = r.PlotData.PlotFkt_ID;
    const KOVMOUSE& m = r.KovMouse;
    // Positive scales and ranges give the plot rectangle a real size, which the clamping in
    // ZoomedView relies on.
    return (r.PaintFlag == 1 || r.PaintFlag == 2) && id != kRecurrencePicture &&
           id != kConvergencePicture && m.xScale > 0 && m.yScale > 0 && m.Max_x > m.Min_x &&
           m.Max_y > m.Min_y;
}

std::optional<PLOTVIEW> ZoomedView(const KOVMOUSE& m, const PLOTDATA& pd, double x0, double y0,
                                   double x1, double y1) {
    const MousePlotRect plot = PlotRectOf(m);
    auto clampX = [&plot](double x) { return std::clamp(x, plot.left, plot.left + plot.width); };
    auto clampY = [&plot](double y) {
        return std::clamp(y, plot.bottom, plot.bottom + plot.height);
    };
    x0 = clampX(x0);
    x1 = clampX(x1);
    y0 = clampY(y0);
    y1 = clampY(y1);
    // Tested after clamping, so the part of a band outside the plot does not count. A side of
    // exactly 4 units passes.
    if (std::fabs(x1 - x0) < kMinZoomBand || std::fabs(y1 - y0) < kMinZoomBand) {
        return std::nullopt;
    }
    // The drag direction does not matter: with Min_x 0, x_offset 50 and xPixelStep 0.5, a drag
    // from 110 back to 70 gives 10 ... 30.
    return viewFor(pd, dataX(m, std::min(x0, x1)), dataX(m, std::max(x0, x1)),
                   dataY(m, std::min(y0, y1)), dataY(m, std::max(y0, y1)));
}

PLOTVIEW PannedView(const KOVMOUSE& m, const PLOTDATA& pd, double dx, double dy) {
    const double sx = dx * static_cast<double>(m.xPixelStep);
    const double sy = dy * static_cast<double>(m.yPixelStep);
    // Subtracting makes the data follow the pointer: at xPixelStep 0.5, 20 units to the right turn
    // 0 ... 100 into -10 ... 90.
    return viewFor(pd, m.Min_x - sx, m.Max_x - sx, m.Min_y - sy, m.Max_y - sy);
}

bool ResetZoom(PLOTDATA& pd) {
    const bool zoomed = pd.View.Zoomed;
    pd.View = {};
    return zoomed;
}

bool ZoomDrag::press(Kind kind, const KOVRECORDS& r, int x, int y) {
    m_active = ZoomablePlot(r) && PlotRectOf(r.KovMouse).contains(x, y);
    if (m_active) {
        m_kind = kind;
        // A copy, because move measures from the press; applied to ranges already shifted, the
        // offsets would add up.
        m_start = r.KovMouse;
        m_x0 = m_x = x;
        m_y0 = m_y = y;
    }
    return m_active;
}

bool ZoomDrag::move(KOVRECORDS& r, int x, int y) {
    if (!m_active) {
        return false;
    }
    m_x = x;
    m_y = y;
    if (m_kind == Kind::Pan) {
        r.PlotData.View = PannedView(m_start, r.PlotData, x - m_x0, y - m_y0);
    }
    return true;
}

bool ZoomDrag::release(KOVRECORDS& r, int x, int y) {
    if (!m_active) {
        return false;
    }
    // Must run while m_active is still set, or move would ignore the final position.
    move(r, x, y);
    m_active = false;
    if (m_kind == Kind::Pan) {
        return x != m_x0 || y != m_y0;
    }
    const std::optional<PLOTVIEW> view = ZoomedView(m_start, r.PlotData, m_x0, m_y0, x, y);
    if (view) {
        r.PlotData.View = *view;
    }
    return view.has_value();
}

std::optional<MousePlotRect> ZoomDrag::band() const {
    if (!m_active || m_kind != Kind::Zoom) {
        return std::nullopt;
    }
    // Follows the raw pointer, so the band may reach beyond the plot; ZoomedView clamps it on
    // release.
    return MousePlotRect{static_cast<double>(std::min(m_x0, m_x)),
                         static_cast<double>(std::min(m_y0, m_y)),
                         static_cast<double>(std::abs(m_x - m_x0)),
                         static_cast<double>(std::abs(m_y - m_y0))};
}

}  // namespace kov
