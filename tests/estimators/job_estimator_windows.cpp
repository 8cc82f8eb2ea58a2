// The estimators' parameter-window rules, their plots after a run and the dragged ranges, on
// the windowless workbench.
#include <gtest/gtest.h>

#include <cmath>

#include "CoreFixture.h"
#include "EstimatorJobs.h"
#include "PlotMouse.h"
#include "RangeDrag.h"

namespace kov::test {
namespace {

// The Check functions return a reason when they refuse and nothing when the parameters are usable,
// so EXPECT_TRUE stands for a refusal throughout.
TEST(EstimatorRules, RefuseWhatARunCannotUse) {
    const int rows = 4096, columns = 2;
    // Each call starts from fresh defaults and edits them, so a refusal comes from the edited
    // field alone and not from an earlier case.
    auto lyap = [](auto edit) {
        MaxLyapParams p;
        edit(p);
        return CheckMaxLyapParams(p, rows, columns).has_value();
    };
    EXPECT_FALSE(lyap([](MaxLyapParams&) {}));
    // Columns count from 0: with two of them, 2 is the first index outside.
    EXPECT_TRUE(lyap([](MaxLyapParams& p) { p.column = 2; }));
    EXPECT_TRUE(lyap([](MaxLyapParams& p) { p.delay = 0; }));
    EXPECT_TRUE(lyap([](MaxLyapParams& p) { p.theiler = -2; }));
    EXPECT_TRUE(lyap([](MaxLyapParams& p) { p.steps = 3; }));
    // A negative step count passes although 3 is refused, so a lower bound on the steps must leave
    // -1 usable.
    EXPECT_FALSE(lyap([](MaxLyapParams& p) { p.steps = -1; }));
    // NaN compares false with everything, so a rule written as "refuse if tolerance <= 0" would
    // let it through.
    EXPECT_TRUE(lyap([](MaxLyapParams& p) { p.tolerance = std::nan(""); }));
    // Each value is acceptable alone; together a vector spans (3 - 1) * 3000 = 6000 rows, more
    // than the 4096 there are.
    EXPECT_TRUE(lyap([](MaxLyapParams& p) { p.delay = 3000, p.dim = 3; }));

    CorrSumParams corr;
    EXPECT_FALSE(CheckCorrSumParams(corr, rows, columns));
    corr.dimMax = 2;  // the plateau compares the three highest dimensions
    EXPECT_TRUE(CheckCorrSumParams(corr, rows, columns));

    MutualHistParams mi;
    EXPECT_FALSE(CheckMutualHistParams(mi, rows, columns));
    mi.bins = 1;
    EXPECT_TRUE(CheckMutualHistParams(mi, rows, columns));

    FnnParams fnn;
    EXPECT_FALSE(CheckFnnParams(fnn, rows, columns));
    fnn.rtol = 0;
    EXPECT_TRUE(CheckFnnParams(fnn, rows, columns));

    SurrogateParams s;
    EXPECT_FALSE(CheckSurrogateParams(s, rows, columns));
    // 4095 rows with the same parameters that passed for 4096: the length alone decides.
    EXPECT_TRUE(CheckSurrogateParams(s, rows - 1, columns));  // not a power of two
    s.count = -1;
    EXPECT_TRUE(CheckSurrogateParams(s, rows, columns));
}

// Runs jobs through the workbench commands and sets the plot scales by hand, so that the tests can
// turn data values into pointer positions without painting a plot.
class EstimatorWindows : public CoreFixture {
protected:
    // Leaves a finished Henon run in the records. The command only starts the job, so idle() has
    // to come before the result is read; Crtl is 2 once it is in. A failing ASSERT here leaves
    // this helper only, not the calling test.
    void runMaxLyap() {
        loadSeries(4096, 1, henonValue);
        rec().KovRexx.ipar_1 = 1;
        rec().KovRexx.ipar_2 = 2;
        rec().KovRexx.ipar_3 = -1;
        rec().KovRexx.ipar_4 = 40;
        ASSERT_EQ(wb->command(kRexxCmdMaxLyapDirect), CommandResult::Started);
        ASSERT_TRUE(idle());
        ASSERT_EQ(rec().Estimators.MaxLyap.Crtl, 2);
    }

    // The scales a plot of x lo ... hi over 400 window units from x = 50 leaves in KOVMOUSE.
    void scales(double lo, double hi) {
        // For lo = 0 and hi = 40 the x scale is 10 window units per step. Vertically the plot
        // covers 40 to 340, so the tests press at y = 100 to be inside and at y = 10 to be
        // outside.
        KOVMOUSE& m = rec().KovMouse;
        m.x_offset = 50;
        m.y_offset = 40;
        m.Min_x = static_cast<float>(lo);
        m.Max_x = static_cast<float>(hi);
        m.xScale = static_cast<float>(400.0 / (hi - lo));
        m.Min_y = 0;
        m.Max_y = 1;
        m.yScale = 300;
    }
    // Data value to pointer position, with the scales set above: x = 30 at 10 units per step gives
    // 50 + 300 = 350. Call scales() first.
    int windowX(double x) const {
        const KOVMOUSE& m = wb->records().KovMouse;
        return static_cast<int>(std::lround(m.x_offset + (x - m.Min_x) * m.xScale));
    }
};

// Two scripted answers are queued for the same window. The first sets a delay of 0 and is refused
// with a message box; the second records what the reopened window shows before correcting it.
TEST_F(EstimatorWindows, RefusedParametersAreAskedAgainAsTheUserLeftThem) {
    loadSeries(4096, 1, henonValue);
    shell.scriptDialog(DLG_FNN,
                       {true, [](std::any& a) { std::any_cast<FnnParams&>(a).delay = 0; }});
    FnnParams second;
    shell.scriptDialog(DLG_FNN, {true, [&](std::any& a) {
                                     // Copied before the edits below, otherwise it would hold the
                                     // corrected delay and not the refused one.
                                     second = std::any_cast<FnnParams&>(a);
                                     std::any_cast<FnnParams&>(a).delay = 1;
                                     std::any_cast<FnnParams&>(a).dimMax = 4;
                                 }});
    ASSERT_EQ(wb->command(kCmdFnn), CommandResult::Started);
    EXPECT_EQ(second.delay, 0);
    const auto boxes = shell.callsOf("messageBox");
    // Exactly one box: the corrected answer passes the check without another message.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The delay must be at least 1.");
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().Estimators.Fnn.params.dimMax, 4);
}

TEST_F(EstimatorWindows, PlotsAreOfferedOnceTheirResultIsIn) {
    loadSeries(4096, 1, henonValue);
    EXPECT_EQ(wb->command(kCmdPlotDivergence), CommandResult::Refused);
    runMaxLyap();
    bool enabled = false;
    for (const auto& call : shell.callsOf("enable")) {
        // The last call for this command counts, since it may have been disabled before the run
        // enabled it.
        enabled = call.a == kCmdPlotDivergence ? call.b != 0 : enabled;
    }
    EXPECT_TRUE(enabled);
    ASSERT_EQ(wb->command(kCmdPlotDivergence), CommandResult::AwaitPaint);
    EXPECT_EQ(rec().PaintFlag, 2);
    EXPECT_EQ(rec().PlotData.PlotFkt_ID, kPlotFktDivergence);
    EXPECT_EQ(rec().PlotData.PlotTitle, "Divergence of Nearest Neighbours");
    EXPECT_EQ(rec().CtrlText.ControlText, "Largest Lyapunov Exponent");
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with the prefix.
    EXPECT_EQ(rec().CtrlText.AddText_2.rfind("fit k = ", 0), 0u);
    // The local slopes come from the correlation sum, which has not run here; a finished Lyapunov
    // run does not unlock them.
    EXPECT_EQ(wb->command(kCmdPlotLocalSlopes), CommandResult::Refused);  // not calculated
}

TEST_F(EstimatorWindows, DraggingAnEdgeOfTheFitRangeRefitsTheExponent) {
    runMaxLyap();
    ASSERT_NE(wb->command(kCmdPlotDivergence), CommandResult::Refused);
    // A reference into the records, not a copy: the drag changes the stored result, and the checks
    // below have to see it.
    const MaxLyapResult& r = *rec().Estimators.MaxLyap.result;
    ASSERT_GE(r.fitFirst, 0);
    // Kept from before the drag, for the move after the release.
    const int last = r.fitLast;
    scales(0.0, 40.0);
    RangeDrag drag;
    // Away from both edges the press is the read-out's.
    EXPECT_FALSE(drag.press(rec(), windowX(r.fitLast + 5), 100));
    EXPECT_FALSE(drag.press(rec(), windowX(r.fitLast), 10));  // below the plot
    // Three units beside the edge are 0.3 of a step at this scale, and the press still takes hold
    // of it.
    ASSERT_TRUE(drag.press(rec(), windowX(r.fitLast) + 3, 100));
    EXPECT_TRUE(drag.move(rec(), windowX(30)));
    EXPECT_EQ(r.fitLast, 30);
    EXPECT_LT(r.lambdaNats, 0.3);  // the saturated stretch lowers the slope
    // The range keeps its shortest fit: the last edge stops short of the first.
    EXPECT_TRUE(drag.move(rec(), windowX(0)));
    // Both ends belong to the range, so the shortest fit of kMaxLyapMinFitPoints points ends that
    // many minus one after its first.
    EXPECT_EQ(r.fitLast, r.fitFirst + kMaxLyapMinFitPoints - 1);
    EXPECT_FALSE(drag.move(rec(), windowX(0)));  // no change, no recomputation
    drag.release();
    EXPECT_FALSE(drag.active());
    // The old edge differs from the present one, so this move would change the range if the drag
    // were still active.
    EXPECT_FALSE(drag.move(rec(), windowX(last)));

    // Without a range a press inside the plot starts one at the pointer.
    MaxLyapResult& bare = *rec().Estimators.MaxLyap.result;
    // -1 at both ends marks a result without a fit range, as a run leaves it that finds no
    // straight stretch.
    bare.fitFirst = bare.fitLast = -1;
    ASSERT_TRUE(drag.press(rec(), windowX(3), 100));
    EXPECT_TRUE(drag.move(rec(), windowX(12)));
    // The press at step 3 fixes one end, the pointer at step 12 the other, and the exponent is
    // fitted again over 3 to 12.
    EXPECT_EQ(bare.fitFirst, 3);
    EXPECT_EQ(bare.fitLast, 12);
    EXPECT_NEAR(bare.lambdaNats, 0.42, 0.05);
}

// The plateau edges are indices into the radii, while the plot's axis is the logarithm of the
// radius. A pointer position therefore has to be taken to the nearest radius, and D2 follows the
// new plateau.
TEST_F(EstimatorWindows, ThePlateauSnapsToTheRadiiAndTheEstimateFollows) {
    loadSeries(4096, 1, henonValue);
    rec().KovRexx.ipar_1 = 1;
    rec().KovRexx.ipar_2 = 4;
    rec().KovRexx.ipar_3 = -1;
    ASSERT_EQ(wb->command(kRexxCmdCorrSumDirect), CommandResult::Started);
    ASSERT_TRUE(idle());
    ASSERT_NE(wb->command(kCmdPlotLocalSlopes), CommandResult::Refused);
    const CorrSumResult& r = *rec().Estimators.CorrSum.result;
    ASSERT_GE(r.plateauFirst, 0);
    const double d2 = r.d2;
    // Plot coordinate of radius b; windowX() turns it into a pointer position.
    auto lx = [&](int b) { return std::log10(r.eps[static_cast<std::size_t>(b)]); };
    scales(lx(0), lx(static_cast<int>(r.eps.size()) - 1));
    const int last = r.plateauLast;

    // Through the pointer: PlotMouse takes the edge before the read-out.
    PlotMouse mouse(*wb);
    mouse.buttonDown(windowX(lx(r.plateauFirst)), 100);
    EXPECT_TRUE(mouse.rangeDragging());
    // The read-out has not started: one press serves either the range or the read-out, not both.
    EXPECT_FALSE(rec().KovMouse.MovingFlag);
    const int target = std::max(0, r.plateauFirst - 6);
    // One unit beside the radius on purpose: the edge has to land on the radius itself.
    mouse.move(windowX(lx(target)) + 1, 100);
    EXPECT_EQ(r.plateauFirst, target);
    EXPECT_EQ(r.plateauLast, last);
    EXPECT_NE(r.d2, d2);
    // The text shows an estimate while the button is still down; it does not wait for the release.
    EXPECT_EQ(rec().CtrlText.AddText_1.rfind("D2 = ", 0), 0u);
    mouse.buttonUp(windowX(lx(target)), 100);
    EXPECT_FALSE(mouse.rangeDragging());

    // The first edge stops short of the last by the shortest plateau.
    RangeDrag drag;
    ASSERT_TRUE(drag.press(rec(), windowX(lx(r.plateauFirst)), 100));
    // Aims the first edge at the largest radius, far past the last edge, which must hold its
    // place.
    EXPECT_TRUE(drag.move(rec(), windowX(lx(static_cast<int>(r.eps.size()) - 1))));
    EXPECT_EQ(r.plateauFirst, last - (kCorrSumMinPlateau - 1));
    EXPECT_EQ(r.plateauLast, last);
}

}  // namespace
}  // namespace kov::test
