// Rubber-band zoom, pan and reset of the curve and phase plots, without windows.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "PlotZoom.h"

namespace kov::test {
namespace {

// A plot rectangle of 400 x 200 client units at (50, 40) showing x 0 ... 200, y -1 ... 1.
KOVMOUSE scales() {
    KOVMOUSE m;
    m.x_offset = 50;
    m.y_offset = 40;
    m.xScale = 2.0f;
    m.yScale = 100.0f;
    m.xPixelStep = 0.5f;
    m.yPixelStep = 0.01f;
    m.Min_x = 0;
    m.Max_x = 200;
    m.Min_y = -1;
    m.Max_y = 1;
    return m;
}

void expectRanges(const PLOTVIEW& v, double xlo, double xhi, double ylo, double yhi) {
    EXPECT_TRUE(v.Zoomed);
    EXPECT_NEAR(v.xlo, xlo, 1e-6);
    EXPECT_NEAR(v.xhi, xhi, 1e-6);
    EXPECT_NEAR(v.ylo, ylo, 1e-6);
    EXPECT_NEAR(v.yhi, yhi, 1e-6);
}

TEST(PlotZoomRules, ARectangleBecomesRangesInEitherDirectionClampedToThePlot) {
    const KOVMOUSE m = scales();
    PLOTDATA pd;
    pd.Witch = 1;
    pd.PlotFkt_ID = 1;
    pd.plot_id = 2;
    const struct {
        double x0, y0, x1, y1;
        double xlo, xhi, ylo, yhi;
    } cases[] = {
        {150, 90, 250, 190, 50, 100, -0.5, 0.5},
        {250, 190, 150, 90, 50, 100, -0.5, 0.5},  // dragged up and to the left
        {0, 0, 1000, 1000, 0, 200, -1, 1},        // beyond the plot: its ends
        {440, 230, 600, 20, 195, 200, -1, 0.9},
    };
    for (const auto& c : cases) {
        const std::optional<PLOTVIEW> v = ZoomedView(m, pd, c.x0, c.y0, c.x1, c.y1);
        ASSERT_TRUE(v.has_value()) << c.x0;
        expectRanges(*v, c.xlo, c.xhi, c.ylo, c.yhi);
        EXPECT_EQ(v->plot_id, 2);
        EXPECT_EQ(v->PlotFkt_ID, 1);
    }
    // A click, a line and a band outside the plot on one side zoom nothing.
    EXPECT_FALSE(ZoomedView(m, pd, 100, 100, 102, 102).has_value());
    EXPECT_FALSE(ZoomedView(m, pd, 100, 100, 300, 101).has_value());
    EXPECT_FALSE(ZoomedView(m, pd, 0, 100, 40, 200).has_value());
}

TEST(PlotZoomRules, PanMovesTheDataWithThePointerAndTheViewBelongsToItsPlot) {
    const KOVMOUSE m = scales();
    PLOTDATA pd;
    pd.Witch = 2;
    pd.PlotFkt_ID = 1;
    pd.plot_idd = 1;
    expectRanges(PannedView(m, pd, 20, -10), -10, 190, -0.9, 1.1);
    pd.View = PannedView(m, pd, 0, 0);
    EXPECT_TRUE(PlotViewApplies(pd));
    PLOTDATA other = pd;
    other.plot_idd = 2;  // another column pair
    EXPECT_FALSE(PlotViewApplies(other));
    other = pd;
    other.Witch = 1;  // the curve of the same column
    EXPECT_FALSE(PlotViewApplies(other));
    EXPECT_TRUE(ResetZoom(pd));
    EXPECT_FALSE(PlotViewApplies(pd));
    EXPECT_FALSE(ResetZoom(pd));
}

TEST(PlotZoomRules, DragsStartOnlyInsideAZoomablePlot) {
    KOVRECORDS r;
    r.KovMouse = scales();
    r.PaintFlag = 1;
    r.PlotData.Witch = 1;
    r.PlotData.PlotFkt_ID = 1;
    ZoomDrag drag;
    EXPECT_FALSE(drag.press(ZoomDrag::Kind::Zoom, r, 10, 10));  // outside the rectangle
    for (int picture : {9, 16}) {
        r.PlotData.PlotFkt_ID = picture;
        EXPECT_FALSE(drag.press(ZoomDrag::Kind::Zoom, r, 100, 100)) << picture;
    }
    r.PlotData.PlotFkt_ID = 1;
    r.PaintFlag = 3;
    EXPECT_FALSE(drag.press(ZoomDrag::Kind::Zoom, r, 100, 100));
    r.PaintFlag = 1;

    ASSERT_TRUE(drag.press(ZoomDrag::Kind::Zoom, r, 150, 90));
    EXPECT_TRUE(drag.move(r, 250, 190));
    ASSERT_TRUE(drag.band().has_value());
    EXPECT_EQ(drag.band()->width, 100);
    EXPECT_FALSE(r.PlotData.View.Zoomed);  // the band alone changes nothing
    EXPECT_TRUE(drag.release(r, 250, 190));
    EXPECT_FALSE(drag.active());
    expectRanges(r.PlotData.View, 50, 100, -0.5, 0.5);

    // A pan follows the pointer from the scales it began with, while the plot is redrawn.
    ASSERT_TRUE(drag.press(ZoomDrag::Kind::Pan, r, 100, 100));
    r.KovMouse.Min_x = 1000;  // a redraw in between
    EXPECT_TRUE(drag.move(r, 110, 100));
    EXPECT_FALSE(drag.band().has_value());
    expectRanges(r.PlotData.View, -5, 195, -1, 1);
    EXPECT_FALSE(drag.release(r, 100, 100));  // back where it began
}

using PlotZoomCommands = CoreFixture;

TEST_F(PlotZoomCommands, ResetZoomAndChoosingAPlotShowItsOwnRanges) {
    loadSeries(512, 2);
    ASSERT_EQ(wb->command(402), CommandResult::AwaitPaint);
    PLOTDATA& pd = rec().PlotData;
    pd.View = PannedView(scales(), pd, 10, 0);
    ASSERT_TRUE(PlotViewApplies(pd));
    shell.clearCalls();
    EXPECT_EQ(wb->command(kCmdResetZoom), CommandResult::Done);
    EXPECT_FALSE(pd.View.Zoomed);
    pd.View = PannedView(scales(), pd, 10, 0);
    ASSERT_EQ(wb->command(402), CommandResult::AwaitPaint);
    EXPECT_FALSE(pd.View.Zoomed);
}

}  // namespace
}  // namespace kov::test
