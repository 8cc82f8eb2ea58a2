/*
 * Takes the Lyapunov commands from a loaded series to the plotted status, with a headless shell
 * recording what the user would see. The usual path is to load a series, choose the embedding,
 * start 316 or 318, wait with idle() and then plot with 427 or 437. Crtl in each record carries
 * the state between these steps: 3 while the job runs, 2 once a result is there, 0 when there is
 * none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <any>

#include "CoreFixture.h"
#include "LyaSeries.h"

namespace kov::test {
namespace {

using R = CommandResult;

class LyaJob : public CoreFixture {
protected:
    // A Henon series and the embedding chosen in the Embedding Parameters dialog (204).
    void loadHenon(int rows) {
        const std::vector<double> x = lyatest::HenonX(rows);
        // The lambda holds its own copy of x, so it does not depend on this local vector.
        loadSeries(rows, 1, [x](int i, int) { return x[i]; });
        setEmbedding(1, 2);
    }
    // The answer must be scripted before command 204 asks for it. The cast to a reference changes
    // the dialog's own parameters in place and throws if another type is handed over. A failed
    // ASSERT leaves only this helper, not the calling test.
    void setEmbedding(int delay, int dim) {
        shell.scriptDialog(DLG_EMBEDDING, {true, [delay, dim](std::any& a) {
                                               auto& e = std::any_cast<MAIN_EMB_PARAMETERS&>(a);
                                               e.Used_delay = delay;
                                               e.Used_dim_E = dim;
                                           }});
        ASSERT_EQ(wb->command(204), R::Done);
        wb->processMessages();
    }
    // The last recorded call for the item wins, so an item switched on and later off counts as
    // off. One never mentioned counts as disabled.
    bool enabled(int item) const {
        bool state = false;
        for (const HeadlessShell::Call& c : shell.callsOf("enable")) {
            if (c.a == item) {
                state = c.b == 1;
            }
        }
        return state;
    }
    // Needs at least one recorded status call, as back() on an empty list is undefined.
    HeadlessShell::Call lastStatus() const { return shell.callsOf("status").back(); }
};

// A loaded series alone is not enough: both commands refuse and no job is started.
TEST_F(LyaJob, ExponentsNeedTheEmbedding) {
    const std::vector<double> x = lyatest::HenonX(4096);
    loadSeries(4096, 1, [x](int i, int) { return x[i]; });
    EXPECT_EQ(wb->command(316), R::Refused);
    EXPECT_EQ(wb->command(318), R::Refused);
    EXPECT_EQ(running(), 0u);
}

TEST_F(LyaJob, ExponentsRunReportAndPlot) {
    loadHenon(4096);
    // No exponents exist yet, so there is nothing to plot.
    EXPECT_EQ(wb->command(427), R::Refused);
    ASSERT_EQ(wb->command(316), R::Started);
    EXPECT_EQ(rec().Lyapunov.Crtl, 3);
    EXPECT_EQ(running(), 1u);
    EXPECT_EQ(wb->command(316), R::Started);  // only brings the window forward
    ASSERT_TRUE(idle());
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(rec().Lyapunov.Crtl, 2);
    EXPECT_EQ(rec().Lyapunov.dim_E, 2);
    // For 4096 rows this comes to 1816.
    EXPECT_EQ(rec().Lyapunov.Size, 2048 + 25 - 257);
    ASSERT_TRUE(wb->store().Pts.LYAMatrix);
    EXPECT_EQ(wb->store().Saving.Lja, 1);
    EXPECT_TRUE(enabled(427));
    const auto checks = shell.callsOf("check");
    EXPECT_TRUE(std::any_of(checks.begin(), checks.end(),
                            [](const auto& c) { return c.a == 316 && c.b == 1; }));
    // Equal neighbours pass is_sorted; only a value that falls back fails.
    const auto progress = shell.callsOf("progress");
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end(),
                               [](const auto& a, const auto& b) { return a.b < b.b; }));

    EXPECT_EQ(wb->command(427), R::AwaitPaint);
    EXPECT_EQ(rec().PlotData.PlotFkt_ID, 10);
    EXPECT_EQ(rec().PlotData.PlotTitle, "Lyapunov Exponents");
    const HeadlessShell::Call status = lastStatus();
    EXPECT_EQ(status.caption, "Lyapunov Exponents : 2");
    // Negative exponents go to the first text, positive ones to the second, each followed by a
    // space.
    EXPECT_EQ(status.text, " -2.342 ");
    EXPECT_EQ(status.text2, " 0.607 ");
}

TEST_F(LyaJob, StatusTextsSplitTheFinalExponentsBySign) {
    loadHenon(4096);
    LYASTRUCT& r = rec().Lyapunov;
    // The record is filled by hand as a finished run would leave it, so that the signs and their
    // number can be chosen freely.
    r.Crtl = 2;
    r.dim_E = 3;
    r.Size = 1;
    // The final exponents start at Size * dim_E = 3 and take dim_E places, index 3 to 5, hence 6
    // entries.
    BlockPtr b = AllocateBlock(6);
    (*b)[3] = -0.512;
    (*b)[4] = 0.013;
    (*b)[5] = 0.905;
    wb->store().Pts.LYAMatrix = b;
    ASSERT_EQ(wb->command(427), R::AwaitPaint);
    const HeadlessShell::Call status = lastStatus();
    EXPECT_EQ(status.caption, "Lyapunov Exponents : 3");
    EXPECT_EQ(status.text, " -0.512 ");
    EXPECT_EQ(status.text2, " 0.013 0.905 ");
}

// Too short to reach the 257th reference point: no estimate counted. The three long beeps
// sound, and the run is a failure: no exponents to read, a waiting macro released with "1".
TEST_F(LyaJob, ARunThatCountedNoPointIsAFailure) {
    loadHenon(300);
    // Poses as a macro waiting for the run. ReturnFlag starts at 1 and the semaphore at 0 posts,
    // so the 0 and the single post below must come from the failed run.
    rec().KovRexx.IsRunning = 1;
    rec().KovRexx.ReturnFlag = 1;
    rec().hevKovRexx.reset();
    // The start itself succeeds; the failure shows only when the job ends.
    ASSERT_EQ(wb->command(316), R::Started);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().Lyapunov.Crtl, 0);
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(rec().KovRexx.ReturnFlag, 0);
    EXPECT_EQ(rec().hevKovRexx.postCount(), 1u);
    const auto beeps = shell.callsOf("beep");
    // Guards the loop below: size() - 3 is unsigned and would wrap round with fewer beeps. Only
    // the last three are looked at, since others may come before them.
    ASSERT_GE(beeps.size(), 3u);
    for (std::size_t i = beeps.size() - 3; i < beeps.size(); ++i) {
        EXPECT_EQ(beeps[i].a, 100);
        EXPECT_EQ(beeps[i].b, 1000);
    }
    EXPECT_FALSE(enabled(427));
    EXPECT_EQ(wb->command(427), R::Refused);
}

TEST_F(LyaJob, StopOnlyHidesTheWindow) {
    loadHenon(4096);
    ASSERT_EQ(wb->command(316), R::Started);
    // The job goes on after the cancel and still delivers its matrix.
    wb->windowButton(2900, DID_CANCEL);
    EXPECT_EQ(running(), 1u);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().Lyapunov.Crtl, 2);
    EXPECT_TRUE(wb->store().Pts.LYAMatrix);
}

TEST_F(LyaJob, ConvergenceIsOfferedOnlyForLongSeries) {
    const std::vector<double> x = lyatest::HenonX(2048);
    // The long series comes first, so the short one must switch 318 off again rather than find it
    // never enabled. 2048 lies above the limit of 2000, 1024 below it.
    for (int rows : {2048, 1024}) {
        loadSeries(rows, 1, [x](int i, int) { return x[i]; });
        setEmbedding(1, 2);
        EXPECT_EQ(enabled(318), rows > 2000) << rows;
        EXPECT_TRUE(enabled(316));
    }
}

TEST_F(LyaJob, ConvergenceRunsAndPlotsItsPicture) {
    loadHenon(2048);
    ASSERT_EQ(wb->command(318), R::Started);
    EXPECT_EQ(rec().Lya_Bif.Crtl, 3);
    ASSERT_TRUE(idle());
    const LYABIFSTRUCT& r = rec().Lya_Bif;
    EXPECT_EQ(r.Crtl, 2);
    EXPECT_EQ(r.cx, 640);
    EXPECT_EQ(r.cy, 60);
    // One entry for each point of the 640 x 60 picture, 38400 in all.
    EXPECT_EQ(r.Raster.size(), 640u * 60u);
    EXPECT_EQ(r.rgb2[64], (RGB2{0, 0, 0, 1}));
    EXPECT_LT(r.LMin, r.LMax);
    EXPECT_EQ(wb->store().Saving.Lja, 2);  // no exponent table to export yet
    EXPECT_TRUE(enabled(437));
    EXPECT_EQ(wb->command(437), R::AwaitPaint);
    EXPECT_EQ(rec().PlotData.PlotFkt_ID, 16);
    EXPECT_EQ(rec().PlotData.PlotTitle, "Lyapunov Convergence");
    const HeadlessShell::Call status = lastStatus();
    EXPECT_EQ(status.caption, "Lyapunov Bifurcation");
    EXPECT_EQ(status.text, "Dimension = 2");
    char range[64];
    // Built from the record's own limits, so the test holds the text to the result without fixing
    // the numbers.
    std::snprintf(range, sizeof range, "Range = %.2f -> %.2f", r.LMin, r.LMax);
    EXPECT_EQ(status.text2, range);
}

TEST_F(LyaJob, ANewSeriesForgetsTheExponents) {
    loadHenon(4096);
    ASSERT_EQ(wb->command(316), R::Started);
    ASSERT_TRUE(idle());
    // Even the same data loaded again clears the result. The embedding is set anew here, so the
    // refusal of 427 comes from the missing exponents.
    loadHenon(4096);
    EXPECT_EQ(rec().Lyapunov.Crtl, 0);
    EXPECT_EQ(rec().Lyapunov.Size, 0);
    EXPECT_FALSE(wb->store().Pts.LYAMatrix);
    EXPECT_EQ(wb->command(427), R::Refused);
}

}  // namespace
}  // namespace kov::test
