// The Poincare section and `kovcli poincare`.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "Kovcli.h"
#include "LorenzEuler.h"
#include "PoincareSection.h"
#include "TempDir.h"

namespace kov::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A circle in the x-z plane at y = 0.5, `period` samples a turn, sampled half a step either side
// of angle 0: every turn crosses z = 0 upwards halfway between rows kP and kP + 1, at
// x = cos(pi / P).
std::vector<double> circle(int rows, int period) {
    std::vector<double> m;
    for (int i = 0; i < rows; ++i) {
        // With 64 samples a turn, row 0 lies at -pi/64 and row 1 at +pi/64. Their z values are
        // opposite and their x values equal, so linear interpolation meets z = 0 at x =
        // cos(pi/64), on the chord, not at 1 on the circle itself.
        const double a = 2 * kPi * (i - 0.5) / period;
        m.insert(m.end(), {std::cos(a), 0.5, std::sin(a)});
    }
    return m;
}

TEST(PoincareSection, ASampledCircleCrossesOncePerPeriodAtItsKnownPoint) {
    // The extra row 640 only starts an eleventh turn below the plane. With no row 641 to follow
    // it, the crossings stay at ten, in rows 0, 64 and so on to 576.
    const std::vector<double> m = circle(10 * 64 + 1, 64);
    const std::vector<PoincareCrossing> c = PoincareSection(m, 10 * 64 + 1, 3, 0.0);
    ASSERT_EQ(c.size(), 10u);
    for (std::size_t k = 0; k < c.size(); ++k) {
        EXPECT_NEAR(c[k].x, std::cos(kPi / 64), 1e-12);
        EXPECT_DOUBLE_EQ(c[k].y, 0.5);
        EXPECT_EQ(c[k].row, static_cast<int>(64 * k));
    }
    // The mean leaves out the extra row: over 640 rows the turns are whole and the sines cancel.
    EXPECT_NEAR(ColumnMean(m, 64 * 10, 3, 2), 0.0, 1e-12);
}

TEST(PoincareSection, LorenzCrossingsAreUpwardAndInterpolatedOnThePlane) {
    const int rows = 20000;
    const std::vector<double> m = LorenzEuler(rows);
    const double level = ColumnMean(m, rows, 3, 2);
    const std::vector<PoincareCrossing> c = PoincareSection(m, rows, 3, level);
    int upward = 0;
    for (int i = 0; i + 1 < rows; ++i) {
        // The lower end is strict and the upper end inclusive, so a row lying exactly on the level
        // is counted once, with the step that reaches it, and not again with the step that leaves
        // it.
        upward += m[3 * i + 2] < level && level <= m[3 * i + 5];
    }
    ASSERT_EQ(static_cast<int>(c.size()), upward);
    ASSERT_GT(upward, 50);
    for (const PoincareCrossing& k : c) {
        // Here a[0] to a[2] are the row before the crossing and a[3] to a[5] the row after it; t
        // is the fraction of the step at which z reaches the level.
        const double* a = &m[static_cast<std::size_t>(3 * k.row)];
        const double t = (level - a[2]) / (a[5] - a[2]);
        EXPECT_NEAR(k.x, a[0] + t * (a[3] - a[0]), 1e-9);
        EXPECT_NEAR(k.y, a[1] + t * (a[4] - a[1]), 1e-9);
    }
    for (std::size_t k = 1; k < c.size(); ++k) {
        EXPECT_LT(c[k - 1].row, c[k].row);
    }
}

TEST(PoincareSection, NonFiniteRowsAndShortShapesGiveNoCrossing) {
    std::vector<double> m = circle(129, 64);
    // The 129 rows hold two crossings, from row 0 to 1 and from row 64 to 65. Spoiling z of row 64
    // removes the second, so one remains.
    m[3 * 64 + 2] = std::nan("");  // the crossing of the first turn
    EXPECT_EQ(PoincareSection(m, 129, 3, 0.0).size(), 1u);
    EXPECT_TRUE(PoincareSection(m, 129, 2, 0.0).empty());
    EXPECT_TRUE(PoincareSection(m, 1, 3, 0.0).empty());
}

TEST(KovcliPoincare, PrintsTheLevelAndCountAndWritesTheCrossings) {
    TempDir dir("kov-poincare");
    {
        // The inner block closes the file before kovcli reads it; the 17 digits set below let each
        // double survive the trip through text unchanged.
        std::ofstream f(dir / "lorenz.txt");
        const std::vector<double> m = LorenzEuler(8192);
        f.precision(17);
        for (std::size_t i = 0; i < m.size(); i += 3)
            f << m[i] << ' ' << m[i + 1] << ' ' << m[i + 2] << '\n';
    }
    const CliRun run = RunKovcliIn(dir.path(), "poincare lorenz.txt --level 25 -o map.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("level: 25\ncrossings: ", 0), 0u) << run.out;
    // The 11 is the length of "crossings: ", so the number starts right behind it. It must equal
    // the number of x, y pairs read back from the map file.
    const int n = std::stoi(run.out.substr(run.out.find("crossings: ") + 11));
    std::istringstream lines(slurp(dir / "map.txt"));
    int count = 0;
    double x = 0, y = 0;
    while (lines >> x >> y) ++count;
    EXPECT_EQ(count, n);
    EXPECT_GT(n, 10);

    const CliRun embedded =
        RunKovcliIn(dir.path(), "poincare lorenz.txt --delay 8 --dim 3 -o emb.txt");
    EXPECT_EQ(embedded.status, 0) << embedded.err;
    EXPECT_NE(embedded.out.find("crossings: "), std::string::npos);
}

TEST(KovcliPoincare, FewerThanThreeColumnsIsRefused) {
    TempDir dir("kov-poincare");
    {
        std::ofstream f(dir / "two.txt");
        for (int i = 0; i < 256; ++i) f << std::sin(0.1 * i) << ' ' << std::cos(0.1 * i) << '\n';
    }
    const CliRun run = RunKovcliIn(dir.path(), "poincare two.txt -o map.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("three columns"), std::string::npos);
    // The refusal must come before the output is opened, so that no empty map is left behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "map.txt"));
    EXPECT_EQ(RunKovcliIn(dir.path(), "poincare two.txt --dim 3 -o map.txt").status, 2);
}

}  // namespace
}  // namespace kov::test
