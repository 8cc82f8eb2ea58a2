/*
 * Checks the wavelet spectrum command, which calculates inside command() and returns Done with the
 * matrix already stored, so no control window or completion is involved. The test goes from a
 * two-column series to a three-column one and follows the plot commands, the menu items and the
 * refusal of a second calculation.
 */
#include <gtest/gtest.h>

#include "StatsJobFixture.h"
#include "wavelet.h"

namespace kov::test {
namespace {

using R = CommandResult;

class WaveletCommand : public StatsJobFixture {};

TEST_F(WaveletCommand, ComputesOnTheMainThreadAndIsPlotted) {
    loadSeries(1024, 2);
    EXPECT_EQ(wb->command(421), R::Refused);
    // A job running meanwhile keeps its count.
    ASSERT_EQ(wb->command(301), R::Started);
    shell.clearCalls();
    ASSERT_EQ(wb->command(314), R::Done);
    EXPECT_EQ(running(), 1u);
    EXPECT_TRUE(shell.callsOf("openWindow").empty());
    EXPECT_EQ(rec().WaveletMode.Status, 2);
    EXPECT_EQ(wb->store().Saving.Wave, 1);
    EXPECT_EQ(shell.menuChecked(314), true);
    EXPECT_EQ(shell.menuEnabled(420), true);
    // Plot commands 421, 422 and 423 belong to columns 0, 1 and 2, so with two columns 423 has
    // nothing to show.
    EXPECT_EQ(shell.menuEnabled(423), false);
    EXPECT_EQ(shell.menuEnabled(424), false);
    EXPECT_EQ(shell.callsOf("alarm").size(), 1u);

    const BlockPtr w = wb->store().Pts.WAVEMatrix;
    ASSERT_TRUE(w);
    // Recomputed from the same series, so the stored spectrum must agree value for value.
    const WaveletResult direct =
        WaveletSpectrum(wb->store().Pts.TSMatrix->values(), 1024, 2, {}, std::stop_token{});
    ASSERT_TRUE(direct.WAVEMatrix);
    EXPECT_TRUE(
        std::equal(w->values().begin(), w->values().end(), direct.WAVEMatrix->values().begin()));

    struct Case {
        int id;
        int column;
        const char* title;
        const char* yLabel;
    };
    for (const Case& c : {Case{421, 0, "Wavelet Spectrum of x(t)", "W(x(t)) Values"},
                          Case{422, 1, "Wavelet Spectrum of y(t)", "W(y(t)) Values"}}) {
        EXPECT_EQ(wb->command(c.id), R::AwaitPaint) << c.id;
        EXPECT_EQ(rec().PaintFlag, 1);
        EXPECT_EQ(rec().PlotData.PlotFkt_ID, 4);
        EXPECT_EQ(rec().PlotData.plot_id, c.column);
        EXPECT_EQ(rec().PlotData.PlotTitle, c.title);
        EXPECT_EQ(rec().PlotData.PlotxLabel, "Number of Points");
        EXPECT_EQ(rec().PlotData.PlotyLabel, c.yLabel);
        EXPECT_EQ(status(), (std::vector<std::string>{"Wavelet spectrum", "None", "None"}));
    }
    EXPECT_EQ(wb->command(423), R::Refused);  // no third column

    // Calculated: not again; a macro is told it failed.
    macroRequest(314);
    EXPECT_EQ(macroPosts(), 1u);
    EXPECT_FALSE(rec().KovRexx.ReturnFlag);
    rec().KovRexx.IsRunning = false;

    // Job 301 has to finish first, because a new series is refused while a job runs.
    ASSERT_TRUE(idle());
    loadSeries(256, 3);
    EXPECT_EQ(rec().WaveletMode.Status, 1);
    EXPECT_EQ(wb->command(421), R::Refused);
    macroRequest(314);
    // No idle() is needed before this check: the calculation is over when the request returns, so
    // the post has already been made.
    EXPECT_EQ(macroPosts(), 1u);
    EXPECT_TRUE(rec().KovRexx.ReturnFlag);
    EXPECT_EQ(wb->command(423), R::AwaitPaint);
    EXPECT_EQ(rec().PlotData.PlotTitle, "Wavelet Spectrum of z(t)");
}

}  // namespace
}  // namespace kov::test
