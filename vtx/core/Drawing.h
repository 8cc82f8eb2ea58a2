#pragma once

// What the panels draw, as points in panel coordinates with y counting upward from the bottom
// edge; the window flips y. Every routine draws nothing for an empty panel.

#include <utility>
#include <vector>

#include "Qrs.h"

namespace vtx {

struct PointF {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const PointF&, const PointF&) = default;
};

// Signal panel of width Wp and height Hp: sample i at (i·Wp/2048, (s_i − 128)·Hp/270 + Hp/2).
std::vector<PointF> SignalPolyline(const Block& Samples, double Wp, double Hp);
// The points of SignalPolyline at the marked samples.
std::vector<PointF> MarkPoints(const Block& Samples, const Block& Marks, double Wp, double Hp);

// 3D view of width Wv and height Hv: the outline of the cube (twelve edges), the delay triples
// in blue and, with PoincareOn, their projections onto the top (green) and the left face
// (pink). Only triples of written entries are drawn; no points while MaxRR is 0.
struct DELAYPLOT {
    std::vector<std::pair<PointF, PointF>> cube;
    std::vector<PointF> blue;
    std::vector<PointF> green;
    std::vector<PointF> pink;
};
DELAYPLOT DelayPlot(const RRHISTORY& history, const RRSTATS& stats, int Delay, bool PoincareOn,
                    double Wv, double Hv);

// STAT panel of width Ws and height Hs: every k-th entry, k = ⌈3·2048/Ws⌉, as the red polyline
// (none while MaxRR is 0), and the x of the black line at the write position.
struct STATPLOT {
    std::vector<PointF> line;
    double cursorX = 0.0;
    bool drawn = false;  // false for an empty panel
};
STATPLOT StatPlot(const RRHISTORY& history, const RRSTATS& stats, int Ws, int Hs);

}  // namespace vtx
