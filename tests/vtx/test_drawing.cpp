/*
 * Checks the geometry behind the monitor's three pictures without painting: the signal line with
 * its marks, the interval statistics plot and the delay plot. Histories of one repeated value make
 * the expected coordinates computable by hand. The tests also pin down what comes back for an
 * empty history and for a panel without width or height.
 */
#include <gtest/gtest.h>

#include "Drawing.h"
#include "Qrs.h"

namespace vtx {
namespace {

// Entries past count keep their default. The count must not exceed the array, since fill_n does
// not check it.
RRHISTORY HistoryOf(int count, std::int16_t value) {
    RRHISTORY history;
    std::fill_n(history.RRHistory.begin(), count, value);
    history.RRCount = count;
    return history;
}

TEST(SignalPolyline, MapsSamplesAroundTheMiddleAndMarksOnlyMarkedSamples) {
    Block Samples;
    Samples.fill(128);
    // 255 lies 127 above the middle level 128, so y is 127 * 2 + 270 = 524. Sample 1 mirrors it at
    // 16.
    Samples[1024] = 255;
    Samples[10] = 1;
    const std::vector<PointF> line = SignalPolyline(Samples, 1024.0, 540.0);
    ASSERT_EQ(line.size(), static_cast<std::size_t>(B));
    EXPECT_EQ(line[0], (PointF{0.0, 270.0}));
    EXPECT_EQ(line[1024], (PointF{512.0, 127 * 2.0 + 270.0}));
    EXPECT_EQ(line[10], (PointF{5.0, -127 * 2.0 + 270.0}));

    Block Marks;
    Marks.fill(128);
    // 128 means no mark, so only sample 10 is picked, and its point must coincide with the signal
    // line.
    Marks[10] = 0;
    EXPECT_EQ(MarkPoints(Samples, Marks, 1024.0, 540.0), std::vector<PointF>{line[10]});
    EXPECT_TRUE(SignalPolyline(Samples, 0.0, 540.0).empty());
}

TEST(StatPlot, StepsSoThePolylineFitsThePanelAndDrawsNothingWhenEmpty) {
    const RRHISTORY history = HistoryOf(100, 50);
    RRSTATS stats = RRStatistics(history);
    // Divisions are whole-number ones. Width 700 gives k = 9, 6144 / 9 = 682 points and the cursor
    // at 100 / 9 = 11; width 100 gives k = 62, 99 points and cursor 1.
    struct Case {
        int width;
        int points;
        double cursor;
    };
    // k = ⌈6144 / Ws⌉, n = 6144 / k, cursor at RRCount / k.
    for (const Case& c : {Case{100, 99, 1.0}, Case{6144, 6144, 100.0}, Case{9000, 6144, 100.0},
                          Case{1, 1, 0.0}, Case{700, 682, 11.0}}) {
        const STATPLOT plot = StatPlot(history, stats, c.width, 80);
        ASSERT_TRUE(plot.drawn);
        ASSERT_EQ(static_cast<int>(plot.line.size()), c.points) << c.width;
        EXPECT_LT(plot.line.back().x, c.width);
        EXPECT_EQ(plot.cursorX, c.cursor) << c.width;
        EXPECT_EQ(plot.line.front().y, 80.0);  // r = MaxRR: the top
    }
    // A panel without area is not drawn at all, whereas an empty history still counts as drawn,
    // only without a line.
    EXPECT_FALSE(StatPlot(history, stats, 0, 80).drawn);
    EXPECT_FALSE(StatPlot(history, stats, 100, 0).drawn);
    const STATPLOT empty = StatPlot(RRHISTORY{}, RRSTATS{}, 100, 80);
    EXPECT_TRUE(empty.drawn);
    EXPECT_TRUE(empty.line.empty());
}

TEST(DelayPlot, DrawsTheWrittenTriplesAndTheProjectionsOnlyWithPoincare) {
    const RRHISTORY history = HistoryOf(10, 400);
    const RRSTATS stats = RRStatistics(history);
    const DELAYPLOT off = DelayPlot(history, stats, 2, false, 400.0, 300.0);
    EXPECT_EQ(off.cube.size(), 12u);
    ASSERT_EQ(off.blue.size(), 6u);  // i + 2·2 < 10
    EXPECT_TRUE(off.green.empty());
    EXPECT_TRUE(off.pink.empty());
    // t = u = w = 180 (every entry is MaxRR), origin (380, 90).
    const PointF corner{380.0 - (0.602 * 180.0 + 180.0), 180.0 - 0.35 * 180.0 + 90.0};
    // With these numbers the corner is x = 380 - 288.36 = 91.64 and y = 180 - 63 + 90 = 207.
    EXPECT_NEAR(off.blue[0].x, corner.x, 1e-9);
    EXPECT_NEAR(off.blue[0].y, corner.y, 1e-9);

    const DELAYPLOT on = DelayPlot(history, stats, 2, true, 400.0, 300.0);
    EXPECT_EQ(on.green.size(), 6u);
    EXPECT_EQ(on.pink.size(), 6u);

    // The cube does not depend on the data and stays for an empty history; only a panel without
    // width drops it.
    const DELAYPLOT none = DelayPlot(RRHISTORY{}, RRSTATS{}, 2, true, 400.0, 300.0);
    EXPECT_EQ(none.cube.size(), 12u);
    EXPECT_TRUE(none.blue.empty());
    EXPECT_TRUE(none.green.empty());
    EXPECT_TRUE(DelayPlot(history, stats, 2, true, 0.0, 300.0).cube.empty());
}

}  // namespace
}  // namespace vtx
