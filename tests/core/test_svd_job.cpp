/*
 * Runs the singular value decomposition as a background job against the headless shell, through
 * menu command 309 and macro request 1002, and checks the plot on command 428. The tests follow
 * the state word SvdStruct.Crtl: 0 with no result, 3 while a run is shown, 1 after a stop while
 * the worker still computes, 2 once finished. Each starts with loadSeries, and idle() has to
 * succeed before results are read, because completions arrive through the message queue. Macro
 * requests also check the semaphore post and ReturnFlag that end the macro's wait.
 */
#include <gtest/gtest.h>

#include "StatsJobFixture.h"
#include "SvdJob.h"
#include "svd.h"

namespace kov::test {
namespace {

using R = CommandResult;

// The lambda holds its own copy of the values because it runs later, when the command opens the
// dialog. The any_cast to a reference throws if that dialog passes anything other than SvdFields.
HeadlessShell::DialogAnswer fields(SvdFields values) {
    return {true, [values](std::any& a) { std::any_cast<SvdFields&>(a) = values; }};
}

class SvdJob : public StatsJobFixture {};

TEST_F(SvdJob, ParameterWindowRefusals) {
    loadSeries(1024, 1);
    struct Case {
        SvdFields refused;
        const char* text;
    };
    // Each case spoils one field, in the order delay, dimension, number of vectors.
    const Case cases[] = {{{"0", "20", "100"}, "Delay time Error :"},
                          {{"1", "0", "100"}, "Processing Error :"},
                          {{"1", "20", "0"}, "Processing Error :"}};
    for (const Case& c : cases) {
        shell.clearCalls();
        shell.scriptDialog(DLG_SVD, fields(c.refused));
        // A refused entry opens the window again, so a second, cancelled answer is needed to end
        // the command; hence the two dialog calls counted below.
        shell.scriptDialog(DLG_SVD, {false, {}});
        EXPECT_EQ(wb->command(309), R::Refused) << c.text;
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].caption, "Please check the actual values");
        EXPECT_EQ(boxes()[0].text, c.text);
        EXPECT_EQ(shell.callsOf("dialog").size(), 2u);
        EXPECT_EQ(rec().SvdStruct.Crtl, 0);
        EXPECT_TRUE(shell.callsOf("openWindow").empty());
    }
}

TEST_F(SvdJob, DialogDefaultsRunAndArePlotted) {
    loadSeries(1024, 2);
    EXPECT_EQ(wb->command(428), R::Refused);
    ASSERT_EQ(wb->command(309), R::Started);
    EXPECT_EQ(rec().SvdStruct.delay, 1);
    EXPECT_EQ(rec().SvdStruct.dim_E, 20);
    // 102 is a tenth of the 1024 rows, rounded down.
    EXPECT_EQ(rec().SvdStruct.no_process, 102);
    EXPECT_EQ(rec().SvdStruct.Crtl, 3);
    EXPECT_EQ(shell.callsOf("openWindow")[0].caption,
              "Singular Value Decomposition (Thread Control)");
    EXPECT_NE(wb->store().Threads.tidSvd, 0u);
    ASSERT_TRUE(idle());

    EXPECT_EQ(rec().SvdStruct.Crtl, 2);
    EXPECT_EQ(rec().SvdStruct.size, 20);
    EXPECT_FALSE(rec().SvdStruct.Ts);  // the run no longer holds the series
    EXPECT_EQ(wb->store().Saving.Svd, 1);
    EXPECT_EQ(shell.menuChecked(309), true);
    EXPECT_EQ(shell.menuEnabled(428), true);
    const BlockPtr s = wb->store().Pts.SVDMatrix;
    ASSERT_TRUE(s);
    ASSERT_EQ(s->size(), 20u);
    EXPECT_TRUE(s->isReadOnly());
    // The job must give exactly the values of a direct call with the same parameters, so the
    // comparison allows no tolerance.
    const SvdResult direct =
        svd(wb->store().Pts.TSMatrix->values(), 1024, 2, rec().SvdStruct, {}, std::stop_token{});
    ASSERT_TRUE(direct.SVDMatrix);
    EXPECT_TRUE(
        std::equal(s->values().begin(), s->values().end(), direct.SVDMatrix->values().begin()));

    EXPECT_EQ(wb->command(428), R::AwaitPaint);
    EXPECT_EQ(rec().PlotData.PlotFkt_ID, 6);
    EXPECT_EQ(rec().PlotData.PlotTitle, "Singular Value Decomposition");
    EXPECT_EQ(rec().PlotData.PlotxLabel, "Dimension");
    EXPECT_EQ(rec().PlotData.PlotyLabel, "SVD(t)");
    EXPECT_EQ(status(), (std::vector<std::string>{"Singular Value Decomposition", "None", "None"}));

    // Calculated: the menu form says so, a macro is only told it failed.
    shell.clearCalls();
    EXPECT_EQ(wb->command(309), R::Refused);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "Kovalin:");
    EXPECT_EQ(boxes()[0].text, "The singular values is already calculated!");
    shell.clearCalls();
    macroRequest(309);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(macroPosts(), 1u);
    EXPECT_FALSE(rec().KovRexx.ReturnFlag);

    // Loading a series resets the finished state, so the old result can no longer be plotted.
    loadSeries(512, 1);
    EXPECT_EQ(rec().SvdStruct.Crtl, 0);
    EXPECT_EQ(wb->command(428), R::Refused);
}

TEST_F(SvdJob, StopLeavesTheWorkerRunningAndItStillReports) {
    // The long series keeps the worker busy while the stop and the second start are tried. The
    // parameters fit: 60000 + 29 * 3 = 60087 of 65536 rows.
    loadSeries(1 << 16, 1);
    REXXSTRUCT& rexx = rec().KovRexx;
    rexx.ipar_1 = 3;
    rexx.ipar_2 = 30;
    rexx.ipar_3 = 60000;
    macroRequest(1002);
    EXPECT_TRUE(shell.callsOf("dialog").empty());
    EXPECT_EQ(rec().SvdStruct.Crtl, 3);
    wb->windowButton(DLG_SVD_THREAD, DID_CANCEL);
    EXPECT_EQ(rec().SvdStruct.Crtl, 1);
    EXPECT_FALSE(shell.windowVisible(DLG_SVD_THREAD));
    EXPECT_EQ(running(), 1u);
    // Stopping only hides the window; the macro goes on waiting until the worker reports.
    EXPECT_EQ(macroPosts(), 0u);
    // A new series is refused meanwhile.
    rexx.IsRunning = false;
    shell.scriptFiles({"/data/series-65536x1"});
    EXPECT_EQ(wb->command(102), R::Refused);
    rexx.IsRunning = true;

    // A second start while the abandoned run goes on waits for that run: no dialog, no
    // second worker.
    shell.clearCalls();
    EXPECT_EQ(wb->command(309), R::Started);
    EXPECT_EQ(rec().SvdStruct.Crtl, 3);
    EXPECT_TRUE(shell.callsOf("dialog").empty());
    wb->windowButton(DLG_SVD_THREAD, DID_CANCEL);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().SvdStruct.Crtl, 2);
    // One completion for two starts shows that the second joined the first run, and the macro
    // still gets its success.
    EXPECT_EQ(wb->completionsHandled(), 1u);
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(macroPosts(), 1u);
    EXPECT_TRUE(rexx.ReturnFlag);
    EXPECT_EQ(rec().SvdStruct.dim_E, 30);
    ASSERT_TRUE(wb->store().Pts.SVDMatrix);
    EXPECT_EQ(wb->store().Pts.SVDMatrix->size(), 30u);
    EXPECT_EQ(wb->command(428), R::AwaitPaint);
}

// A "Stop" that reaches the window after the run closed (its completion still queued, or
// already handled) leaves the finished state alone, so the completion is handled.
TEST_F(SvdJob, StopAfterTheRunClosedKeepsTheResult) {
    loadSeries(4096, 1);
    REXXSTRUCT& rexx = rec().KovRexx;
    rexx.ipar_1 = 1;
    rexx.ipar_2 = 10;
    rexx.ipar_3 = 400;
    macroRequest(1002);
    // Messages are handled one at a time up to the window's WM_CLOSE, so that the stop below comes
    // after the run closed but before the rest of the queue is handled.
    while (std::optional<Message> m = wb->queue().take(kJobWait)) {
        wb->handleMessage(*m);
        if (m->target == DLG_SVD_THREAD && m->msg == WM_CLOSE) {
            break;
        }
    }
    ASSERT_EQ(rec().SvdStruct.Crtl, 2);
    wb->windowButton(DLG_SVD_THREAD, DID_CANCEL);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().SvdStruct.Crtl, 2);
    EXPECT_EQ(wb->completionsHandled(), 1u);
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(macroPosts(), 1u);
    EXPECT_TRUE(rexx.ReturnFlag);
    // The same stop once more, now with the completion already handled.
    wb->windowButton(DLG_SVD_THREAD, DID_CANCEL);
    EXPECT_EQ(rec().SvdStruct.Crtl, 2);
}

TEST_F(SvdJob, MacroFormRefusesVectorsBeyondTheSeries) {
    loadSeries(1024, 1);
    REXXSTRUCT& rexx = rec().KovRexx;
    rexx.ipar_1 = 10;
    rexx.ipar_2 = 20;
    rexx.ipar_3 = 900;  // 900 + 19 * 10 rows
    macroRequest(1002);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().SvdStruct.Crtl, 0);
    EXPECT_EQ(running(), 0u);
    EXPECT_FALSE(wb->store().Pts.SVDMatrix);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "Singular Value Decomposition:");
    // The message names the rows needed: 900 + 19 * 10 = 1090, more than the 1024 loaded.
    EXPECT_NE(boxes()[0].text.find("1090"), std::string::npos);
    // The refusal must post as well, or the macro would wait forever.
    EXPECT_EQ(macroPosts(), 1u);
    EXPECT_FALSE(rexx.ReturnFlag);
    EXPECT_EQ(wb->completionsHandled(), 0u);

    // The job may be started again.
    rexx.ipar_3 = 834;
    macroRequest(1002);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().SvdStruct.Crtl, 2);
    EXPECT_TRUE(rexx.ReturnFlag);
}

}  // namespace
}  // namespace kov::test
