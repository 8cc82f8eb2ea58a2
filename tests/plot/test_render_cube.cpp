// The raytracer scene of the 3-D view.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "PlotFixture.h"
#include "Slurp.h"
#include "TempDir.h"
#include "plot.h"

namespace kov::test {
namespace {

using RenderCube = PlotFixture;

// The text checks come before the look for povray, so a machine without the raytracer still tests
// the written scene and skips only the rendering.
TEST_F(RenderCube, WritesASceneThatTheRaytracerRenders) {
    lorenzSeries(10000);
    TempDir dir("kov-pov");
    const std::string scene = (dir / "lorenz.pov").string();
    ASSERT_EQ(PlotRenderCube(pd(), rec->Store.Pts.TSMatrix->data(), scene), 0);
    const std::string text = slurp(scene);
    EXPECT_NE(text.find("linear_spline 5000,"), std::string::npos);  // every second row of 10000
    EXPECT_EQ(text.find("nan"), std::string::npos);
    // The command changes into the temporary folder first, so the relative names lorenz.pov and
    // out.png both resolve there.
    const std::string command =
        "cd '" + dir.path().string() +
        "' && povray +Ilorenz.pov +Oout.png +W80 +H60 -D -V +FN >/dev/null 2>&1";
    if (std::system("command -v povray >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no raytracer installed";
    }
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "out.png"));
}

TEST_F(RenderCube, NonFiniteRowsSplitTheTubeAndTwoColumnsAreRefused) {
    lorenzSeries(100);
    (*rec->Store.Pts.TSMatrix)[50 * 3 + 1] = std::nan("");
    TempDir dir("kov-pov");
    const std::string scene = (dir / "s.pov").string();
    ASSERT_EQ(PlotRenderCube(pd(), rec->Store.Pts.TSMatrix->data(), scene), 0);
    const std::string text = slurp(scene);
    // The bad row is dropped and the curve is cut there: rows 0 to 49 give a spline of 50 points
    // and rows 51 to 99 one of 49. At 100 rows no row is skipped for thinning.
    EXPECT_NE(text.find("linear_spline 50,"), std::string::npos);
    EXPECT_NE(text.find("linear_spline 49,"), std::string::npos);
    rec->Store.Header.ndim = 2;
    EXPECT_EQ(PlotRenderCube(pd(), rec->Store.Pts.TSMatrix->data(), scene), 1);
}

}  // namespace
}  // namespace kov::test
