/*
 * Runs the correlation dimension job from start to finish, stop or refusal and checks what it
 * leaves in the record, the store, the menus and the windows. A test first calls prepare() to load
 * a series and set the embedding, then issues command 305 directly or through a macro request. The
 * run goes on in a worker, so results may be read only after idle() has returned true. Crtl shows
 * the path: 3 while running, 2 when finished, 0 after a stop, a refusal or a new series. The plot
 * commands 432 and 433 and the export depend on a finished run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "CorDimJob.h"
#include "JobDirFixture.h"

namespace kov::test {
namespace {

using R = CommandResult;

class CorDimJob : public JobDirFixture {
protected:
    // Loads x and sets the embedding in use and the highest dimension.
    void prepare(const std::vector<double>& x, int delay, int usedDim, int maxDim) {
        loadValues(x);
        rec().Store.Emb.Used_delay = delay;
        rec().Store.Emb.Used_dim_E = usedDim;
        rec().Pref.Max_Dim_E = maxDim;
    }

    // The direct computation the job must reproduce.
    CorrIntOutcome reference(CORDIMSTRUCT& r) {
        // The inputs are read from the record at call time, so call this before another prepare().
        // The caller compares the remaining fields of r with what the job stored.
        r.delay = rec().Store.Emb.Used_delay;
        r.used_dim_E = rec().Store.Emb.Used_dim_E;
        r.dim_E = rec().Pref.Max_Dim_E;
        CorrIntOptions options;
        // A directory of its own keeps the trace files of the direct run apart from cordim.txt and
        // time.log in dir, whose existence the test checks as output of the job.
        options.traceDir = dir / "reference";
        std::filesystem::create_directories(options.traceDir);
        return corrint(values, static_cast<int>(values.size()), 1, r, options, {}, {});
    }

    // Values are compared exactly, without a tolerance, so the job has to do the same arithmetic
    // in the same order as the direct call. A failing ASSERT leaves only this helper; the calling
    // test goes on.
    static void expectSameBlock(const BlockPtr& a, const BlockPtr& b) {
        ASSERT_TRUE(a);
        ASSERT_TRUE(b);
        ASSERT_EQ(a->size(), b->size());
        for (std::size_t i = 0; i < a->size(); ++i) {
            ASSERT_EQ((*a)[i], (*b)[i]) << i;
        }
    }
};

TEST_F(CorDimJob, RunStoresWhatTheComputationGivesAndOffersThePlots) {
    prepare(HenonX(2048), 1, 2, 10);
    EXPECT_EQ(wb->command(432), R::Refused);
    EXPECT_EQ(wb->command(433), R::Refused);

    // The checks up to idle() see the running state: the job is counted, its thread id is set and
    // its window is open. They have to stay ahead of idle(), which lets the completion take
    // effect.
    ASSERT_EQ(wb->command(305), R::Started);
    EXPECT_EQ(rec().CorDim.Crtl, 3);
    EXPECT_EQ(running(), 1u);
    EXPECT_NE(wb->store().Threads.tidcordim, 0u);
    EXPECT_EQ(shell.callsOf("openWindow").at(0).caption, "Correlation Dimension (Thread Control)");
    EXPECT_EQ(shell.callsOf("openWindow").at(0).a, DLG_CORDIM);
    EXPECT_EQ(wb->command(305), R::Started);  // running: brought to the front
    ASSERT_TRUE(idle());

    // A reference to the live record, not a copy: the later checks and the status texts read
    // whatever the job has stored by then.
    const CORDIMSTRUCT& c = rec().CorDim;
    EXPECT_EQ(c.Crtl, 2);
    EXPECT_EQ(running(), 0u);
    EXPECT_FALSE(shell.windowVisible(DLG_CORDIM));
    EXPECT_EQ(wb->store().Saving.Cordim, 1);
    EXPECT_EQ(shell.menuChecked(305), true);
    EXPECT_EQ(shell.menuEnabled(432), true);
    EXPECT_EQ(shell.menuEnabled(433), true);
    EXPECT_TRUE(std::filesystem::exists(dir / "cordim.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir / "time.log"));

    CORDIMSTRUCT expected;
    const CorrIntOutcome direct = reference(expected);
    ASSERT_TRUE(direct.done()) << direct.refusal;
    const PTSSTR& p = wb->store().Pts;
    expectSameBlock(p.CORMatrix, direct.blocks.CORMatrix);
    expectSameBlock(p.CORTMatrix, direct.blocks.CORTMatrix);
    expectSameBlock(p.INTMatrix, direct.blocks.INTMatrix);
    expectSameBlock(p.INTTMatrix, direct.blocks.INTTMatrix);
    EXPECT_TRUE(p.INTMatrix->isReadOnly());
    EXPECT_EQ(c.neps, expected.neps);
    EXPECT_EQ(c.int_Size, expected.int_Size);
    EXPECT_EQ(c.int_dim, 10);
    EXPECT_EQ(c.offset, expected.offset);
    EXPECT_EQ(c.offset_T, expected.offset_T);
    EXPECT_EQ(c.epsmax, expected.epsmax);
    EXPECT_EQ(c.A_dim, expected.A_dim);
    EXPECT_EQ(c.A_sigma, expected.A_sigma);
    EXPECT_EQ(c.A_index, expected.A_index);
    EXPECT_EQ(c.A_fitlen, expected.A_fitlen);
    EXPECT_NE(c.A_dim, 1.0);  // m_max 10: a fit was made

    // The slider follows the percentages, each shown once.
    const auto progress = shell.callsOf("progress");
    ASSERT_FALSE(progress.empty());
    for (std::size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GT(progress[i].b, progress[i - 1].b);
    }

    ASSERT_EQ(wb->command(432), R::AwaitPaint);
    const PLOTDATA& pd = rec().PlotData;
    EXPECT_EQ(rec().PaintFlag, 2);
    EXPECT_EQ(pd.Witch, 2);
    EXPECT_EQ(pd.PlotFkt_ID, 13);
    EXPECT_EQ(pd.plot_id, 0);
    EXPECT_EQ(pd.PlotTitle, "Correlation Dimension");
    EXPECT_EQ(pd.PlotxLabel, "Distance log(r)");
    EXPECT_EQ(pd.PlotyLabel, "Dimension");
    char dimText[64];
    char sigmaText[64];
    // The expected texts are built from the stored result instead of fixed numbers. An A_dim of
    // 1.2204, for example, has to appear as "D(2) = 1.220".
    std::snprintf(dimText, sizeof dimText, "D(2) = %.3f", c.A_dim);
    std::snprintf(sigmaText, sizeof sigmaText, "s(r) = \u00b1 %.2f", c.A_sigma);
    EXPECT_EQ(shell.statusTexts(),
              (std::vector<std::string>{"Correlation Dimension", dimText, sigmaText}));

    // pd still refers to the same record, so it now describes the second plot. The two status
    // fields must change to "None", or the estimate of the previous plot would remain beside the
    // integral.
    ASSERT_EQ(wb->command(433), R::AwaitPaint);
    EXPECT_EQ(pd.PlotFkt_ID, 14);
    EXPECT_EQ(pd.PlotTitle, "Correlation Integral");
    EXPECT_EQ(pd.PlotyLabel, "Integral");
    EXPECT_EQ(shell.statusTexts(),
              (std::vector<std::string>{"Correlation Integral", "None", "None"}));

    // A finished result is computed again.
    EXPECT_EQ(wb->command(305), R::Started);
    ASSERT_TRUE(idle());
    EXPECT_EQ(wb->completionsHandled(), 2u);
    expectSameBlock(wb->store().Pts.INTMatrix, direct.blocks.INTMatrix);

    // A new series resets the job.
    loadSeries(256, 1);
    EXPECT_EQ(rec().CorDim.Crtl, 0);
    EXPECT_EQ(wb->store().Saving.Cordim, 2);
    EXPECT_EQ(wb->command(432), R::Refused);
}

TEST_F(CorDimJob, StopReleasesTheResultsAndTheNextStartBeginsAfresh) {
    prepare(HenonX(1024), 1, 2, 4);
    // This first run fills the matrices. Without it the later check that a stop releases them
    // would pass with nothing to release.
    ASSERT_EQ(wb->command(305), R::Started);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(wb->store().Pts.CORMatrix);

    // A new series keeps the old matrices until the job runs again.
    prepare(HenonX(16384), 1, 2, 10);
    ASSERT_TRUE(wb->store().Pts.CORMatrix);
    // 16384 points up to dimension 10 make the run long enough to be still going when the button
    // is pressed; the next line makes sure of that.
    ASSERT_EQ(wb->command(305), R::Started);
    ASSERT_EQ(running(), 1u);
    // The effect is checked before any further message is processed, so the stop itself has to
    // reset the state, lower the count, close the window and drop the four matrices.
    wb->windowButton(DLG_CORDIM, DID_CANCEL);
    EXPECT_EQ(rec().CorDim.Crtl, 0);
    EXPECT_EQ(running(), 0u);
    EXPECT_FALSE(shell.windowVisible(DLG_CORDIM));
    const PTSSTR& p = wb->store().Pts;
    EXPECT_FALSE(p.CORMatrix || p.CORTMatrix || p.INTMatrix || p.INTTMatrix);
    EXPECT_EQ(wb->store().Saving.Cordim, 2);
    // Messages left over from the stopped run get their chance here. The count staying at 1 shows
    // that none of them was taken as a completion.
    ASSERT_TRUE(idle());
    EXPECT_EQ(wb->completionsHandled(), 1u);  // only the first run's
    EXPECT_EQ(wb->command(432), R::Refused);
    EXPECT_TRUE(stoppedWorkersEnd());

    // Stop with no run going does nothing.
    wb->windowButton(DLG_CORDIM, DID_CANCEL);
    EXPECT_EQ(running(), 0u);

    // The series is accepted for a new start; a short one runs through.
    prepare(HenonX(1024), 1, 2, 3);
    ASSERT_EQ(wb->command(305), R::Started);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().CorDim.Crtl, 2);
    EXPECT_EQ(rec().CorDim.int_dim, 3);
    EXPECT_EQ(rec().CorDim.A_dim, 1.0);  // m_max below 10: no fit
    EXPECT_EQ(wb->command(432), R::AwaitPaint);
}

TEST_F(CorDimJob, CommandNeedsASeriesAndTheEmbedding) {
    // Three refusals, one cause each: no series, then delay 0 with dimension 2, then delay 1 with
    // dimension 0. They take place before a worker or a window exists.
    EXPECT_EQ(wb->command(305), R::Refused);
    prepare(HenonX(1024), 0, 2, 10);
    EXPECT_EQ(wb->command(305), R::Refused);
    rec().Store.Emb.Used_delay = 1;
    rec().Store.Emb.Used_dim_E = 0;
    EXPECT_EQ(wb->command(305), R::Refused);
    EXPECT_EQ(running(), 0u);
    EXPECT_TRUE(shell.callsOf("openWindow").empty());
}

// Input the method cannot analyse: a clear message, no result, the job idle, a waiting macro
// released with failure.
TEST_F(CorDimJob, UnanalysableSeriesGiveAMessageAndNoResult) {
    struct Case {
        const char* what;
        std::vector<double> x;
        int delay;
        int maxDim;
        const char* message;
    };
    // In the second case a vector of dimension 10 at delay 4 spans (10 - 1) * 4 = 36 steps, more
    // than the 32 values hold. The last field is only a fragment that the message must contain.
    const std::vector<Case> cases = {
        {"constant", std::vector<double>(512, 3.5), 1, 10, "constant"},
        {"too short", HenonX(32), 4, 10, "too short"},
        {"no dimension", HenonX(512), 1, 0, "must be positive"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        prepare(t.x, t.delay, 2, t.maxDim);
        macroRequest(305);
        ASSERT_TRUE(idle());
        EXPECT_EQ(rec().CorDim.Crtl, 0);
        EXPECT_EQ(running(), 0u);
        EXPECT_FALSE(wb->store().Pts.CORMatrix);
        EXPECT_EQ(wb->store().Saving.Cordim, 2);
        // A refused run must not count as a handled completion, although it ends the job and
        // releases the macro. The box and post counts below are expected to be 1 in every round,
        // not to add up over the cases.
        EXPECT_EQ(wb->completionsHandled(), 0u);
        EXPECT_FALSE(shell.windowVisible(DLG_CORDIM));
        const auto boxes = shell.callsOf("messageBox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Correlation Dimension");
        EXPECT_NE(boxes[0].text.find(t.message), std::string::npos) << boxes[0].text;
        EXPECT_FALSE(rec().KovRexx.ReturnFlag);
        EXPECT_EQ(rec().hevKovRexx.postCount(), 1u);
        EXPECT_EQ(wb->command(432), R::Refused);
    }
}

TEST_F(CorDimJob, MacroIsReleasedByTheCompletion) {
    prepare(HenonX(1024), 1, 2, 4);
    macroRequest(305);
    // Takes just one message, the request that starts the job. The completion is left for idle(),
    // so the post count of 0 proves that the macro is still waiting while the job runs.
    wb->handleMessage(*wb->queue().tryTake());
    EXPECT_EQ(rec().hevKovRexx.postCount(), 0u);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().hevKovRexx.postCount(), 1u);
    EXPECT_TRUE(rec().KovRexx.ReturnFlag);
    // The macro receives the address of the live record, so it sees later changes to it.
    EXPECT_EQ(rec().KovRexx.pCorDim, &rec().CorDim);

    // With delay 0 the start is refused, so there is no worker to wait for and processing the
    // queue once must release the macro. The count is 1 again, not 2, as it starts over with the
    // second request.
    rec().Store.Emb.Used_delay = 0;
    macroRequest(305);
    wb->processMessages();
    EXPECT_EQ(rec().hevKovRexx.postCount(), 1u);
    EXPECT_FALSE(rec().KovRexx.ReturnFlag);
}

TEST_F(CorDimJob, PopupTogglesSwitchThePresentation) {
    prepare(HenonX(1024), 1, 2, 4);
    const CORDIMSTRUCT& c = rec().CorDim;
    // The two flags switch independently. Round 1 turns A_Show on, then Taylor_Show; round 2 turns
    // A_Show off while Taylor_Show is still on, then turns that off too.
    for (int round = 1; round <= 2; ++round) {
        shell.clearCalls();
        EXPECT_EQ(wb->command(1151), R::Done);
        EXPECT_EQ(c.A_Show, round == 1);
        EXPECT_EQ(c.Taylor_Show, round == 2);
        EXPECT_EQ(shell.callsOf("repaint").size(), 1u);
        // Carries the flags over to the menu marks, which are compared only after this call.
        CheckCDPopup(shell, c);
        EXPECT_EQ(shell.menuChecked(1151), c.A_Show);
        EXPECT_EQ(shell.menuChecked(1152), c.Taylor_Show);
        EXPECT_EQ(wb->command(1152), R::Done);
        EXPECT_EQ(c.Taylor_Show, round == 1);
    }
}

// Data lines of an exported text table (comment and empty lines skipped), split into fields.
std::vector<std::vector<std::string>> tableRows(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // Splitting at white space makes the column widths irrelevant. A file that cannot be
        // opened gives no rows, which the caller notices by the row count.
        std::istringstream fields(line);
        std::vector<std::string> row;
        for (std::string f; fields >> f;) {
            row.push_back(f);
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(CorDimJob, SaveWritesTheThreeCorrelationFiles) {
    prepare(HenonX(1024), 1, 2, 4);
    ASSERT_EQ(wb->command(305), R::Started);
    ASSERT_TRUE(idle());
    SAVESTRUCT& s = wb->store().Saving;
    s.Ts = 0;
    s.Format = 1;
    // The export names come from this one: the ending is replaced whatever its case, so
    // "run1.TS.ASCII" leads to "run1.corint.ascii".
    wb->store().Header.FileName = (dir / "run1.TS.ASCII").string();
    ASSERT_EQ(wb->command(1005), R::Done);

    const CORDIMSTRUCT& c = rec().CorDim;
    const PTSSTR& p = wb->store().Pts;
    const std::pair<const char*, const BlockPtr*> files[] = {
        {"run1.corint.ascii", &p.CORMatrix},
        {"run1.cordim.ascii", &p.INTMatrix},
        {"run1.cordimT.ascii", &p.INTTMatrix},
    };
    for (const auto& [name, matrix] : files) {
        SCOPED_TRACE(name);
        std::ifstream in(dir / name);
        std::string title;
        // The title is read separately because tableRows() drops lines that begin with '#'.
        std::getline(in, title);
        EXPECT_EQ(title, "#Current Title :  Correlation Dimension");
        const auto rows = tableRows(dir / name);
        ASSERT_EQ(static_cast<int>(rows.size()), c.neps);
        for (int b = 0; b < c.neps; ++b) {
            ASSERT_EQ(rows[b].size(), 5u);  // log10 r and four dimensions, no row number
            // A row of the matrix holds 5 values, log10 r and dimensions 1 to 4, so row 2 ends at
            // index 2 * 5 + 4 = 14. Exact equality requires the file to carry enough digits to
            // give back the same double.
            EXPECT_EQ(std::strtod(rows[b][4].c_str(), nullptr), (**matrix)[b * 5 + 4]);
        }
    }
}

}  // namespace
}  // namespace kov::test
