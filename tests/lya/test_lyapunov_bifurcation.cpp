/*
 * Checks the bifurcation picture, from window sizes and palette to values, raster and text output.
 * LyapunovBif_main moves 50 windows along the series and stores each one's exponents as a row of
 * 640 floats in LyaM; the minimum and maximum of that block then scale the values to colour
 * indices in Raster, with ten legend rows below. The tests recompute pixels from LyaM with
 * LyaBifColourIndex, and the output test fills LyaM by hand and has to call PaintLyaBif before it
 * can write the raster.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "LyaSeries.h"
#include "lyapunov_bifurcation.h"

namespace kov {
namespace {

using lyatest::HenonX;
using lyatest::LorenzX;

LyaBifResult RunBif(const std::vector<double>& x, int delay, int dim, double t_sec,
                    NeighbourScan scan = NeighbourScan::Indexed) {
    const LyapunovInput in{x, static_cast<int>(x.size()), 1, delay, dim, t_sec};
    return LyapunovBif_main(in, {}, {}, scan);
}

TEST(LyaBifWindows, FiguresFollowTheLength) {
    struct Case {
        int N, W, bifstep, n, jmax;
    };
    // W is three quarters of N up to N = 2048 and then stays at 1536; jmax is half of N, with its
    // ceiling at 1024. bifstep spreads the remainder over 50 windows: (16384 - 1536) / 50 = 296.
    // At N = 100 it is 25 / 50 = 0, so the windows all cover the same samples.
    for (const Case& c : {Case{1024, 768, 5, 32, 512}, Case{2048, 1536, 10, 32, 1024},
                          Case{16384, 1536, 296, 32, 1024}, Case{100, 75, 0, 32, 50}}) {
        const LyaBifWindowFigures f = LyaBifWindows(c.N);
        EXPECT_EQ(f.W, c.W) << c.N;
        EXPECT_EQ(f.bifstep, c.bifstep) << c.N;
        EXPECT_EQ(f.n, c.n) << c.N;
        EXPECT_EQ(f.jmax, c.jmax) << c.N;
    }
}

TEST(LyaBifPalette, EntriesFollowTheColourScale) {
    const auto palette = LyaBifPalette();
    struct Entry {
        int e, red, green, blue;
    };
    for (const Entry& x :
         {Entry{0, 128, 0, 0}, Entry{21, 254, 252, 0}, Entry{22, 240, 240, 12},
          Entry{42, 0, 0, 252}, Entry{43, 0, 3, 249}, Entry{63, 0, 243, 129}, Entry{64, 0, 0, 0}}) {
        // RGB2 is filled blue first, then green and red, the reverse of the columns in Entry.
        EXPECT_EQ(palette[x.e],
                  (RGB2{static_cast<std::uint8_t>(x.blue), static_cast<std::uint8_t>(x.green),
                        static_cast<std::uint8_t>(x.red), 1}))
            << x.e;
    }
    LYABIFSTRUCT record;
    Init_Lya_Bifurcation(record);
    EXPECT_EQ(record.cx, 640);
    // The record counts the 50 window rows only; the raster adds ten more for the legend.
    EXPECT_EQ(record.cy, 50);
    EXPECT_EQ(record.rgb2, palette);
}

TEST(LyaBifColourIndex, ScaleEndsAndFlatPicture) {
    EXPECT_EQ(LyaBifColourIndex(-1.0f, -1.0f, 3.0f), 0);
    EXPECT_EQ(LyaBifColourIndex(3.0f, -1.0f, 3.0f), 64);
    // The index is the share of the range times 64, cut to an integer: 2 / 4 * 64 = 32, and 2.99
    // gives 63.84 and so 63, while the maximum itself gets 64. A flat picture has no range to
    // divide by and gets 0.
    EXPECT_EQ(LyaBifColourIndex(1.0f, -1.0f, 3.0f), 32);
    EXPECT_EQ(LyaBifColourIndex(2.99f, -1.0f, 3.0f), 63);
    EXPECT_EQ(LyaBifColourIndex(0.5f, 0.5f, 0.5f), 0);
}

TEST(LyapunovBif, ShortSeriesBeepForEveryWindowAndKeepLeadingZeros) {
    const std::vector<double> x = HenonX(1024);
    const LyaBifResult r = RunBif(x, 1, 2, 1.0);
    ASSERT_TRUE(r.refusal.empty());
    EXPECT_EQ(r.beeps, (std::vector<Beep>(50, Beep{1000, 1000})));
    ASSERT_GT(r.Size, 0);
    // The window has fewer result rows than the picture has columns, so its values are set flush
    // right and the columns before them stay 0.
    ASSERT_LT(r.Size, 640);
    // The last window's rows fill the last Size columns.
    const float* last = &r.LyaM[49 * 640];
    for (int j = 0; j < 640 - r.Size; ++j) {
        ASSERT_EQ(last[j], 0.0f) << j;
    }
    EXPECT_NE(last[639], 0.0f);
}

TEST(LyapunovBif, RasterPaintsValuesLegendAndBackground) {
    const std::vector<double> x = HenonX(2048);
    const LyaBifResult r = RunBif(x, 1, 2, 1.0);
    ASSERT_EQ(r.Raster.size(), 640u * 60u);
    EXPECT_EQ(r.cy, 60);
    const auto [lo, hi] = std::minmax_element(r.LyaM.begin(), r.LyaM.end());
    EXPECT_EQ(r.LMin, *lo);
    EXPECT_EQ(r.LMax, *hi);
    EXPECT_LT(r.LMin, r.LMax);
    for (int w = 0; w < 50; ++w) {
        for (int j = 0; j < 640; ++j) {
            const std::size_t cell = static_cast<std::size_t>(w) * 640 + j;
            ASSERT_EQ(r.Raster[cell], LyaBifColourIndex(r.LyaM[cell], r.LMin, r.LMax));
        }
    }
    // Values and raster share the cell index in the first 50 rows, so the iterator's offset finds
    // the pixel. Leading zeros of a short window would count towards the range too.
    EXPECT_EQ(r.Raster[(hi - r.LyaM.begin())], 64);
    EXPECT_EQ(r.Raster[(lo - r.LyaM.begin())], 0);
    for (int y = 50; y < 60; ++y) {
        for (int xpel = 0; xpel < 640; ++xpel) {
            const int box = xpel / 10;
            // The legend has 64 boxes, each 8 pixels wide with a gap of 2: pixel 23 lies in box 2
            // and shows index 2, pixel 28 lies in the gap and shows 64.
            const bool legend = (y == 57 || y == 58) && xpel % 10 <= 7;
            ASSERT_EQ(r.Raster[static_cast<std::size_t>(y) * 640 + xpel], legend ? box : 64)
                << xpel << "," << y;
        }
    }
}

TEST(LyapunovBif, IndexedAndPlainScansGiveIdenticalPictures) {
    struct Case {
        std::vector<double> x;
        int m, dim;
        double t_sec;
    };
    const Case cases[] = {{HenonX(2048), 1, 2, 1.0}, {LorenzX(4096), 10, 3, 0.01}};
    for (const Case& c : cases) {
        const LyaBifResult fast = RunBif(c.x, c.m, c.dim, c.t_sec, NeighbourScan::Indexed);
        const LyaBifResult plain = RunBif(c.x, c.m, c.dim, c.t_sec, NeighbourScan::Linear);
        EXPECT_EQ(fast.Size, plain.Size);
        EXPECT_EQ(fast.beeps, plain.beeps);
        EXPECT_EQ(fast.Raster, plain.Raster);
        // std::equal is given no end for the second range and would read past it if it were
        // shorter, so the sizes must match first.
        ASSERT_EQ(fast.LyaM.size(), plain.LyaM.size());
        EXPECT_TRUE(
            std::equal(fast.LyaM.begin(), fast.LyaM.end(), plain.LyaM.begin(),
                       [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }));
    }
}

TEST(LyapunovBif, ConstantSeriesGivesAFlatPicture) {
    const std::vector<double> x(2048, -2.0);
    const LyaBifResult r = RunBif(x, 1, 2, 1.0);
    ASSERT_TRUE(r.refusal.empty());
    EXPECT_EQ(r.LMin, 0.0f);
    EXPECT_EQ(r.LMax, 0.0f);
    EXPECT_EQ(r.Size, 0);
    EXPECT_TRUE(std::all_of(r.Raster.begin(), r.Raster.begin() + 50 * 640,
                            [](std::uint8_t k) { return k == 0; }));
}

TEST(LyapunovBif, RefusesAndStops) {
    std::vector<double> x = HenonX(2048);
    EXPECT_FALSE(RunBif(x, 1, 0, 1.0).refusal.empty());
    const LyapunovInput in{x, 2048, 1, 1, 2, 1.0};
    std::stop_source source;
    std::vector<int> seen;
    const LyaBifResult r = LyapunovBif_main(
        in,
        [&](int p) {
            seen.push_back(p);
            if (p >= 20) source.request_stop();
        },
        source.get_token());
    EXPECT_TRUE(r.stopped);
    // Each of the 50 windows stands for 2 percent. The stop requested at 20 takes effect before 22
    // would be reported.
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20}));
    // A range of about 1e-40 is fine in double but overflows 2 / (amax - amin) in float.
    std::vector<double> tiny(x);
    for (double& v : tiny) {
        v *= 1e-40;
    }
    EXPECT_FALSE(RunBif(tiny, 1, 2, 1.0).refusal.empty());
    // x is spoiled only at the end, because in was built from it and tiny was copied from it.
    x[5] = std::nan("");
    EXPECT_FALSE(RunBif(x, 1, 2, 1.0).refusal.empty());
}

TEST(LyaBifOutput, ValueTableAndPlainPgm) {
    LyaBifResult r;
    r.LyaM.assign(50 * 640, 0.0f);
    r.LyaM[0] = 1.5f;
    r.LyaM[639] = -0.25f;
    // The stream's default of six significant digits prints this float as 1e-07.
    r.LyaM[49 * 640 + 1] = 1e-7f;
    PaintLyaBif(r);
    std::ostringstream values;
    WriteLyaBifValues(values, r.LyaM);
    std::istringstream lines(values.str());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        std::istringstream tokens(line);
        std::vector<std::string> row{std::istream_iterator<std::string>(tokens), {}};
        ASSERT_EQ(row.size(), 640u);
        if (count == 0) {
            EXPECT_EQ(row[0], "1.5");
            EXPECT_EQ(row[1], "0");
            EXPECT_EQ(row[639], "-0.25");
        }
        if (count == 49) {
            EXPECT_EQ(row[1], "1e-07");
        }
        ++count;
    }
    EXPECT_EQ(count, 50);

    std::ostringstream pgm;
    WriteLyaBifRaster(pgm, r.Raster);
    std::istringstream in(pgm.str());
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    EXPECT_EQ(magic, "P2");
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 60);
    EXPECT_EQ(maxval, 64);
    std::vector<int> pels{std::istream_iterator<int>(in), {}};
    ASSERT_EQ(pels.size(), 640u * 60u);
    EXPECT_EQ(pels[0], 64);   // the largest value
    EXPECT_EQ(pels[639], 0);  // the smallest
    EXPECT_EQ(pels[57 * 640 + 10], 1);
    // The header takes 13 characters; the 6 after it is the first digit of the 64 at pixel 0.
    EXPECT_EQ(pgm.str().substr(0, 14), "P2\n640 60\n64\n6");
}

}  // namespace
}  // namespace kov
