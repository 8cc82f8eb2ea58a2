#pragma once

// Dragging the fit range of the divergence plot and the plateau of the local-slope and K2
// plots. The window layer forwards the pointer (window units, y up); the drag maps its x
// through the scales the last plot left in KOVMOUSE onto the curve's grid (steps k, radii
// eps), keeps the range at least as wide as the estimator's shortest fit, and sets it with
// SetMaxLyapFitRange / SetCorrSumPlateauRange, which recompute the estimate.

#include "kov.h"

namespace kov {

class RangeDrag {
public:
    // Pointer distance, in window units, at which an edge is taken.
    static constexpr int kGrabDistance = 5;

    // A press on the plot: takes the nearer edge of the shown plot's range when the pointer
    // is within kGrabDistance of it; on a plot without a range a press inside it starts one
    // there. False (and nothing taken) otherwise.
    bool press(KOVRECORDS& r, int x, int y);
    // Moves the taken edge to x; true when the range, and so the estimate, changed.
    bool move(KOVRECORDS& r, int x);
    void release() { m_edge = Edge::None; }
    bool active() const { return m_edge != Edge::None; }

    // The plot command (status texts) of the plot being dragged, 0 for none.
    static int plotCommand(const KOVRECORDS& r);
    // Whether the pointer is over an edge that press() would take.
    static bool overEdge(const KOVRECORDS& r, int x, int y);

private:
    enum class Edge { None, First, Last };
    Edge m_edge = Edge::None;
    int m_anchor = 0;  // grid index of the edge that stays
};

}  // namespace kov
