// The main client's mouse rules and the plot library calls of the core, without windows.
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "CoreFixture.h"
#include "PlotMouse.h"
#include "kovKernel.h"
#include "plot.h"

namespace kov::test {
namespace {

// Drives the main client's mouse handling and the plot commands through the workbench, with a
// shell that records calls in place of windows. A command selects the view, a client size fixes
// the geometry, and PlotMouse then turns button and move events into changes of the shared
// records. Command 503 switches the trackball on and, given again, off, and only the second call
// takes the collected rotation into the angles. The redraw callback lets a test see the angles
// while a rotated view is drawn, since they are put back afterwards. Further tests cover the point
// memory, the read-out texts and the setup and teardown of the Poincare modes.
class PlotMouseTest : public CoreFixture {
protected:
    void show3D(int id = 412) {
        loadSeries(512, 3);
        // A plot area of 400 x 300 above the 25-pixel status strip: centre (200, 175), r = 149.
        wb->clientSized(400, 325);
        // A failed ASSERT leaves this helper but not the test that called it, so the caller goes
        // on after recording the failure.
        ASSERT_NE(wb->command(id), CommandResult::Refused);
    }
    int count(const std::string& kind) { return static_cast<int>(shell.callsOf(kind).size()); }
};

TEST_F(PlotMouseTest, ALoadPreparesThePointMemoryAndA3DViewItsFrame) {
    addFile("/a", 256, 3);
    ASSERT_EQ(open("/a"), CommandResult::Done);
    EXPECT_EQ(count("GetPointMemory"), 1);
    // Clearing the log keeps calls made during the load out of the counts that follow.
    shell.clearCalls();
    ASSERT_NE(wb->command(411), CommandResult::Refused);
    EXPECT_EQ(count("Init3DPlot"), 1);
    // A resize re-initialises the 3-D view; the same size again does nothing.
    wb->clientSized(500, 400);
    wb->clientSized(500, 400);
    EXPECT_EQ(count("Init3DPlot"), 2);
    EXPECT_EQ(rec().KovMouse.cxClient, 500);
    EXPECT_EQ(rec().SizeChange, 1);
}

TEST_F(PlotMouseTest, PointMemoryThatCannotBeHadIsSaidAndTheSeriesStays) {
    shell.setPointMemory(false);
    addFile("/a", 256, 3);
    ASSERT_EQ(open("/a"), CommandResult::Done);
    EXPECT_EQ(wb->store().Header.Size, 256);
    ASSERT_TRUE(wb->store().Pts.TSMatrix);
    // The refusal shows up as a status text, while the load itself still reports Done and keeps
    // its 256 rows.
    EXPECT_EQ(shell.statusTexts()[2], "3-D points: Cannot allocate the memory");
    EXPECT_NE(wb->command(411), CommandResult::Refused);  // the 3-D view is still drawn
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The plot library's buffer under an address-space limit far below the series' points: the
// process exits 0 when the buffer was refused and left empty.
[[noreturn]] void PointMemoryUnderALimit() {
    const rlimit limit{256L << 20, 256L << 20};
    // The limit holds for the whole process from here on, so the function has to run in the child
    // process of a death test.
    setrlimit(RLIMIT_AS, &limit);
    HEADER header;
    header.Size = 100'000'000;  // 800 MB of points
    // The buffer starts with four points, so finding it empty later proves that the failed request
    // cleared it.
    std::vector<POINTL> points(4);
    PLOTDATA pd;
    pd.Header = &header;
    pd.patl = &points;
    const bool granted = GetPointMemory(pd);
    // The result leaves the child process as its exit code. _Exit ends it at once, without
    // destructors or exit handlers running under the tight limit.
    std::_Exit(!granted && points.empty() ? 0 : 1);
}

TEST(PointMemory, AnAllocationThatFailsLeavesTheBufferEmpty) {
    EXPECT_EXIT(PointMemoryUnderALimit(), ::testing::ExitedWithCode(0), "");
}
#endif

TEST_F(PlotMouseTest, TrackballReleaseOnTheCentreAddsNothing) {
    show3D();
    ASSERT_EQ(wb->command(503), CommandResult::Done);
    const double phi = rec().Rgb.phi, theta = rec().Rgb.theta;
    PlotMouse mouse(*wb);
    int redraws = 0;
    mouse.setRedraw3D([&] { ++redraws; });
    mouse.buttonDown(200, 175);
    mouse.move(200, 175);
    mouse.buttonUp(200, 175);
    // The release redraws once even when the rotation is zero; the move before it adds no redraw,
    // because real-time rotation is off.
    EXPECT_EQ(redraws, 1);
    EXPECT_DOUBLE_EQ(rec().dphi, 0.0);
    EXPECT_DOUBLE_EQ(rec().dtheta, 0.0);
    ASSERT_EQ(wb->command(503), CommandResult::Done);  // off: the increments are kept
    EXPECT_DOUBLE_EQ(rec().Rgb.phi, phi);
    EXPECT_DOUBLE_EQ(rec().Rgb.theta, theta);
}

TEST_F(PlotMouseTest, TrackballReleaseOffCentreRotatesByTheArcSine) {
    show3D();
    ASSERT_EQ(wb->command(503), CommandResult::Done);
    const double phi = rec().Rgb.phi;
    PlotMouse mouse(*wb);
    double shownPhi = 0;
    // The angle is caught inside the callback, because after buttonUp the record holds the old
    // value again.
    mouse.setRedraw3D([&] { shownPhi = rec().Rgb.phi; });
    mouse.buttonDown(200, 175);
    mouse.move(274, 175);  // r = 149, dx = 74
    mouse.buttonUp(274, 175);
    // The angle is asin(74 / 149), about 0.52 rad, added to the angle at the start.
    EXPECT_NEAR(shownPhi, phi + std::asin(74.0 / 149), 1e-12);
    EXPECT_DOUBLE_EQ(rec().Rgb.phi, phi);  // back to phiold until the trackball is switched off
    // Switching the trackball off takes over the increment, so the angle in the record now equals
    // the one that was shown during the drag.
    ASSERT_EQ(wb->command(503), CommandResult::Done);
    EXPECT_NEAR(rec().Rgb.phi, phi + std::asin(74.0 / 149), 1e-12);
}

TEST_F(PlotMouseTest, RealTimeRotationRedrawsWhileMovingAndRestoresTheAngles) {
    show3D();
    rec().PlotData.RealTimeFlag = 1;
    ASSERT_EQ(wb->command(503), CommandResult::Done);
    PlotMouse mouse(*wb);
    std::vector<double> shown;
    mouse.setRedraw3D([&] { shown.push_back(rec().Rgb.phi); });
    mouse.buttonDown(200, 175);
    // The start position (0, 0) is about 266 units from the centre (200, 175), well outside the
    // radius 149, so this move gives no redraw.
    mouse.move(250, 175);  // the first move rotates from the start position (0, 0): outside r
    mouse.move(260, 175);  // from (250, 175)
    ASSERT_EQ(shown.size(), 1u);
    // The redraw uses the position left by the move before: dx is 250 - 200 = 50 and not 60.
    EXPECT_NEAR(shown[0] - rec().Rgb.phiold, std::asin(50.0 / 149), 1e-12);
    EXPECT_DOUBLE_EQ(rec().Rgb.phi, rec().Rgb.phiold);
}

TEST_F(PlotMouseTest, TrackballTiltIsMeasuredFromThePlotAreaNotTheStatusStrip) {
    show3D();
    ASSERT_EQ(wb->command(503), CommandResult::Done);
    const double theta = rec().Rgb.theta;
    PlotMouse mouse(*wb);
    double shownTheta = 0;
    mouse.setRedraw3D([&] { shownTheta = rec().Rgb.theta; });
    mouse.buttonDown(200, 175);
    // y counts upwards here, so 249 lies above the centre at 175. Measured from the middle of the
    // whole client, dy would be 86.5.
    mouse.move(200, 249);  // dy = 74 above the plot area's centre (the client's is 162.5)
    mouse.buttonUp(200, 249);
    EXPECT_NEAR(shownTheta, theta + std::asin(74.0 / 149), 1e-12);
    EXPECT_DOUBLE_EQ(rec().dphi, 0.0);
}

TEST(TrackBallCircle, SitsOnThePlotAreaAboveTheStatusStrip) {
    struct Case {
        int cx, cy;
        double x, y;
        int radius;
    };
    // The centre is half the plot area plus the 25 units of the strip, and the radius is half the
    // shorter side less 1. For 400 x 325 the area is 300 high: y = 150 + 25 = 175 and r = 150 - 1
    // = 149. In a 2 x 2 client the height counts as 0, which gives y = 25 and r = -1.
    for (const Case& c : {Case{400, 325, 200, 175, 149}, Case{1400, 875, 700, 450, 424},
                          Case{300, 1025, 150, 525, 149}, Case{2, 2, 1, 25, -1}}) {
        const TrackBallCircle ball = TrackBallOf(c.cx, c.cy);
        EXPECT_DOUBLE_EQ(ball.x, c.x) << c.cx << "x" << c.cy;
        EXPECT_DOUBLE_EQ(ball.y, c.y) << c.cx << "x" << c.cy;
        EXPECT_EQ(ball.radius, c.radius) << c.cx << "x" << c.cy;
    }
}

TEST_F(PlotMouseTest, ATinyClientGivesNoRotation) {
    show3D();
    // This client has the radius -1. No move may divide by it, since an arc sine outside -1 ... 1
    // is NaN and would spoil the stored angles for good.
    wb->clientSized(2, 2);
    ASSERT_EQ(wb->command(503), CommandResult::Done);
    rec().PlotData.RealTimeFlag = 1;
    const double phi = rec().Rgb.phi;
    PlotMouse mouse(*wb);
    mouse.buttonDown(1, 1);
    mouse.move(0, 0);
    mouse.move(2, 2);
    mouse.buttonUp(2, 2);
    ASSERT_EQ(wb->command(503), CommandResult::Done);
    EXPECT_DOUBLE_EQ(rec().Rgb.phi, phi);
    EXPECT_FALSE(std::isnan(rec().Rgb.theta));
}

TEST_F(PlotMouseTest, DoubleClickOpensTheSurfaceDialogOnlyIn3D) {
    loadSeries(256, 3);
    PlotMouse mouse(*wb);
    ASSERT_NE(wb->command(402), CommandResult::Refused);
    EXPECT_FALSE(mouse.doubleClick());
    ASSERT_NE(wb->command(411), CommandResult::Refused);
    // The log is cleared so that the dialog counted below can only come from the double click.
    shell.clearCalls();
    EXPECT_TRUE(mouse.doubleClick());
    ASSERT_EQ(count("dialog"), 1);
    EXPECT_EQ(shell.callsOf("dialog")[0].a, 3201);
}

TEST_F(PlotMouseTest, PopupMenuFollowsThePlotAndCarriesItsMarks) {
    loadSeries(256, 3);
    PlotMouse mouse(*wb);
    ASSERT_NE(wb->command(412), CommandResult::Refused);
    // The mark on 1102 follows this flag; its neighbours 1101 and 1103 are reported as unchecked.
    rec().Modell.Stretch = true;
    EXPECT_EQ(mouse.popupMenu(), 1100);
    EXPECT_EQ(shell.menuChecked(1102), true);
    EXPECT_EQ(shell.menuChecked(1101), false);
    EXPECT_EQ(shell.menuChecked(1103), false);
    ASSERT_NE(wb->command(402), CommandResult::Refused);
    EXPECT_EQ(mouse.popupMenu(), 800);
    // The menu depends on the kind of plot as well as on the view: function 13 in view 2 has its
    // own menu, 1150, while the plot of command 402 gets 800.
    rec().PlotData.Witch = 2;
    rec().PlotData.PlotFkt_ID = 13;
    rec().CorDim.Taylor_Show = true;
    EXPECT_EQ(mouse.popupMenu(), 1150);
    EXPECT_EQ(shell.menuChecked(1152), true);
    EXPECT_EQ(shell.menuChecked(1151), false);
}

TEST_F(PlotMouseTest, ReadOutComesFromKovmouseAlone) {
    KOVMOUSE m;
    m.x_offset = 50;
    m.y_offset = 40;
    m.xPixelStep = 2.0f;
    m.yPixelStep = 0.5f;
    m.Min_x = 0;
    m.Max_x = 1023;
    m.Min_y = -1;
    // x = (100 - 50) * 2 + 0 = 100. For y below, (60 - 40) * 0.5 - 1 = 9.
    m.Mousex = 100;  // 50 units right: x = 100
    m.Mousey = 60;   // 20 units up: y = 9
    const ReadOutTexts curve = ReadOut(m, true);
    EXPECT_EQ(curve.x, "x = 100");
    EXPECT_EQ(curve.y, "y = 9");
    EXPECT_EQ(curve.row, "Row = 100");
    // The position works out as (2000 - 50) * 2 = 3900, and the row is held at Max_x.
    m.Mousex = 2000;  // past the last row
    EXPECT_EQ(ReadOut(m, true).row, "Row = 1023");
    EXPECT_EQ(ReadOut(m, false).row, "None");
}

TEST_F(PlotMouseTest, ADragShowsTheReadOutAndRestoresTheStatusTexts) {
    loadSeries(256, 1);
    ASSERT_NE(wb->command(402), CommandResult::Refused);
    // The scale is set by hand, because no plot is painted here that would supply it. With a step
    // of 1 the mouse position 20 reads as row 20.
    rec().KovMouse.xPixelStep = 1;
    rec().KovMouse.yPixelStep = 1;
    rec().KovMouse.Max_x = 255;
    PlotMouse mouse(*wb);
    mouse.buttonDown(10, 10);
    EXPECT_TRUE(rec().KovMouse.RunningFlag && rec().KovMouse.MovingFlag);
    // The press already records its position as used and asks for painting, before the mouse has
    // moved.
    EXPECT_EQ(rec().KovMouse.PaintFlag, 1);
    EXPECT_EQ(rec().KovMouse.Used_Mousex, 10);
    mouse.move(20, 30);
    EXPECT_EQ(shell.statusTexts()[1], "Row = 20");
    mouse.buttonUp(20, 30);
    EXPECT_FALSE(rec().KovMouse.MovingFlag);
    // The text of the plot returns on release, so the read-out must not be the last thing the
    // status line shows.
    EXPECT_EQ(shell.statusTexts()[0], "1-dimensional Plot of Time Series");
}

TEST_F(PlotMouseTest, PoincareModesTearDownBeforeAnotherModeIsPainted) {
    loadSeries(2048, 3);
    STORE& s = wb->store();
    s.Emb.Used_dim_E = 3;
    s.Emb.Used_delay = 5;
    s.Rec.delay = 5;
    s.Rec.dim_E = 3;
    // The embedding has to match the used delay 5 and dimension 3 before the attractor's map can
    // be asked for with 313.
    ASSERT_EQ(ChangePointers(s.Pts, s.Rec, s.Header), 0);
    ASSERT_NE(wb->command(402), CommandResult::Refused);
    ASSERT_EQ(wb->command(312), CommandResult::Done);
    EXPECT_EQ(shell.statusTexts(),
              (std::vector<std::string>{"Poincare Map of Time Series", "None", "None"}));
    EXPECT_EQ(count("Poincare_init"), 1);
    EXPECT_EQ(rec().PoincareFlag, 12);
    EXPECT_EQ(wb->command(312), CommandResult::Refused);  // already shown
    wb->clientSized(640, 480);
    // A new client size initialises the map again, as it does for a 3-D view.
    EXPECT_EQ(count("Poincare_init"), 2);
    ASSERT_EQ(wb->command(313), CommandResult::Done);
    EXPECT_EQ(shell.statusTexts(),
              (std::vector<std::string>{"Poincare Map of Attractor", "None", "None"}));
    // Going from the series to the attractor ends the first map. The plot then reads the header of
    // the embedded series, which has three columns.
    EXPECT_EQ(count("KillPoincare"), 1);
    EXPECT_EQ(rec().PlotData.Header, &rec().EmbHeader);
    EXPECT_EQ(rec().EmbHeader.ndim, 3);
    ASSERT_NE(wb->command(402), CommandResult::Refused);
    // By the end of beginPaint the second map is torn down, the flag is 0 and the plot points at
    // the header of the series again. A header pointer left on the embedding would describe the
    // wrong data.
    wb->beginPaint();
    EXPECT_EQ(count("KillPoincare"), 2);
    EXPECT_EQ(rec().PoincareFlag, 0);
    EXPECT_EQ(rec().PlotData.Header, &s.Header);
}

TEST_F(PlotMouseTest, PoincareNeedsThreeColumns) {
    loadSeries(256, 2);
    EXPECT_EQ(wb->command(312), CommandResult::Refused);
    EXPECT_EQ(wb->command(313), CommandResult::Refused);
    // The refusal comes before any setup, so nothing is left behind that would have to be torn
    // down.
    EXPECT_EQ(count("Poincare_init"), 0);
}

}  // namespace
}  // namespace kov::test
