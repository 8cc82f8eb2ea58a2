/*
 * Runs the quadratic autocorrelation as a background job of the workbench and checks its states,
 * its result and its plot. Command 302 starts the job and needs the autocorrelation of command 301
 * first; command 434 plots the finished result. Messages are handled when a test asks for it, so
 * the state between start, window close and completion can be examined. Crtl follows the run: 3
 * while it works, 2 when finished, 0 when there is no result.
 */
#include <gtest/gtest.h>

#include "Acf_2.h"
#include "SqacfJob.h"
#include "StatsJobFixture.h"
#include "SvdJob.h"

namespace kov::test {
namespace {

using R = CommandResult;

class SqAcfJob : public StatsJobFixture {
protected:
    // Needs a loaded series. Clearing the recorded calls afterwards makes the next openWindow call
    // the first one, which the tests read by index.
    void computeAcf() {
        ASSERT_EQ(wb->command(301), R::Started);
        ASSERT_TRUE(idle());
        shell.clearCalls();
    }
};

TEST_F(SqAcfJob, RunsAfterTheAutocorrelationAndIsPlotted) {
    loadSeries(1024, 2);
    EXPECT_EQ(wb->command(302), R::Refused);  // no autocorrelation yet
    EXPECT_TRUE(shell.callsOf("openWindow").empty());
    EXPECT_EQ(wb->command(434), R::Refused);
    computeAcf();

    ASSERT_EQ(wb->command(302), R::Started);
    EXPECT_EQ(rec().SqAcf.Crtl, 3);
    EXPECT_EQ(running(), 1u);
    EXPECT_NE(wb->store().Threads.tidsqacf, 0u);
    EXPECT_EQ(shell.callsOf("openWindow")[0].caption, "Quadratic Autocorrelation (Thread Control)");
    ASSERT_TRUE(idle());

    EXPECT_EQ(rec().SqAcf.Crtl, 2);
    EXPECT_EQ(running(), 0u);
    EXPECT_FALSE(shell.windowVisible(DLG_SQACF));
    EXPECT_EQ(wb->store().Saving.Sqacf, 1);
    EXPECT_EQ(shell.menuChecked(302), true);
    EXPECT_EQ(shell.menuEnabled(434), true);
    // The formula passes 100 near the end; the slider stops there.
    const std::vector<int> shown = progressValues(DLG_SQACF);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), 100);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](int p) { return p <= 100; }));

    // The store holds exactly what the computation gives for this autocorrelation.
    const BlockPtr q = wb->store().Pts.SQACFMatrix;
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->isReadOnly());
    // The same function is run directly on the stored input with a token that is not stopped, so
    // the values can be compared exactly instead of within a tolerance.
    const SqAcfResult direct =
        Calc_ACF_2(wb->store().Pts.ACFMatrix->values(), 1024, 2, {}, std::stop_token{});
    ASSERT_TRUE(direct.SQACFMatrix);
    EXPECT_TRUE(
        std::equal(q->values().begin(), q->values().end(), direct.SQACFMatrix->values().begin()));
    for (int i = 0; i < 9; ++i) {
        EXPECT_DOUBLE_EQ((*q)[i], 1.0) << i;
    }

    EXPECT_EQ(wb->command(434), R::AwaitPaint);
    EXPECT_EQ(rec().PaintFlag, 1);
    EXPECT_EQ(rec().PlotData.PlotFkt_ID, 15);
    EXPECT_EQ(rec().PlotData.PlotTitle, "Quadratic Autocorrelation");
    EXPECT_EQ(rec().PlotData.PlotxLabel, "Number of Points");
    EXPECT_EQ(rec().PlotData.PlotyLabel, "SQ(t)");
    EXPECT_EQ(status(), (std::vector<std::string>{"Quadratic Autocorrelation", "None", "None"}));

    // Calculated: no second run.
    shell.clearCalls();
    EXPECT_EQ(wb->command(302), R::Done);
    EXPECT_TRUE(shell.callsOf("openWindow").empty());

    // A new series makes the old result invalid: the state returns to 0 and plotting is refused
    // again.
    loadSeries(512, 1);
    EXPECT_EQ(rec().SqAcf.Crtl, 0);
    EXPECT_EQ(wb->command(434), R::Refused);
}

TEST_F(SqAcfJob, StopDiscardsTheRun) {
    // 65536 points keep the job busy long enough for the stop to arrive before its end.
    loadSeries(1 << 16, 1);
    computeAcf();
    // Acts as a macro waiting for this job; the event is reset so that macroPosts() counts from
    // zero.
    rec().KovRexx.IsRunning = true;
    rec().hevKovRexx.reset();
    ASSERT_EQ(wb->command(302), R::Started);
    wb->windowButton(DLG_SQACF, DID_CANCEL);
    // The stop takes effect inside windowButton, before further messages are handled: state and
    // count are reset and the macro is released with a false result.
    EXPECT_EQ(rec().SqAcf.Crtl, 0);
    EXPECT_EQ(running(), 0u);
    EXPECT_FALSE(shell.windowVisible(DLG_SQACF));
    EXPECT_EQ(macroPosts(), 1u);
    EXPECT_FALSE(rec().KovRexx.ReturnFlag);
    // Handling what is still queued must not store a result or count a completion for the stopped
    // run.
    ASSERT_TRUE(idle());
    EXPECT_FALSE(wb->store().Pts.SQACFMatrix);
    EXPECT_EQ(wb->completionsHandled(), 1u);  // the autocorrelation only
    EXPECT_NE(shell.menuChecked(302), true);
    EXPECT_EQ(wb->command(434), R::Refused);
    // It can be started again and then completes; the macro is released once, by the completion.
    rec().hevKovRexx.reset();
    // The stop left the flag false, so it is set again to see that a completed run keeps it true.
    rec().KovRexx.ReturnFlag = true;
    ASSERT_EQ(wb->command(302), R::Started);
    EXPECT_EQ(macroPosts(), 0u);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().SqAcf.Crtl, 2);
    EXPECT_EQ(macroPosts(), 1u);
    EXPECT_TRUE(rec().KovRexx.ReturnFlag);
}

TEST_F(SqAcfJob, StopAfterTheRunClosedKeepsTheCountOfOtherJobs) {
    loadSeries(1 << 15, 1);
    computeAcf();
    // A long singular value run keeps counting meanwhile.
    rec().KovRexx.ipar_1 = 1;
    rec().KovRexx.ipar_2 = 200;
    rec().KovRexx.ipar_3 = 30000;
    ASSERT_EQ(wb->command(1002), R::Started);
    ASSERT_EQ(wb->command(302), R::Started);
    EXPECT_EQ(running(), 2u);
    // Handle messages up to the quadratic autocorrelation's close; its completion is queued.
    while (std::optional<Message> m = wb->queue().take(std::chrono::seconds(60))) {
        wb->handleMessage(*m);
        if (m->target == DLG_SQACF && m->msg == WM_CLOSE) {
            break;
        }
    }
    ASSERT_EQ(rec().SqAcf.Crtl, 2);
    // The job has finished but its completion is still queued. Lowering the count here as well
    // would subtract the job twice and hide the singular value run.
    wb->windowButton(DLG_SQACF, DID_CANCEL);
    EXPECT_EQ(running(), 2u);
    wb->processMessages();
    // The singular value run may have ended by now, so both outcomes are accepted: still running
    // with a count of 1, or three completions and a count of 0.
    EXPECT_TRUE(rec().SvdStruct.Crtl == 3 || wb->completionsHandled() == 3u);
    EXPECT_EQ(running(), rec().SvdStruct.Crtl == 3 ? 1u : 0u);
    wb->windowButton(DLG_SVD_THREAD, DID_CANCEL);
}

}  // namespace
}  // namespace kov::test
