/*
 * Takes the mutual information job from its parameters to the plot. Command 308 gets the
 * parameters from a window and 1001 from the macro record; both start a job with a progress
 * window, and 425 plots the stored result. Crtl follows the state: 0 without a result, 3 while
 * running, 2 once calculated. Parameters are checked right after the start, but results have to
 * wait until idle() has succeeded.
 */
#include <gtest/gtest.h>

#include "MutInfJob.h"
#include "StatsJobFixture.h"
#include "mut_inf.h"

namespace kov::test {
namespace {

using R = CommandResult;

// A scripted OK of the parameter window with these four field texts.
HeadlessShell::DialogAnswer fields(MutinfFields values) {
    // Overwrites the whole record that the window hands over. The cast to a reference throws if
    // the window passes another type.
    return {true, [values](std::any& a) { std::any_cast<MutinfFields&>(a) = values; }};
}

class MutInfJob : public StatsJobFixture {};

TEST_F(MutInfJob, ParameterWindowRefusesAndStaysOpen) {
    loadSeries(2048, 1);
    struct Case {
        MutinfFields refused;
        const char* text;
    };
    // One fault per case: a start delay equal to the end delay, then a zero in the third field,
    // then a zero in the fourth.
    const Case cases[] = {{{"5", "5", "100", "100"}, "Delay time Error :"},
                          {{"1", "20", "0", "100"}, "Processing Error :"},
                          {{"1", "20", "100", "0"}, "Processing Error :"}};
    for (const Case& c : cases) {
        shell.clearCalls();
        shell.scriptDialog(DLG_MUTINF, fields(c.refused));
        // The refused values bring the window up again, so a second answer is needed; this one
        // cancels and thereby ends the command.
        shell.scriptDialog(DLG_MUTINF, {false, {}});
        EXPECT_EQ(wb->command(308), R::Refused) << c.text;
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].caption, "Please check the actual values");
        EXPECT_EQ(boxes()[0].text, c.text);
        EXPECT_EQ(boxes()[0].b, static_cast<int>(MsgIcon::Information));
        EXPECT_EQ(shell.callsOf("dialog").size(), 2u);  // shown again after the message
        EXPECT_TRUE(shell.callsOf("openWindow").empty());
        EXPECT_EQ(rec().Mutinf.Crtl, 0);
    }
    // Corrected values close the window and start the job.
    shell.clearCalls();
    shell.scriptDialog(DLG_MUTINF, fields({"5", "5", "100", "100"}));
    shell.scriptDialog(DLG_MUTINF, fields({"1", "5", "100", "100"}));
    EXPECT_EQ(wb->command(308), R::Started);
    // The single message belongs to the first answer, 5 to 5; the second, 1 to 5, is accepted
    // without one.
    EXPECT_EQ(boxes().size(), 1u);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().Mutinf.Crtl, 2);
    EXPECT_EQ(rec().Mutinf.end_delay, 5);
}

TEST_F(MutInfJob, UnchangedRefusedValuesDoNotKeepTheWindowOpen) {
    loadSeries(8, 1);  // the offered point counts are 8/10 = 0
    EXPECT_EQ(wb->command(308), R::Refused);
    // Both showings end in a message, after which the command gives up rather than offer the same
    // values forever.
    EXPECT_EQ(shell.callsOf("dialog").size(), 2u);
    EXPECT_EQ(boxes().size(), 2u);
}

TEST_F(MutInfJob, DialogDefaultsRunAndArePlotted) {
    loadSeries(2048, 1);
    // There is nothing to plot before the job has run.
    EXPECT_EQ(wb->command(425), R::Refused);
    ASSERT_EQ(wb->command(308), R::Started);
    EXPECT_EQ(rec().Mutinf.Crtl, 3);
    EXPECT_EQ(rec().Mutinf.start_delay, 1);
    EXPECT_EQ(rec().Mutinf.end_delay, 20);
    // A tenth of the rows in whole numbers: 2048 / 10 = 204.
    EXPECT_EQ(rec().Mutinf.no_process, 204);
    EXPECT_EQ(rec().Mutinf.random, 204);
    EXPECT_EQ(shell.callsOf("openWindow")[0].caption, "Mutual Information (Thread Control)");
    EXPECT_NE(wb->store().Threads.tidMutualInformation, 0u);
    ASSERT_TRUE(idle());

    EXPECT_EQ(rec().Mutinf.Crtl, 2);
    EXPECT_EQ(rec().Mutinf.size, 20);
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(wb->store().Saving.Mut_inf, 1);
    EXPECT_EQ(shell.menuChecked(308), true);
    EXPECT_EQ(shell.menuEnabled(425), true);
    // Progress: trunc(r * 100 / 19) after each of the 19 delays.
    const std::vector<int> shown = progressValues(DLG_MUTINF_THREAD);
    ASSERT_EQ(shown.size(), 19u);
    // The first step gives 100 / 19 = 5.26, cut to 5, and the last 19 * 100 / 19 = 100.
    EXPECT_EQ(shown.front(), 5);
    EXPECT_EQ(shown.back(), 100);

    // The counts are those of the computation (fixed seed): 19 filled, the last of 20 is 0.
    const BlockPtr mi = wb->store().Pts.MUTMatrix;
    ASSERT_TRUE(mi);
    ASSERT_EQ(mi->size(), 20u);
    EXPECT_TRUE(mi->isReadOnly());
    // The record still holds the parameters of the finished job, so this direct call repeats the
    // same computation and the values must match exactly.
    const MutInfResult direct = mutinformation(wb->store().Pts.TSMatrix->values(), 2048, 1,
                                               rec().Mutinf, {}, std::stop_token{});
    ASSERT_TRUE(direct.MUTMatrix);
    EXPECT_TRUE(
        std::equal(mi->values().begin(), mi->values().end(), direct.MUTMatrix->values().begin()));
    EXPECT_EQ((*mi)[19], 0.0);
    EXPECT_GT((*mi)[0], 0.0);

    EXPECT_EQ(wb->command(425), R::AwaitPaint);
    EXPECT_EQ(rec().PlotData.PlotFkt_ID, 5);
    EXPECT_EQ(rec().PlotData.PlotTitle, "Mutual Information");
    EXPECT_EQ(rec().PlotData.PlotxLabel, "Delay Time");
    EXPECT_EQ(rec().PlotData.PlotyLabel, "P(t)");
    EXPECT_EQ(status(), (std::vector<std::string>{"Mutual Information", "None", "None"}));

    // Calculated: neither a dialog nor a run; a macro is told it failed.
    shell.clearCalls();
    macroRequest(308);
    EXPECT_TRUE(shell.callsOf("dialog").empty());
    // A macro waits for its answer, so the semaphore has to be posted even when nothing is
    // started.
    EXPECT_EQ(macroPosts(), 1u);
    EXPECT_FALSE(rec().KovRexx.ReturnFlag);
    macroRequest(1001);
    EXPECT_TRUE(shell.callsOf("openWindow").empty());
    EXPECT_FALSE(rec().KovRexx.ReturnFlag);
}

TEST_F(MutInfJob, BreakDiscardsTheRun) {
    // 32768 rows, 200 delays and 3000 points give the job enough work to be still running when
    // Cancel arrives.
    loadSeries(1 << 15, 1);
    rec().KovRexx.ipar_1 = 1;
    rec().KovRexx.ipar_2 = 200;
    rec().KovRexx.ipar_3 = 3000;
    rec().KovRexx.ipar_4 = 3000;
    macroRequest(1001);
    EXPECT_EQ(rec().Mutinf.Crtl, 3);
    // The macro gets no answer while the job runs; the cancel below supplies it, with a false
    // ReturnFlag.
    EXPECT_EQ(macroPosts(), 0u);
    wb->windowButton(DLG_MUTINF_THREAD, DID_CANCEL);
    // The button resets the state, closes the window and answers the macro at once, before the
    // test waits for idle().
    EXPECT_EQ(rec().Mutinf.Crtl, 0);
    EXPECT_EQ(running(), 0u);
    EXPECT_FALSE(shell.windowVisible(DLG_MUTINF_THREAD));
    EXPECT_EQ(macroPosts(), 1u);
    EXPECT_FALSE(rec().KovRexx.ReturnFlag);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(wb->store().Pts.MUTMatrix);
    // A cancelled run must not reach the completion handling, which would otherwise mark a result
    // that does not exist.
    EXPECT_EQ(wb->completionsHandled(), 0u);
    EXPECT_NE(shell.menuChecked(308), true);
}

TEST_F(MutInfJob, MacroFormTakesItsParametersAndRefusesWhatDoesNotFit) {
    loadSeries(2048, 1);
    // Reference vectors up to row 1000 + 6 * 199: beyond the 2048 rows.
    REXXSTRUCT& rexx = rec().KovRexx;
    rexx.ipar_1 = 1;
    // The end delay itself is not computed, so 199 is the largest: 1000 + 6 * 199 = 2194, past row
    // 2048.
    rexx.ipar_2 = 200;
    rexx.ipar_3 = 2000;
    rexx.ipar_4 = 10;
    macroRequest(1001);
    EXPECT_TRUE(shell.callsOf("dialog").empty());
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().Mutinf.Crtl, 0);
    EXPECT_EQ(running(), 0u);
    EXPECT_FALSE(wb->store().Pts.MUTMatrix);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "Mutual Information:");
    EXPECT_NE(boxes()[0].text.find("too short"), std::string::npos);
    EXPECT_EQ(macroPosts(), 1u);
    EXPECT_FALSE(rexx.ReturnFlag);

    // Now the largest delay is 9, and 1000 + 6 * 9 = 1054 lies within the series.
    rexx.ipar_2 = 10;
    macroRequest(1001);
    EXPECT_EQ(rec().Mutinf.start_delay, 1);
    EXPECT_EQ(rec().Mutinf.end_delay, 10);
    EXPECT_EQ(rec().Mutinf.no_process, 2000);
    EXPECT_EQ(rec().Mutinf.random, 10);
    ASSERT_TRUE(idle());
    // One post again, as after the refused request: the count starts afresh with a new request.
    EXPECT_EQ(macroPosts(), 1u);
    EXPECT_TRUE(rexx.ReturnFlag);
    EXPECT_EQ(rec().Mutinf.size, 10);
    // Every count lies between 0 and 51 * random.
    for (double v : wb->store().Pts.MUTMatrix->values()) {
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 51.0 * 10);
    }
}

}  // namespace
}  // namespace kov::test
