#pragma once

// Rubber-band zoom and pan of the curve and phase plots. The window layer hands over the pointer
// in client units with y up (as PlotMouse); the rules turn a dragged rectangle or a drag into
// new axis ranges (PLOTDATA.View), which the plot library draws until the plot changes or the
// zoom is reset. The designed zoom factors (PLOTDATA.zf) are independent of these ranges.

#include <optional>

#include "PlotMouse.h"
#include "kov.h"

namespace kov {

// Special > Zoom > Reset Zoom: the plot's own ranges again.
inline constexpr int kCmdResetZoom = 625;
// A rubber band narrower or lower than this (client units) is a click, not a zoom.
inline constexpr double kMinZoomBand = 4.0;

// Whether the plot shown takes zoom and pan: a curve or phase plot that filled KOVMOUSE (not the
// recurrence or convergence pictures).
bool ZoomablePlot(const KOVRECORDS& r);

// The ranges of the rectangle between two pointer positions (each clamped to the plot
// rectangle), for the plot pd draws; none when the rectangle is smaller than kMinZoomBand.
std::optional<PLOTVIEW> ZoomedView(const KOVMOUSE& m, const PLOTDATA& pd, double x0, double y0,
                                   double x1, double y1);
// The ranges after a drag of (dx, dy) client units: the data follow the pointer.
PLOTVIEW PannedView(const KOVMOUSE& m, const PLOTDATA& pd, double dx, double dy);
// Back to the plot's own ranges; true when it was zoomed or panned.
bool ResetZoom(PLOTDATA& pd);

// One zoom or pan drag.
class ZoomDrag {
public:
    enum class Kind { Zoom, Pan };

    // Starts a drag at (x, y) when the plot shown takes zoom and pan and the pointer is inside
    // its rectangle; false otherwise.
    bool press(Kind kind, const KOVRECORDS& r, int x, int y);
    // Follows the pointer; a pan moves the ranges at once (true: draw the plot again).
    bool move(KOVRECORDS& r, int x, int y);
    // Ends the drag; a zoom takes the band's ranges. True when the ranges changed.
    bool release(KOVRECORDS& r, int x, int y);
    bool active() const { return m_active; }
    // The rubber band of a zoom drag (client units, y up); none for a pan or a click.
    std::optional<MousePlotRect> band() const;

private:
    Kind m_kind = Kind::Zoom;
    bool m_active = false;
    KOVMOUSE m_start;  // the scales when the drag began
    int m_x0 = 0, m_y0 = 0, m_x = 0, m_y = 0;
};

}  // namespace kov
