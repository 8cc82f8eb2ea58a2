/*
 * Drives the prediction-error command, 307, through the workbench fixture and checks the three
 * ways a run can end: completed, stopped from its window, or refused for a short series. Each test
 * loads a series, sets the highest dimension, issues the command and then calls idle(), after
 * which the outcome is read. A completed run fills the matrices, embedding values and menu items,
 * while the other two leave no prediction-error matrix behind.
 */
#include "CoreFixture.h"

namespace kov::test {
namespace {

using R = CommandResult;

class PredictionJob : public CoreFixture {};

TEST_F(PredictionJob, RecommendationBecomesTheEmbeddingInUse) {
    loadSeries(2048, 1, henonValue);
    rec().Pref.Max_Dim_E = 10;
    ASSERT_EQ(wb->command(307), R::Started);
    // Crtl reads 3 with one job running until idle() is called. After it the same fields read 2
    // and 0, so these checks must stand before that call.
    EXPECT_EQ(rec().Fnb.Crtl, 3);
    EXPECT_EQ(running(), 1u);
    EXPECT_EQ(shell.callsOf("openWindow")[0].caption, "Prediction Error (Thread Control)");
    ASSERT_TRUE(idle());
    // The window opens, then shows its waiting text and the delay once it is found.
    std::vector<std::string> shown;
    for (const auto& call : shell.calls()) {
        if (call.kind == "openWindow" && call.a == 2000) shown.push_back("open");
        if (call.kind == "itemText" && call.a == 2000 && call.b == 2002) shown.push_back(call.text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"open", "Calculating time delay, please wait...",
                                               "Used delay time = 1"}));

    EXPECT_EQ(rec().Fnb.Crtl, 2);
    EXPECT_EQ(running(), 0u);
    ASSERT_TRUE(wb->store().Pts.FNBMatrix);
    // Max_Dim_E is 10 and the matrix has 11 elements, one more than the highest dimension.
    EXPECT_EQ(wb->store().Pts.FNBMatrix->size(), 11u);
    // The autocorrelation was computed on the way and stays.
    EXPECT_TRUE(wb->store().Pts.ACFMatrix);
    EXPECT_EQ(rec().AcfMode.Status, 2);
    EXPECT_EQ(wb->store().Saving.Acf, 1);
    const MAIN_EMB_PARAMETERS& emb = wb->store().Emb;
    EXPECT_EQ(emb.Recommended_delay, 1);
    EXPECT_EQ(emb.Recommended_dim_E, 2);
    EXPECT_EQ(emb.Used_delay, 1);
    EXPECT_EQ(emb.Used_dim_E, 2);
    EXPECT_EQ(wb->store().Rec.dim_E, 2);
    // Delay 1 costs three rows at the end of the series, so 2048 rows leave 2045.
    EXPECT_EQ(wb->store().Rec.Size, 2048 - 1 * 3);
    EXPECT_EQ(wb->store().Saving.Prediction, 1);
    for (int item : {307, 301, 303}) EXPECT_EQ(shell.menuChecked(item), true) << item;
    for (int item : {429, 317, 431, 316, 305}) EXPECT_EQ(shell.menuEnabled(item), true) << item;
    EXPECT_EQ(shell.menuEnabled(435), false);  // dimension below 3
    // Done: a second start does nothing and tells a macro so.
    EXPECT_EQ(wb->command(307), R::Refused);
    EXPECT_EQ(running(), 0u);

    ASSERT_EQ(wb->command(429), R::AwaitPaint);
    const PLOTDATA& pd = rec().PlotData;
    EXPECT_EQ(rec().PaintFlag, 1);
    EXPECT_EQ(pd.PlotFkt_ID, 7);
    EXPECT_EQ(pd.PlotTitle, "Prediction Error");
    EXPECT_EQ(pd.PlotxLabel, "Dimension");
    EXPECT_EQ(pd.PlotyLabel, "Error");
    EXPECT_EQ(shell.statusTexts(),
              (std::vector<std::string>{"Prediction Error", "Dimension = 2", "Used Delay = 1"}));
}

TEST_F(PredictionJob, StopLeavesTheStoreAsItWas) {
    loadSeries(1 << 16, 1, [](int i, int) { return std::sin(2.0 * M_PI * i / 3000.0); });
    rec().Pref.Max_Dim_E = 10;
    ASSERT_EQ(wb->command(307), R::Started);
    // Stopping takes effect at once: Crtl and the running count are back to 0 before idle(). The
    // later idle() gives anything the job still delivers its chance to arrive, and the zero
    // completion count shows that none was handled.
    wb->windowButton(2000, DID_CANCEL);
    EXPECT_EQ(rec().Fnb.Crtl, 0);
    EXPECT_EQ(running(), 0u);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(wb->store().Pts.FNBMatrix);
    EXPECT_FALSE(wb->store().Pts.ACFMatrix);
    EXPECT_EQ(wb->store().Emb.Recommended_delay, -1);
    EXPECT_EQ(wb->completionsHandled(), 0u);
}

TEST_F(PredictionJob, TooShortSeriesIsRefusedWithAMessage) {
    loadSeries(8, 1);
    rec().Pref.Max_Dim_E = 10;
    // Eight rows are still accepted as a start. The refusal shows only after idle(), as one
    // message box and a Crtl of 0 instead of the 2 of a finished run.
    ASSERT_EQ(wb->command(307), R::Started);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().Fnb.Crtl, 0);
    EXPECT_EQ(running(), 0u);
    EXPECT_FALSE(wb->store().Pts.FNBMatrix);
    ASSERT_EQ(shell.callsOf("messageBox").size(), 1u);
}

}  // namespace
}  // namespace kov::test
