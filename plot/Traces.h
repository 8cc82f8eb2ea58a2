#pragma once

// Drawing of data inside a PlotFrame: columns over a monotone x (exact per-pixel-column min/max
// envelopes for long series, merged polylines otherwise), point clouds and polylines of any
// shape (the banded rasteriser on raster devices, merged vectors elsewhere), and markers.

#include <QPainter>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "PlotFrame.h"

namespace kov {

// One column of a row-major matrix: y(i) = data[i * stride]; x(i) = xdata[i * xstride] when
// xdata is set, else x0 + i * dx.
struct ColumnView {
    const double* data = nullptr;
    std::size_t stride = 1;
    int n = 0;
    const double* xdata = nullptr;
    std::size_t xstride = 1;
    double x0 = 0.0;
    double dx = 1.0;
    double y(int i) const { return data[static_cast<std::size_t>(i) * stride]; }
    double x(int i) const {
        return xdata ? xdata[static_cast<std::size_t>(i) * xstride] : x0 + dx * i;
    }
};

// Finite range of y (lo > hi when there is no finite value).
void ExtendRange(const ColumnView& c, double& lo, double& hi);
void ExtendXRange(const ColumnView& c, double& lo, double& hi);

// Per output column the min and max of the rows that fall into it and the value of its last
// row; NaN where no row does.
struct Envelope {
    std::vector<double> lo, hi, last;
    explicit Envelope(int columns);
    void add(std::size_t column, double y) { merge(column, y, y, y); }
    // Takes in the envelope of the rows that follow this one's.
    void append(const Envelope& later);
    // What a column draws: its range, for a polyline widened to the last value of the column
    // before, so the joins between columns are kept (exact for a 1-pixel line).
    std::pair<double, double> drawnRange(std::size_t column, bool lines) const;

private:
    // Rows of the range [low, high] ending with `final` come after the column's rows so far.
    void merge(std::size_t column, double low, double high, double final);
};

// The envelope of `c` over `columns` output columns of the plot rectangle at `ppu` pixels per
// unit: chunks of consecutive rows on `threads` threads (0: every core), joined in row order,
// so it is the same for any number of threads.
Envelope ColumnEnvelope(const PlotFrame& f, const ColumnView& c, int columns, double ppu,
                        unsigned threads = 0);

struct TraceStyle {
    QPen pen;
    int marker = 0;  // 1 ... 10, 0 none
    bool lines = true;
    double markerSize = 3.0;  // half-size in painter units
};

// Curve style from PLOTDATA for curve `n`: colour, width, dashes, marker, Lines; "lines off"
// with the blank marker draws dots.
TraceStyle CurveStyle(const PLOTDATA& pd, const PlotFrame& f, int n);

// Draws a column over its monotone x.
void DrawColumn(QPainter& p, const PlotFrame& f, const ColumnView& c, const TraceStyle& s);

// Draws points given in painter units (x, y pairs; NaN x breaks a run) inside `clip`.
void DrawTrace(QPainter& p, const QRectF& clip, std::span<const float> xy, const TraceStyle& s);

// True when the painter draws into pixels (image or window backing store).
bool RasterDevice(const QPainter& p);

}  // namespace kov
