/*
 * Checks the POV-Ray scene built from a data series, from its text up to a rendered picture.
 * makeSeries supplies the data, the fixture's scene() turns it into text, and render() and
 * colours() run the external programs on it inside a temporary folder. Other tests read
 * coordinates back from the text, or go through PlotRenderCube and the command line program to
 * check files and failure codes. render() has to come before colours(), which reads the picture it
 * leaves behind.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Kovcli.h"
#include "PlotRenderCube.h"
#include "SeriesFiles.h"
#include "Slurp.h"
#include "AtomicFile.h"
#include "TempDir.h"
#include "load.h"

namespace kov::test {
namespace {

namespace fs = std::filesystem;

// The search resumes one character after each hit, so overlapping matches count too.
std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// A helix in three columns; `shape` changes it into the fixtures below.
enum class Shape { Helix, ConstantZ, NonFiniteRows, FourColumns };

// Values are stored row by row, so their number must be rows * cols.
struct Series {
    std::vector<double> values;
    int rows = 0;
    int cols = 0;
};

Series makeSeries(Shape shape, int rows) {
    Series s{{}, rows, shape == Shape::FourColumns ? 4 : 3};
    for (int i = 0; i < rows; ++i) {
        const double t = 0.1 * i;
        s.values.insert(s.values.end(), {std::cos(t), std::sin(t), 0.05 * t});
        if (shape == Shape::ConstantZ) {
            s.values.back() = 2.5;
        }
        // Rows 3, 10, 17 and so on are spoiled in z: odd rows get NaN (3, 17), even ones infinity
        // (10, 24).
        if (shape == Shape::NonFiniteRows && i % 7 == 3) {
            s.values.back() = i % 2 ? std::numeric_limits<double>::quiet_NaN()
                                    : std::numeric_limits<double>::infinity();
        }
        if (shape == Shape::FourColumns) {
            // The fourth value is far larger than the others, which tests that a column beyond the
            // first three does no harm.
            s.values.push_back(1e9);
        }
    }
    return s;
}

// The TEST_F tests share this fixture but have no parameter, so they must not call GetParam().
class RenderScene : public ::testing::TestWithParam<Shape> {
protected:
    RenderScene() : tmp("kov-scene"), dir(tmp.path()) { pd.color = 1012; }

    std::string scene(const Series& s) {
        header.Size = s.rows;
        header.ndim = s.cols;
        // pd keeps bare pointers to the fixture's members, which live as long as pd itself.
        pd.Header = &header;
        pd.Rgb = &view;
        return RenderCubeScene(pd, s.values, s.rows, s.cols);
    }

    // povray on the scene in `dir`; returns its exit status.
    int render(const std::string& text) {
        std::string reason;
        EXPECT_TRUE(WriteFileReplacing(dir / "scene.pov", text, reason)) << reason;
        // The cd makes the picture and the log land in the temporary folder. -D turns off the
        // preview window, so no display is needed.
        const std::string command = "cd '" + dir.string() +
                                    "' && povray +Iscene.pov +Oout.png +W160 +H120 -D "
                                    ">povray.log 2>&1";
        const int raw = std::system(command.c_str());
        // -1 stands for a shell that did not exit normally. A missing povray gives the shell's
        // status 127, so the test fails instead of being skipped.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    int colours() {
        // %k prints the number of different colours. The output goes through a file because
        // std::system returns just a status; a failed command gives 0, which fails the check for
        // more than one colour.
        const std::string command =
            "identify -format '%k' '" + (dir / "out.png").string() + "' >'" +
            (dir / "colours.txt").string() + "' 2>/dev/null";
        return std::system(command.c_str()) == 0 ? std::atoi(slurp(dir / "colours.txt").c_str())
                                                  : 0;
    }

    TempDir tmp;
    fs::path dir;
    HEADER header;
    RGBSETTINGS view;
    PLOTDATA pd;
};

TEST_P(RenderScene, PovrayRendersIt) {
    const Series s = makeSeries(GetParam(), 400);
    const std::string text = scene(s);
    EXPECT_EQ(text.find("#include"), std::string::npos);
    EXPECT_NE(text.find("#version 3.7;"), std::string::npos);
    // The whole text is searched, so "nan" or "inf" inside a word or a scene comment would fail as
    // well.
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
    // The plot colour (1012 red) and the 12 cube edges beside the curve's cylinders.
    EXPECT_NE(text.find("color rgb <1.000000, 0.000000, 0.000000>"), std::string::npos);
    // The bound allows for skipped rows. NonFiniteRows spoils 57 of 400 rows; joining the other
    // 343 takes 342 cylinders, while breaking the curve at each bad row would leave 285 and fail.
    EXPECT_GT(countOf(text, "cylinder {"), 12u + 300u);
    ASSERT_EQ(render(text), 0) << slurp(dir / "povray.log");
    EXPECT_GT(colours(), 1);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RenderScene,
                         ::testing::Values(Shape::Helix, Shape::ConstantZ, Shape::NonFiniteRows,
                                           Shape::FourColumns));

// Every point of the curve's cylinders, as POV coordinates.
std::vector<std::array<double, 3>> curvePoints(const std::string& text) {
    std::vector<std::array<double, 3>> points;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The ending 0.006000 } tells the curve's cylinders from the cube's edges. Each cylinder
        // must therefore stay on one line of the scene.
        if (line.find("0.006000 }") == std::string::npos) {
            continue;
        }
        // Every "<" is read as the start of a point, so a point shared by two segments appears
        // twice in the result.
        for (std::size_t at = line.find('<'); at != std::string::npos;
             at = line.find('<', at + 1)) {
            std::array<double, 3> p{};
            std::sscanf(line.c_str() + at, "<%lf, %lf, %lf>", &p[0], &p[1], &p[2]);
            points.push_back(p);
        }
    }
    return points;
}

TEST_F(RenderScene, ScalesIntoTheCubeAndAConstantColumnToZero) {
    const auto points = curvePoints(scene(makeSeries(Shape::ConstantZ, 64)));
    ASSERT_FALSE(points.empty());
    // Starting both at 0 is harmless, since the expected extremes lie on either side of it.
    double lowest = 0.0, highest = 0.0;
    for (const auto& p : points) {
        EXPECT_EQ(p[1], 0.0);  // series z is POV's y
        lowest = std::min({lowest, p[0], p[2]});
        highest = std::max({highest, p[0], p[2]});
    }
    EXPECT_EQ(lowest, -1.0);
    EXPECT_EQ(highest, 1.0);
}

TEST_F(RenderScene, SkipsZeroLengthSegmentsAndThinsLongSeries) {
    // Ten equal rows give nine segments of length zero, so just the 12 cube edges remain.
    Series still{std::vector<double>(3 * 10, 1.0), 10, 3};
    EXPECT_EQ(countOf(scene(still), "cylinder {"), 12u);

    // Taking every second row would still leave kSceneMaxPoints + 5 points, so the step has to be
    // 3.
    const Series longer = makeSeries(Shape::Helix, 2 * kSceneMaxPoints + 10);
    const std::string text = scene(longer);
    EXPECT_NE(text.find("every 3. row is drawn"), std::string::npos);
    EXPECT_LE(countOf(text, "cylinder {"), 12u + kSceneMaxPoints);
}

TEST_F(RenderScene, FileIsReplacedOnlyWhenWritten) {
    const Series s = makeSeries(Shape::Helix, 50);
    // PlotRenderCube gets a pointer without a length, so the header must describe the series
    // correctly.
    header.Size = s.rows;
    header.ndim = s.cols;
    pd.Header = &header;
    std::string reason;
    EXPECT_EQ(PlotRenderCube(pd, s.values.data(), (dir / "a.pov").string(), reason), 0);
    EXPECT_NE(slurp(dir / "a.pov").find("#version 3.7;"), std::string::npos);
    // The folder "none" does not exist, so writing fails with 1 and a reason. Too few columns give
    // 2, and no file appears.
    EXPECT_EQ(PlotRenderCube(pd, s.values.data(), (dir / "none" / "a.pov").string(), reason), 1);
    EXPECT_FALSE(reason.empty());
    header.ndim = 2;
    EXPECT_EQ(PlotRenderCube(pd, s.values.data(), (dir / "b.pov").string(), reason), 2);
    EXPECT_FALSE(fs::exists(dir / "b.pov"));
}

TEST_F(RenderScene, KovcliWritesTheSceneOrFails) {
    WriteSineSeries(dir / "three.nld", 256, 3);
    WriteSineSeries(dir / "two.nld", 256, 2);
    CliRun r = RunKovcliIn(dir, "scene three.nld -o s.pov --phi 30 --theta -10");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string text = slurp(dir / "s.pov");
    // phi turns the scene about POV's y axis and theta about its x axis, each in a rotate of its
    // own.
    EXPECT_NE(text.find("rotate <0.000000, 30.000000, 0.000000>"), std::string::npos);
    EXPECT_NE(text.find("rotate <-10.000000, 0.000000, 0.000000>"), std::string::npos);
    EXPECT_EQ(render(text), 0);

    r = RunKovcliIn(dir, "scene two.nld -o t.pov");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(dir / "t.pov"));
    r = RunKovcliIn(dir, "scene three.nld -o missing/t.pov");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing/t.pov"), std::string::npos);
    // Without -o the status is 2, apart from the 1 given when the scene cannot be built or
    // written.
    EXPECT_EQ(RunKovcliIn(dir, "scene three.nld").status, 2);
}

}  // namespace
}  // namespace kov::test
