// The banded rasteriser: the same image for any number of bands, and lines where they belong.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LineRaster.h"
#include "LorenzEuler.h"

namespace kov::test {
namespace {

std::vector<float> lorenzPixels(int n) {
    const std::vector<double> m = LorenzEuler(n, 0.004);
    std::vector<float> xy;
    for (std::size_t i = 0; i < m.size(); i += 3) {
        xy.push_back(static_cast<float>(320 + m[i] * 15));
        xy.push_back(static_cast<float>(200 + m[i + 1] * 7));
    }
    xy[2 * 500] = std::nanf("");  // a gap
    return xy;
}

TEST(LineRaster, TheImageDoesNotDependOnTheNumberOfBands) {
    const std::vector<float> xy = lorenzPixels(50000);
    Coverage one(640, 400);
    one.polyline(xy, 2.0f, true, 1);
    for (unsigned threads : {2u, 3u, 7u, 16u}) {
        Coverage many(640, 400);
        many.polyline(xy, 2.0f, true, threads);
        EXPECT_EQ(many.values(), one.values()) << threads;
    }
}

TEST(LineRaster, LinesAndDotsCoverTheirPixelsOnly) {
    Coverage c(20, 10);
    const std::vector<float> horizontal = {2.0f, 5.0f, 17.0f, 5.0f};
    c.polyline(horizontal, 1.0f, true, 1);
    EXPECT_EQ(c.at(10, 4), 128);  // a 1-pixel line on the boundary of rows 4 and 5: half each
    EXPECT_EQ(c.at(10, 5), 128);
    EXPECT_EQ(c.at(10, 3), 0);
    EXPECT_EQ(c.at(0, 4), 0);
    Coverage v(20, 10);
    const std::vector<float> vertical = {5.5f, 1.0f, 5.5f, 8.0f};
    v.polyline(vertical, 1.0f, true, 1);
    EXPECT_EQ(v.at(5, 4), 255);
    EXPECT_EQ(v.at(4, 4), 0);
    Coverage dots(20, 10);
    const std::vector<float> points = {3.5f, 3.5f, 12.5f, 6.5f};
    dots.polyline(points, 1.0f, false, 1);
    EXPECT_EQ(dots.at(3, 3), 255);
    EXPECT_EQ(dots.at(12, 6), 255);
    EXPECT_EQ(dots.at(8, 5), 0);  // no line between the dots
}

}  // namespace
}  // namespace kov::test
