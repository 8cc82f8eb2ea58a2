// The estimator jobs on the windowless workbench: parameter window, progress, Stop, refusals,
// the macro forms and the reset on a new series.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "CoreFixture.h"
#include "EstimatorJobs.h"
#include "SaveSelection.h"
#include "Slurp.h"
#include "TempDir.h"
#include "load.h"

namespace kov::test {
namespace {

// Loads a one-column Henon series directly into the workbench; the tests then start jobs by menu
// command or by the macro's direct commands, which take their parameters from KovRexx without a
// window.
class EstimatorJobs : public CoreFixture {
protected:
    void henon(int rows) { loadSeries(rows, 1, henonValue); }
};

// Follows one slot through its states: Crtl is 3 while the job runs, 2 with a result and 0 again
// after a new series.
TEST_F(EstimatorJobs, MenuCommandOpensOnTheEmbeddingAndDeliversTheResult) {
    addFile("/data/h", 8192, 1, henonValue);
    ASSERT_EQ(open("/data/h"), CommandResult::Done);
    bool menuEnabled = false;
    for (const auto& call : shell.callsOf("enable")) {
        // Later calls override earlier ones, so the loop ends with the menu's final state.
        menuEnabled = call.a == MENU_ESTIMATORS ? call.b != 0 : menuEnabled;
    }
    EXPECT_TRUE(menuEnabled);
    wb->processMessages();
    // The stored embedding, which the parameter window must offer as its starting values.
    rec().Store.Emb.Used_delay = 1;
    rec().Store.Emb.Used_dim_E = 2;
    MaxLyapParams shown;
    shell.scriptDialog(DLG_MAXLYAP,
                       {true, [&](std::any& a) { shown = std::any_cast<MaxLyapParams&>(a); }});
    ASSERT_EQ(wb->command(kCmdMaxLyap), CommandResult::Started);
    EXPECT_EQ(shown.delay, 1);
    EXPECT_EQ(shown.dim, 2);
    // Read before idle(), while the job still counts as running.
    EXPECT_EQ(rec().Estimators.MaxLyap.Crtl, 3);
    ASSERT_TRUE(idle());
    const auto& slot = rec().Estimators.MaxLyap;
    EXPECT_EQ(slot.Crtl, 2);
    ASSERT_TRUE(slot.result);
    EXPECT_NEAR(slot.result->lambdaNats, 0.419, 0.03);
    EXPECT_EQ(running(), 0u);
    EXPECT_FALSE(shell.callsOf("progress").empty());

    // A dragged fit range recomputes the stored exponent.
    EXPECT_TRUE(SetMaxLyapFitRange(rec().Estimators, 40, 60));
    EXPECT_EQ(slot.result->fitFirst, 40);
    // From step 40 on the divergence has saturated, so the slope falls from 0.419 to about 0.
    EXPECT_NEAR(slot.result->lambdaNats, 0.0, 0.02);
    // Setting a range needs a result: without a correlation sum the setter reports false.
    EXPECT_FALSE(SetCorrSumPlateauRange(rec().Estimators, 0.01, 0.1));  // not calculated

    // A new series discards the result.
    henon(4096);
    EXPECT_EQ(rec().Estimators.MaxLyap.Crtl, 0);
    EXPECT_FALSE(rec().Estimators.MaxLyap.result);
}

// A finished job marks its result for the export, and the saver writes one file for each marked
// result.
TEST_F(EstimatorJobs, ResultsJoinTheExport) {
    henon(4096);
    // Both commands below read these same registers, and the second starts only after the first
    // has ended.
    rec().KovRexx.ipar_1 = 1;
    rec().KovRexx.ipar_2 = 4;
    rec().KovRexx.ipar_3 = -1;
    rec().KovRexx.ipar_4 = -1;
    ASSERT_EQ(wb->command(kRexxCmdMaxLyapDirect), CommandResult::Started);
    ASSERT_TRUE(idle());
    ASSERT_EQ(wb->command(kRexxCmdCorrSumDirect), CommandResult::Started);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().Store.Saving.MaxLyap, 1);
    EXPECT_EQ(rec().Store.Saving.CorrSum, 1);
    // 2 stands for a result that does not exist, 1 for one that will be saved; so no fnn file
    // appears below.
    EXPECT_EQ(rec().Store.Saving.Fnn, 2);

    TempDir dir{"kov-estim-export"};
    HEADER& h = rec().Store.Header;
    h.FileName = (dir / "h.ts.ascii").string();
    rec().Store.Saving.Ts = 0;
    rec().Store.Saving.Format = 1;
    // The header only points to the selection, which stays in the records and must outlive the
    // save.
    h.Saving = &rec().Store.Saving;
    ASSERT_EQ(wb->saver()(h, rec(), shell), 0);
    const std::string curve = slurp(dir / "h.lyapmax.ascii");
    const std::size_t steps = rec().Estimators.MaxLyap.result->divergence.size();
    // A row per step after the table's heading lines.
    const auto lines = static_cast<std::size_t>(std::count(curve.begin(), curve.end(), '\n'));
    EXPECT_GE(lines, steps);
    // The upper bound leaves room for at most five heading lines and catches rows written twice.
    EXPECT_LE(lines, steps + 5);
    EXPECT_NE(curve.find("Divergence of nearest neighbours"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "h.corrsum.ascii"));
    EXPECT_FALSE(std::filesystem::exists(dir / "h.fnn.ascii"));

    // A masked save (the macro's SAVETS) has no bit for them and leaves them out.
    SelectForSaving(rec().Store.Saving, 1, 1);
    // The mask turns 1 into 0 but leaves the 2 of the missing result as it is.
    EXPECT_EQ(rec().Store.Saving.MaxLyap, 0);
    EXPECT_EQ(rec().Store.Saving.Fnn, 2);
}

// The long series and the high dimension keep the job busy, so that the cancel reaches it before
// it is done. A stopped run ends like one that never started: Crtl 0, no result, no job left.
TEST_F(EstimatorJobs, StopEndsTheRunWithoutAResult) {
    loadSeries(1 << 16, 1,
               [](int i, int) { return std::sin(0.1 * i) + 0.3 * std::sin(0.0377 * i); });
    rec().KovRexx.ipar_1 = 1;
    rec().KovRexx.ipar_2 = 10;
    rec().KovRexx.ipar_3 = -1;
    ASSERT_EQ(wb->command(kRexxCmdCorrSumDirect), CommandResult::Started);
    wb->windowButton(DLG_CORRSUM_THREAD, DID_CANCEL);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().Estimators.CorrSum.Crtl, 0);
    EXPECT_FALSE(rec().Estimators.CorrSum.result);
    EXPECT_EQ(running(), 0u);
}

TEST_F(EstimatorJobs, RefusalIsShownUnderTheTitle) {
    henon(1024);
    // With delay 500, four coordinates already span 3 * 500 = 1500 rows, more than the 1024
    // loaded.
    rec().KovRexx.ipar_1 = 500;
    rec().KovRexx.ipar_2 = 4;
    // The command still reports Started: the refusal comes out of the job and is shown when it
    // ends.
    ASSERT_EQ(wb->command(kRexxCmdFnnDirect), CommandResult::Started);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().Estimators.Fnn.Crtl, 0);
    const auto boxes = shell.callsOf("messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "False Nearest Neighbours");
    EXPECT_EQ(boxes[0].text, "the series is too short for this delay and dimension");
}

TEST_F(EstimatorJobs, SurrogateMacroFormWritesTheFile) {
    henon(4096);
    TempDir dir{"kov-surrogate-job"};
    const std::string file = (dir / "s.nld").string();
    rec().KovRexx.ipar_1 = 0;
    rec().KovRexx.ipar_2 = 9;
    // Bounded by the fixed buffer and terminated; a path too long for it would be cut, and the
    // LoadNLD below would miss the file.
    std::snprintf(rec().KovRexx.RxText, sizeof rec().KovRexx.RxText, "%s", file.c_str());
    ASSERT_EQ(wb->command(kRexxCmdSurrogateDirect), CommandResult::Started);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().Estimators.Surrogate.Crtl, 2);
    // A fresh header with only the name set, so size and columns can come from nowhere but the
    // written file.
    HEADER h;
    h.FileName = file;
    ASSERT_TRUE(LoadNLD(h));
    EXPECT_EQ(h.Size, 4096);
    EXPECT_EQ(h.ndim, 1);
}

}  // namespace
}  // namespace kov::test
