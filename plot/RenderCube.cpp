// The raytracer scene of the 3-D view: the first three series columns as a swept tube inside
// the cube, seen from the current angles and distance.
#include <QColor>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "PlotStyle.h"
#include "plot.h"

namespace kov {

namespace {

constexpr double kHalf = 150.0;        // half the cube edge
constexpr int kMaxScenePoints = 8000;  // points of the swept tube; longer series are sampled

// Starts inverted, so the first finite value sets both ends and a column without one stays
// recognisable by lo > hi.
struct Range {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
};

// Writes one unbroken run as a single scene object. An empty run writes nothing, so the caller may
// flush after every broken row.
void writeRun(std::FILE* f, const std::vector<std::array<double, 3>>& run, const QColor& c) {
    if (run.empty()) {
        return;
    }
    const char* finish = "finish { phong 0.6 specular 0.3 }";
    // A linear sweep needs at least two points, so an isolated one becomes a sphere, a little
    // thicker than the tube.
    if (run.size() == 1) {
        std::fprintf(
            f, "sphere { <%.4f, %.4f, %.4f>, 1.6 pigment { color rgb <%.3f, %.3f, %.3f> } %s }\n",
            run[0][0], run[0][1], run[0][2], c.redF(), c.greenF(), c.blueF(), finish);
        return;
    }
    std::fprintf(f, "sphere_sweep {\n  linear_spline %zu,\n", run.size());
    for (const auto& p : run) {
        std::fprintf(f, "  <%.4f, %.4f, %.4f>, 1.2\n", p[0], p[1], p[2]);
    }
    std::fprintf(f, "  pigment { color rgb <%.3f, %.3f, %.3f> } %s\n}\n", c.redF(), c.greenF(),
                 c.blueF(), finish);
}

}  // namespace

// Returns 0 on success and 1 on failure; unusable input is refused before the file is opened. The
// matrix is row-major and must hold Size * ndim values, as no length is passed to check against.
int PlotRenderCube(PLOTDATA& pd, const double* data, const std::string& fileName) {
    if (!data || !pd.Header || pd.Header->ndim < 3 || pd.Header->Size <= 0) {
        return 1;
    }
    const int rows = pd.Header->Size;
    const int cols = pd.Header->ndim;
    Range r[3];
    for (int i = 0; i < rows; ++i) {
        for (int a = 0; a < 3; ++a) {
            const double v = data[static_cast<std::size_t>(i) * cols + a];
            if (std::isfinite(v)) {
                r[a].lo = std::min(r[a].lo, v);
                r[a].hi = std::max(r[a].hi, v);
            }
        }
    }
    double widest = 0;
    for (Range& a : r) {
        // Written as a negation to catch the untouched infinities of a column without finite
        // values.
        if (!(a.lo <= a.hi)) {
            a.lo = a.hi = 0;
        }
        // A column of 3s becomes 2.5 ... 3.5, because the widest range is the divisor of the
        // scale.
        if (a.hi - a.lo <= 0) {
            a.lo -= 0.5;
            a.hi += 0.5;
        }
        widest = std::max(widest, a.hi - a.lo);
    }
    // One scale for all axes keeps the proportions: with a widest range of 10 it is 30, and a
    // column of range 5 fills half the edge.
    const double scale = 2 * kHalf / widest;
    std::FILE* f = std::fopen(fileName.c_str(), "w");
    if (!f) {
        return 1;
    }
    const RGBSETTINGS rgb = pd.Rgb ? *pd.Rgb : RGBSETTINGS{};
    // The first term is half the cube's diagonal, about 259.8, so this distance reaches beyond the
    // corners.
    const double eye = kHalf * std::sqrt(3.0) + std::max(1, rgb.distance);
    std::fprintf(f, "// Kovalin: the attractor of %s, %d rows\n", pd.Header->FileName.c_str(),
                 rows);
    std::fprintf(f, "#version 3.7;\nglobal_settings { assumed_gamma 1.0 }\n");
    std::fprintf(f, "background { color rgb <1, 1, 1> }\n");
    std::fprintf(f, "camera { location <0, 0, %.4f> look_at <0, 0, 0> angle 56 }\n", -1.3 * eye);
    std::fprintf(f, "light_source { <-400, 700, -900> color rgb <1, 1, 1> }\n");
    std::fprintf(f, "light_source { <500, 200, -700> color rgb <0.45, 0.45, 0.45> }\n");
    // The data's z is up (POV-Ray's y); the view turns by phi about the vertical and tilts by
    // theta toward the viewer.
    std::fprintf(f, "union {\n");
    const QColor colour = CurveColour(pd, 0);
    std::vector<std::array<double, 3>> run;
    // Division rounded up: 8000 rows give step 1, 8001 give step 2.
    const int step = std::max(1, (rows + kMaxScenePoints - 1) / kMaxScenePoints);
    for (int i = 0; i < rows; i += step) {
        const double* row = data + static_cast<std::size_t>(i) * cols;
        // A non-finite row ends the tube and the next finite one starts another, so gaps are not
        // bridged.
        if (!std::isfinite(row[0]) || !std::isfinite(row[1]) || !std::isfinite(row[2])) {
            writeRun(f, run, colour);
            run.clear();
            continue;
        }
        // Centred on the middle of each range; the second and third columns swap places to make z
        // vertical.
        run.push_back({(row[0] - (r[0].lo + r[0].hi) / 2) * scale,
                       (row[2] - (r[2].lo + r[2].hi) / 2) * scale,
                       (row[1] - (r[1].lo + r[1].hi) / 2) * scale});
    }
    writeRun(f, run, colour);
    const double e = kHalf;
    for (int c = 0; c < 12; ++c) {
        // The twelve edges: four along each axis.
        const int axis = c / 4;
        // The low two bits of c choose the signs on the other two axes: c = 6 runs along axis 1 at
        // -e on axis 0 and +e on axis 2.
        const double s1 = (c & 1) ? e : -e, s2 = (c & 2) ? e : -e;
        double a[3], b[3];
        for (int k = 0, j = 0; k < 3; ++k) {
            if (k == axis) {
                a[k] = -e;
                b[k] = e;
            } else {
                a[k] = b[k] = j++ == 0 ? s1 : s2;
            }
        }
        std::fprintf(
            f,
            "cylinder { <%.1f, %.1f, %.1f>, <%.1f, %.1f, %.1f>, 0.6 pigment { color rgb 0.55 } }\n",
            a[0], a[1], a[2], b[0], b[1], b[2]);
    }
    // Placed last in the union, so the tube and the edges turn together; POV-Ray takes degrees and
    // applies the rotations in this order.
    std::fprintf(f, "rotate <0, %.4f, 0>\nrotate <%.4f, 0, 0>\n}\n", rgb.phi * 180.0 / M_PI,
                 -rgb.theta * 180.0 / M_PI);
    // Closing writes out buffered text, so a late write error is reported here.
    return std::fclose(f) == 0 ? 0 : 1;
}

}  // namespace kov
