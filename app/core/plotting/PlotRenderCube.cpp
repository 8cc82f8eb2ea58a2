/*
 * Builds the text of a POV-Ray scene from a series and writes it to a file. PlotRenderCube checks
 * the input and hands the rows to RenderCubeScene, which scales three columns into a cube, draws
 * the curve as cylinders, adds the cube's edges and turns both by the viewing angles. The helpers
 * append to strings in memory, so the file is written once the scene is complete. They index three
 * columns per row without checking, so cols must be at least 3.
 */
#include "PlotRenderCube.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string_view>

#include "AtomicFile.h"

namespace kov {

namespace {

using Point = std::array<double, 3>;

// "%.6f" in the C locale whatever the process locale is.
void appendNumber(std::string& out, double v) {
    // to_chars ignores the locale; a decimal comma would read as a separator between vector
    // components. A number too long for the buffer adds nothing to the text.
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    out.append(buf, ec == std::errc() ? end : buf);
}

std::string triple(double a, double b, double c) {
    std::string s = "<";
    appendNumber(s, a);
    s += ", ";
    appendNumber(s, b);
    s += ", ";
    appendNumber(s, c);
    s += ">";
    return s;
}

// A POV vector; series (x, y, z) go to POV's (x, z, y) so that z points up.
std::string vectorText(const Point& p) { return triple(p[0], p[2], p[1]); }

// The curve colours of PLOTDATA.color (1010 + the colour index), as fractions of full scale.
Point plotColour(int color) {
    static constexpr std::array<Point, 15> kColours = {{
        {0.0, 0.0, 0.0},    {0.0, 0.0, 1.0},    {1.0, 0.0, 0.0},    {1.0, 0.0, 1.0},
        {0.0, 0.8, 0.0},    {0.0, 1.0, 1.0},    {1.0, 1.0, 0.0},    {0.0, 0.0, 0.0},
        {0.5, 0.5, 0.5},    {0.0, 0.0, 0.5},    {0.5, 0.0, 0.0},    {0.5, 0.0, 0.5},
        {0.0, 0.5, 0.0},    {0.0, 0.5, 0.5},    {0.5, 0.25, 0.0},
    }};
    const int index = color - 1010;
    // Color 1012 gives index 2, red. An id outside 1010 ... 1024 falls back to the black at index
    // 7.
    return index >= 0 && index < static_cast<int>(kColours.size()) ? kColours[index]
                                                                    : kColours[7];
}

struct ColumnScale {
    double min = 0.0;
    double max = 0.0;
    // Maps min to -1 and max to 1: in a column of 2 ... 6, the value 3 becomes 2 * 1 / 4 - 1 =
    // -0.5. A constant column is placed at 0, which avoids dividing by zero.
    double toCube(double v) const { return max > min ? 2.0 * (v - min) / (max - min) - 1.0 : 0.0; }
};

bool finiteRow(std::span<const double> ts, int row, int cols) {
    // row is widened before the multiplication, so a long series cannot overflow int here.
    const double* r = ts.data() + static_cast<std::size_t>(row) * cols;
    return std::isfinite(r[0]) && std::isfinite(r[1]) && std::isfinite(r[2]);
}

std::array<ColumnScale, 3> columnScales(std::span<const double> ts, int rows, int cols) {
    std::array<ColumnScale, 3> s{};
    bool first = true;
    for (int i = 0; i < rows; ++i) {
        // One bad value drops the whole row, since a NaN or infinity would spoil the limits. If no
        // row is left, the limits stay 0 and toCube returns 0.
        if (!finiteRow(ts, i, cols)) {
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            const double v = ts[static_cast<std::size_t>(i) * cols + c];
            s[c].min = first ? v : std::min(s[c].min, v);
            s[c].max = first ? v : std::max(s[c].max, v);
        }
        first = false;
    }
    return s;
}

void appendCylinder(std::string& out, const std::string& a, const std::string& b,
                    std::string_view radius) {
    out += "  cylinder { ";
    out += a;
    out += ", ";
    out += b;
    out += ", ";
    out += radius;
    out += " }\n";
}

// The tube through successive kept rows; returns the number of cylinders.
int appendCurve(std::string& out, std::span<const double> ts, int rows, int cols, int step) {
    // The limits come from the full series, not just the rows drawn, so thinning does not change
    // the scale.
    const std::array<ColumnScale, 3> scale = columnScales(ts, rows, cols);
    std::string previous;
    int cylinders = 0;
    for (int i = 0; i < rows; i += step) {
        // previous is kept, so the next finite row drawn is joined straight across the gap.
        if (!finiteRow(ts, i, cols)) {
            continue;
        }
        const double* r = ts.data() + static_cast<std::size_t>(i) * cols;
        std::string here =
            vectorText({scale[0].toCube(r[0]), scale[1].toCube(r[1]), scale[2].toCube(r[2])});
        // Equal printed ends would make a degenerate cylinder.
        if (!previous.empty() && here != previous) {
            appendCylinder(out, previous, here, "0.006000");
            ++cylinders;
        }
        previous = std::move(here);
    }
    return cylinders;
}

void appendCubeEdges(std::string& out) {
    for (int axis = 0; axis < 3; ++axis) {
        // The two bits of k pick the signs on the other two axes, which gives four edges per axis
        // and 12 in total. For axis 0 and k = 1 the edge runs from (-1, 1, -1) to (1, 1, -1).
        for (int k = 0; k < 4; ++k) {
            Point a{};
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            a[u] = (k & 1) ? 1.0 : -1.0;
            a[v] = (k & 2) ? 1.0 : -1.0;
            Point b = a;
            a[axis] = -1.0;
            b[axis] = 1.0;
            appendCylinder(out, vectorText(a), vectorText(b), "0.004000");
        }
    }
}

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

}  // namespace

std::string RenderCubeScene(const PLOTDATA& pd, std::span<const double> ts, int rows, int cols) {
    // Rounds up to stay within the limit: 65537 rows give step 2 and 32769 points, where rounding
    // down would keep every row.
    const int step = rows > kSceneMaxPoints ? (rows + kSceneMaxPoints - 1) / kSceneMaxPoints : 1;
    const RGBSETTINGS view = pd.Rgb ? *pd.Rgb : RGBSETTINGS{};
    // At least 3 units, so the camera stays outside the cube, whose corners lie about 1.73 from
    // the centre, at every angle. A distance of 400 gives 8.
    const double distance = std::max(view.distance, 150) / 50.0;

    std::string out = "// Kovalin raytracer scene: columns 1 to 3 of " + std::to_string(rows) +
                      " rows, scaled into the cube [-1, 1]\n";
    if (step > 1) {
        out += "// The series has more than " + std::to_string(kSceneMaxPoints) +
               " rows: every " + std::to_string(step) + ". row is drawn\n";
    }
    out += "#version 3.7;\n";
    out += "global_settings { assumed_gamma 1.0 }\n";
    out += "background { color rgb <1.000000, 1.000000, 1.000000> }\n";
    out += "camera { location " + triple(0.0, 0.0, -distance) +
           " look_at <0.000000, 0.000000, 0.000000> angle 45 }\n";
    out += "light_source { <-6.000000, 8.000000, -10.000000> color rgb <1.000000, 1.000000, "
           "1.000000> }\n";
    out += "light_source { <6.000000, 2.000000, -8.000000> color rgb <0.500000, 0.500000, "
           "0.500000> }\n";

    out += "union {\n";
    std::string curve;
    // The curve is built apart first, so a series without two distinct points to join leaves this
    // union out instead of writing an empty one.
    if (appendCurve(curve, ts, rows, cols, step) > 0) {
        const Point c = plotColour(pd.color);
        out += " union {\n" + curve + "  pigment { color rgb " + triple(c[0], c[1], c[2]) +
               " }\n  finish { phong 0.6 }\n }\n";
    }
    out += " union {\n";
    appendCubeEdges(out);
    out += "  pigment { color rgb <0.400000, 0.400000, 0.400000> }\n }\n";
    // POV-Ray applies these in order and in degrees: phi about the vertical axis, then theta about
    // the horizontal one; swapping them gives a different view. They belong to the outer union, so
    // camera and lights stay fixed.
    out += " rotate " + triple(0.0, degrees(view.phi), 0.0) + "\n";
    out += " rotate " + triple(degrees(view.theta), 0.0, 0.0) + "\n}\n";
    return out;
}

int PlotRenderCube(const PLOTDATA& pd, const double* ts, const std::string& fileName,
                   std::string& reason) {
    // A missing header, an empty series and a null pointer also return 2, with reason left
    // untouched.
    if (!pd.Header || pd.Header->ndim < 3 || pd.Header->Size <= 0 || !ts) {
        return 2;
    }
    const int rows = pd.Header->Size;
    const int cols = pd.Header->ndim;
    const std::string scene =
        RenderCubeScene(pd, {ts, static_cast<std::size_t>(rows) * cols}, rows, cols);
    return WriteFileReplacing(fileName, scene, reason) ? 0 : 1;
}

}  // namespace kov
