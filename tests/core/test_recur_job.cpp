#include <gtest/gtest.h>

#include <any>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "RecurSettings.h"
#include "TempDir.h"
#include "TextNumbers.h"

namespace kov::test {
namespace {

using R = CommandResult;

class RecurJob : public CoreFixture {
protected:
    void embed(int delay, int dim) {
        rec().Store.Emb.Used_delay = delay;
        rec().Store.Emb.Used_dim_E = dim;
    }
};

TEST_F(RecurJob, SettingsStartValuesThenPictureBecomesThePlot) {
    loadSeries(1024, 1);
    embed(10, 3);
    ASSERT_EQ(wb->command(431), R::Started);
    // The dialog answered with its start values: N/2 - m(d + 1).
    EXPECT_EQ(rec().Recur.x_size, 472);
    EXPECT_EQ(rec().Recur.y_size, 472);
    EXPECT_EQ(rec().Recur.Crtl, 3);
    EXPECT_EQ(running(), 1u);
    EXPECT_EQ(wb->command(431), R::Started);  // running: brought to the front
    ASSERT_TRUE(idle());
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(rec().Recur.Crtl, 2);
    EXPECT_EQ(rec().Recur.image.size(), 472u * 472u);
    EXPECT_EQ(rec().PaintFlag, 2);
    EXPECT_EQ(rec().PlotData.Witch, 2);
    EXPECT_EQ(rec().PlotData.PlotFkt_ID, 9);
    EXPECT_EQ(rec().PlotData.PlotTitle, "Recurrence Plot");
    // The status shows RR and DET of the brightest pels, counted here along the rows (lags).
    long white = 0, onLines = 0;
    for (int j = 1; j < 472; ++j) {
        for (int i = 0, run = 0; i <= 472; ++i) {
            const bool on = i < 472 && rec().Recur.image[static_cast<std::size_t>(j) * 472 + i] == 0;
            run = on ? run + 1 : 0;
            white += on;
            onLines += on && run == 2 ? 2 : on && run > 2 ? 1 : 0;
        }
    }
    ASSERT_GT(white, 0);
    EXPECT_EQ(shell.statusTexts(),
              (std::vector<std::string>{
                  "Recurrence Plot",
                  Formatted("RR = %.4f (brightest grey)", white / (472.0 * 471.0)),
                  Formatted("DET = %.4f", static_cast<double>(onLines) / white)}));
    // Finished: the command shows the picture again without a new run, with its own texts.
    ASSERT_EQ(wb->command(203), R::AwaitPaint);
    EXPECT_EQ(wb->command(431), R::AwaitPaint);
    EXPECT_EQ(rec().PaintFlag, 2);
    EXPECT_EQ(shell.statusTexts()[0], "Recurrence Plot");
    EXPECT_EQ(running(), 0u);
}

TEST_F(RecurJob, WindowTextsProgressStepsAndTimingLine) {
    loadSeries(1024, 1);
    embed(10, 3);
    // recur.txt goes to the trace folder; other test processes write theirs elsewhere.
    const TempDir dir("kov-recur-job");
    setenv("KOV_TRACE_DIR", dir.path().c_str(), 1);
    ASSERT_EQ(wb->command(431), R::Started);
    const bool finished = idle();
    ASSERT_TRUE(finished);
    std::vector<std::string> texts;
    for (const auto& c : shell.callsOf("itemText")) {
        if (c.a == 2200 && c.b == 2202) {
            texts.push_back(c.text);
        }
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Initialize the plot, please wait...",
                                               "Calculating the recurrence plot."}));
    // A value is shown once it is 3 above the last one; the last column reports 471 * 100 / 472.
    int last = 0;
    for (const auto& c : shell.callsOf("progress")) {
        EXPECT_GE(c.b, last + 3);
        last = c.b;
    }
    EXPECT_EQ(last, 99);
    std::ifstream f(dir / "recur.txt");
    std::string line;
    ASSERT_TRUE(std::getline(f, line));
    float seconds = -1.0f;
    EXPECT_EQ(std::sscanf(line.c_str(), "recurrence: %f", &seconds), 1);
    EXPECT_GE(seconds, 0.0f);
    // Completion 906 enables the plot items (event 402); showing the picture again does not.
    EXPECT_EQ(shell.callsOf("enable").size(), 2u);
    shell.clearCalls();
    EXPECT_EQ(wb->command(431), R::AwaitPaint);
    EXPECT_TRUE(shell.callsOf("enable").empty());
}

TEST_F(RecurJob, DialogAnswersAreKeptInsideTheSeries) {
    loadSeries(4096, 1);
    embed(10, 3);
    shell.scriptDialog(2300, {true, [](std::any& a) {
                                  auto& s = std::any_cast<RecurSettings&>(a);
                                  s.spinChanged(3000, s.y());
                              }});
    ASSERT_EQ(wb->command(431), R::Started);
    EXPECT_EQ(rec().Recur.x_size, 3000);
    EXPECT_EQ(rec().Recur.y_size, 1056);
    ASSERT_TRUE(idle());
}

TEST_F(RecurJob, RefusalsAndCancel) {
    EXPECT_EQ(wb->command(431), R::Refused);  // nothing loaded
    loadSeries(64, 1);
    embed(10, 3);  // 64 - 40 leaves 24 rows: usable
    shell.scriptDialog(2300, {false, {}});
    EXPECT_EQ(wb->command(431), R::Refused);
    EXPECT_EQ(rec().Recur.Crtl, 0);
    embed(20, 3);  // 64 - 80 < 2: too short, with a message
    shell.clearCalls();
    EXPECT_EQ(wb->command(431), R::Refused);
    EXPECT_EQ(shell.callsOf("messageBox").size(), 1u);
    EXPECT_EQ(running(), 0u);
}

TEST_F(RecurJob, StopOnlyClosesTheWindowAndReleaseDropsThePicture) {
    loadSeries(2048, 1);
    embed(5, 2);
    ASSERT_EQ(wb->command(431), R::Started);
    wb->windowButton(2200, DID_CANCEL);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().Recur.Crtl, 2);  // the computation went on to its end
    wb->FreeResizeMatrix();
    EXPECT_EQ(rec().Recur.Crtl, 0);
    EXPECT_TRUE(rec().Recur.image.empty());
}

TEST_F(RecurJob, ConstantSeriesGivesUniformPictureAndMessage) {
    loadSeries(256, 1, [](int, int) { return 3.0; });
    embed(2, 2);
    ASSERT_EQ(wb->command(431), R::Started);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().Recur.Crtl, 2);
    EXPECT_EQ(shell.callsOf("messageBox").size(), 1u);
}

}  // namespace
}  // namespace kov::test
