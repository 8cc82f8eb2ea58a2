/*
 * Lets the pointer drag one end of the range shown on a divergence, local-slope or K2 plot.
 * press() picks the edge and remembers the opposite one in m_anchor; move() turns the pointer's x
 * into a grid index, clamps it against that anchor and hands the pair to the estimator. The grid
 * is rebuilt from the records on every call, so the drag itself keeps only the edge and the anchor
 * between calls. move() does nothing until press() has taken an edge.
 */
#include "RangeDrag.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "EstimatorJobs.h"
#include "PlotMouse.h"

namespace kov {

namespace {

// The dragged curve's grid: its points' x in plot units and the range's grid indexes.
struct Grid {
    std::vector<double> x;
    int first = -1;
    int last = -1;
    int minWidth = 1;  // grid points of the shortest range, less one
};

// Empty unless PaintFlag is 2 and the estimator behind the shown plot has Crtl 2 and a result, so
// callers that got a grid may dereference that result.
std::optional<Grid> gridOf(const KOVRECORDS& r) {
    if (r.PaintFlag != 2) {
        return std::nullopt;
    }
    const ESTIMATORS& e = r.Estimators;
    const int fkt = r.PlotData.PlotFkt_ID;
    Grid g;
    if (fkt == kPlotFktDivergence && e.MaxLyap.Crtl == 2 && e.MaxLyap.result) {
        const MaxLyapResult& m = *e.MaxLyap.result;
        for (std::size_t k = 0; k < m.divergence.size(); ++k) {
            g.x.push_back(static_cast<double>(k) * m.t_sec);
        }
        g.first = m.fitFirst;
        g.last = m.fitLast;
        g.minWidth = kMaxLyapMinFitPoints - 1;
        return g;
    }
    if ((fkt == kPlotFktLocalSlopes || fkt == kPlotFktK2) && e.CorrSum.Crtl == 2 &&
        e.CorrSum.result) {
        const CorrSumResult& c = *e.CorrSum.result;
        for (double eps : c.eps) {
            // The plot's x is log10 of the radius. A radius of 0 becomes minus infinity,
            // infinitely far from a finite pointer x, so nearestIndex() prefers a point with a
            // positive radius.
            g.x.push_back(eps > 0 ? std::log10(eps) : -HUGE_VAL);
        }
        g.first = c.plateauFirst;
        g.last = c.plateauLast;
        g.minWidth = kCorrSumMinPlateau - 1;
        return g;
    }
    return std::nullopt;
}

// Window x of a plot x, and back, through the scales of the last plot.
double windowX(const KOVMOUSE& m, double x) { return m.x_offset + (x - m.Min_x) * m.xScale; }
// Divides by xScale, so callers test scalesUsable() first.
double plotX(const KOVMOUSE& m, int x) { return m.Min_x + (x - m.x_offset) / m.xScale; }

// A tie keeps the lower index, because only a strictly smaller distance replaces the best so far.
int nearestIndex(const Grid& g, double x) {
    int best = 0;
    for (int i = 1; i < static_cast<int>(g.x.size()); ++i) {
        if (std::fabs(g.x[i] - x) < std::fabs(g.x[best] - x)) {
            best = i;
        }
    }
    return best;
}

bool hasRange(const Grid& g) { return g.first >= 0 && g.last >= g.first; }

// The edge within reach of window x: -1 none, 0 first, 1 last (the nearer when both are).
int edgeAt(const KOVMOUSE& m, const Grid& g, int x) {
    if (!hasRange(g)) {
        return -1;
    }
    const double dFirst = std::fabs(windowX(m, g.x[g.first]) - x);
    const double dLast = std::fabs(windowX(m, g.x[g.last]) - x);
    if (std::min(dFirst, dLast) > RangeDrag::kGrabDistance) {
        return -1;
    }
    // With edges at window x 100 and 106, a pointer at 102 takes the first (2 against 4). At 103
    // the distances are equal and the last edge wins.
    return dFirst < dLast ? 0 : 1;
}

bool scalesUsable(const KOVMOUSE& m) { return m.xScale > 0 && m.Max_x > m.Min_x; }

// Sets the range [first, last] of grid indexes on the dragged estimator; false when the
// estimator keeps none there (a plateau without slopes), then the old range stays.
bool setRange(KOVRECORDS& r, const Grid& g, int first, int last) {
    ESTIMATORS& e = r.Estimators;
    if (r.PlotData.PlotFkt_ID == kPlotFktDivergence) {
        return SetMaxLyapFitRange(e, first, last);
    }
    // A reference, so the test after the call reads the plateau that the call left, while g still
    // holds the indexes from before it.
    const CorrSumResult& c = *e.CorrSum.result;
    SetCorrSumPlateauRange(e, c.eps[static_cast<std::size_t>(first)],
                           c.eps[static_cast<std::size_t>(last)]);
    if (c.plateauFirst >= 0) {
        return true;
    }
    // Puts the old plateau back from g. Without an earlier range there is nothing to restore.
    if (hasRange(g)) {
        SetCorrSumPlateauRange(e, c.eps[static_cast<std::size_t>(g.first)],
                               c.eps[static_cast<std::size_t>(g.last)]);
    }
    return false;
}

}  // namespace

int RangeDrag::plotCommand(const KOVRECORDS& r) {
    if (!gridOf(r)) {
        return 0;
    }
    switch (r.PlotData.PlotFkt_ID) {
        case kPlotFktDivergence:
            return kCmdPlotDivergence;
        case kPlotFktLocalSlopes:
            return kCmdPlotLocalSlopes;
        default:
            return kCmdPlotK2;
    }
}

bool RangeDrag::overEdge(const KOVRECORDS& r, int x, int y) {
    const std::optional<Grid> g = gridOf(r);
    const KOVMOUSE& m = r.KovMouse;
    return g && scalesUsable(m) && PlotRectOf(m).contains(x, y) && edgeAt(m, *g, x) >= 0;
}

bool RangeDrag::press(KOVRECORDS& r, int x, int y) {
    m_edge = Edge::None;
    const std::optional<Grid> g = gridOf(r);
    const KOVMOUSE& m = r.KovMouse;
    if (!g || g->x.size() < 2 || !scalesUsable(m) || !PlotRectOf(m).contains(x, y)) {
        return false;
    }
    const int edge = edgeAt(m, *g, x);
    if (edge == 0) {
        m_edge = Edge::First;
        m_anchor = g->last;
    } else if (edge == 1) {
        m_edge = Edge::Last;
        m_anchor = g->first;
    } else if (!hasRange(*g)) {
        // No range yet: the press only fixes the anchor, and the first move() sets a range. The
        // anchor is pulled left until the shortest range fits to its right: with 20 points and
        // minWidth 4, a press near index 18 anchors at 15.
        m_edge = Edge::Last;
        m_anchor = std::min(nearestIndex(*g, plotX(m, x)),
                            static_cast<int>(g->x.size()) - 1 - g->minWidth);
    }
    return active();
}

bool RangeDrag::move(KOVRECORDS& r, int x) {
    const std::optional<Grid> g = gridOf(r);
    if (!active() || !g || !scalesUsable(r.KovMouse)) {
        return false;
    }
    const int top = static_cast<int>(g->x.size()) - 1;
    const int at = nearestIndex(*g, plotX(r.KovMouse, x));
    int first = 0;
    int last = 0;
    if (m_edge == Edge::First) {
        // The moving edge stops minWidth short of the anchor, so the edges can't cross. With the
        // anchor at 10 and minWidth 4, a pointer at index 9 gives 6.
        first = std::clamp(at, 0, std::max(0, m_anchor - g->minWidth));
        last = m_anchor;
    } else {
        first = m_anchor;
        // std::clamp needs a lower bound no greater than the upper one, hence the min with top.
        last = std::clamp(at, std::min(top, m_anchor + g->minWidth), top);
    }
    // Pointer moves that stay nearest to the same grid point end here, without recomputing the
    // estimate.
    if (first == g->first && last == g->last) {
        return false;
    }
    return setRange(r, *g, first, last);
}

}  // namespace kov
