/*
 * Turns samples and RR values into points in panel coordinates and leaves the painting to the
 * caller. A panel without area gives an empty result. The two RR plots scale by the largest RR
 * value, so while that is not positive they return only the cube or the cursor.
 */
#include "Drawing.h"

#include <array>
#include <cmath>

namespace vtx {

namespace {

PointF SignalPoint(int i, std::uint8_t s, double Wp, double Hp) {
    // Sample 128 lies at mid-height. With Hp = 270, samples 0 and 255 give y = 7 and y = 262, so
    // the trace stays inside the panel.
    return {i * Wp / B, (s - 128) * Hp / 270.0 + Hp / 2.0};
}

// Written as a negation so that NaN counts as empty too.
bool Empty(double w, double h) { return !(w > 0.0 && h > 0.0); }

// Oblique projection of (t, u, w) about the origin (X0, Y0).
struct Projection {
    double X0;
    double Y0;
    PointF operator()(double t, double u, double w) const {
        // For example, (100, 0, 0) lands 60.2 left of the origin and 35 less in y.
        return {X0 - (0.602 * t + u), w - 0.35 * t + Y0};
    }
};

constexpr double kCubeSide = 100.0 * 1.8;

std::vector<std::pair<PointF, PointF>> CubeEdges(const Projection& project) {
    std::vector<std::pair<PointF, PointF>> edges;
    for (int corner = 0; corner < 8; ++corner) {
        const std::array<double, 3> c = {(corner & 1) * kCubeSide, ((corner >> 1) & 1) * kCubeSide,
                                         ((corner >> 2) & 1) * kCubeSide};
        for (int axis = 0; axis < 3; ++axis) {
            // The corner's bits tell which coordinates are at the far side. Starting only where
            // the axis bit is 0 yields each of the 12 edges once.
            if (corner & (1 << axis)) {
                continue;
            }
            std::array<double, 3> end = c;
            end[axis] = kCubeSide;
            edges.emplace_back(project(c[0], c[1], c[2]), project(end[0], end[1], end[2]));
        }
    }
    return edges;
}

}  // namespace

std::vector<PointF> SignalPolyline(const Block& Samples, double Wp, double Hp) {
    std::vector<PointF> points;
    if (Empty(Wp, Hp)) {
        return points;
    }
    points.reserve(B);
    for (int i = 0; i < B; ++i) {
        points.push_back(SignalPoint(i, Samples[i], Wp, Hp));
    }
    return points;
}

std::vector<PointF> MarkPoints(const Block& Samples, const Block& Marks, double Wp, double Hp) {
    std::vector<PointF> points;
    if (Empty(Wp, Hp)) {
        return points;
    }
    for (int i = 0; i < B; ++i) {
        // Zero is the value that marks a sample.
        if (Marks[i] == 0) {
            points.push_back(SignalPoint(i, Samples[i], Wp, Hp));
        }
    }
    return points;
}

DELAYPLOT DelayPlot(const RRHISTORY& history, const RRSTATS& stats, int Delay, bool PoincareOn,
                    double Wv, double Hv) {
    DELAYPLOT plot;
    if (Empty(Wv, Hv)) {
        return plot;
    }
    const Projection project{0.95 * Wv, 0.3 * Hv};
    plot.cube = CubeEdges(project);
    if (stats.MaxRR <= 0.0f) {
        return plot;
    }
    const double s = 100.0 / stats.MaxRR * 1.8;
    // Equals kCubeSide (180) apart from rounding, so the largest RR value reaches the cube's far
    // faces.
    const double top = s * stats.MaxRR;
    const auto& r = history.RRHistory;
    // Keeps the index i + 2 * Delay within the written values: 10 written and Delay 3 give 4
    // points, the last reading index 9. A negative count draws none.
    const int count = std::min(kStatLength, history.written() - 2 * Delay);
    for (int i = 0; i < count; ++i) {
        const double t = std::trunc(s * r[i + Delay]);
        const double u = std::trunc(s * r[i]);
        const double w = std::trunc(s * r[i + 2 * Delay]);
        plot.blue.push_back(project(t, u, w));
        if (PoincareOn) {
            plot.green.push_back(project(t, u, top));
            plot.pink.push_back(project(t, top, w));
        }
    }
    return plot;
}

STATPLOT StatPlot(const RRHISTORY& history, const RRSTATS& stats, int Ws, int Hs) {
    STATPLOT plot;
    if (Ws <= 0 || Hs <= 0) {
        return plot;
    }
    plot.drawn = true;
    // Rounds up so that the line never needs more than Ws columns: 1000 values on 300 columns
    // would give k = 4 and 250 points.
    const int k = (kStatLength + Ws - 1) / Ws;
    plot.cursorX = static_cast<double>(history.RRCount / k);
    if (stats.MaxRR <= 0.0f) {
        return plot;
    }
    const int n = kStatLength / k;
    plot.line.reserve(n);
    for (int j = 0; j < n; ++j) {
        const float y = history.RRHistory[k * j] * static_cast<float>(Hs) / stats.MaxRR;
        plot.line.push_back({static_cast<double>(j), std::trunc(y)});
    }
    return plot;
}

}  // namespace vtx
