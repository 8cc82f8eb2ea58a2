/*
 * Runs the fill factor job against the headless shell, from the menu (310) and from a macro
 * (1000), then plots its table (418) and exports it. Embedding.Status carries the state between
 * the steps: 1 after a load, 3 while running, 2 when calculated, 0 after a break or a failed
 * start. A series has to be loaded first, and idle() has to succeed before the table in
 * Pts.DIMMatrix is read. A break drops the run without a completion, while a macro request ends
 * with one semaphore post and its outcome in ReturnFlag.
 */
#include <filesystem>

#include "CoreFixture.h"
#include "TempDir.h"
#include "load.h"

namespace kov::test {
namespace {

using R = CommandResult;

inline constexpr int kInitDialog = 1214;
inline constexpr int kFillWindow = 1207;

class FillFactorJob : public CoreFixture {
protected:
    // The next parameter window answers OK with these values (the dimension spin shows the
    // highest dimension, maxEmbDim + 1).
    void answerParameters(int column, int maxEmbDim, int procent) {
        // The lambda copies the three numbers, since it runs only when the command opens the
        // dialog. Highest dimension: maxEmbDim 3 sets the spin to 4, and the table then has three
        // columns, for d = 2, 3 and 4.
        shell.scriptDialog(kInitDialog, {true, [=](std::any& r) {
                                             auto& d = std::any_cast<InitEmbDialog&>(r);
                                             d.spinChanged(InitEmbDialog::kColumnSpin, column);
                                             d.spinChanged(InitEmbDialog::kMaxEmbDimSpin,
                                                           maxEmbDim + 1);
                                             d.spinChanged(InitEmbDialog::kProcentSpin, procent);
                                         }});
    }

    // A macro waits: the next request starts with ReturnFlag 1 and a reset semaphore.
    void macroRequest(int id) {
        // All of this must come before the command: a request that ends at once posts inside the
        // call, and a later reset would wipe out that post. ReturnFlag starts true, so a test that
        // finds it false knows the request cleared it.
        rec().KovRexx.IsRunning = true;
        rec().KovRexx.ReturnFlag = true;
        rec().hevKovRexx.reset();
        wb->command(id);
    }
    // Counts from the last reset, so each macroRequest is judged by its own posts.
    unsigned long macroPosts() { return rec().hevKovRexx.postCount(); }
};

TEST_F(FillFactorJob, MenuRunFillsTheTableAndCompletes) {
    loadSeries(256, 2);
    EXPECT_EQ(rec().Embedding.Status, 1);
    // Column 2, dimensions up to 3 + 1, and 50 percent of the 256 rows, which leaves 128 rows.
    answerParameters(2, 3, 50);
    ASSERT_EQ(wb->command(310), R::Started);
    EXPECT_EQ(rec().Embedding.Status, 3);
    EXPECT_EQ(running(), 1u);
    ASSERT_EQ(shell.callsOf("openWindow").size(), 1u);
    EXPECT_EQ(shell.callsOf("openWindow")[0].caption, "Fill-factor (Thread Control)");
    ASSERT_TRUE(idle());

    const EMBEDDING& emb = rec().Embedding;
    EXPECT_EQ(emb.Status, 2);
    EXPECT_EQ(emb.TsColomn, 2);
    EXPECT_EQ(emb.MaxEmbDim, 3);
    EXPECT_EQ(emb.dim_E, 3);
    // 128 / 8 = 16 rows. The doubled 2 is the number of columns in the series, which here equals
    // the chosen column.
    EXPECT_EQ(emb.Lenght, 128 / (2 * 2 + 3 + 1));
    // Progress overwrites the 50 entered in the dialog, so this field can't be read afterwards as
    // the share of rows used.
    EXPECT_EQ(emb.Procent, 100);  // the last progress shown
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(wb->completionsHandled(), 1u);
    EXPECT_EQ(wb->store().Stat.Fill_time, emb.CalcTime);
    EXPECT_EQ(wb->store().Saving.FillFactor, 1);
    EXPECT_EQ(shell.menuChecked(310), true);
    EXPECT_EQ(shell.menuEnabled(418), true);
    EXPECT_FALSE(shell.windowVisible(kFillWindow));

    // N' = 128 rows; row tau has values for the d with tau < 128 / (d + 1).
    ASSERT_TRUE(wb->store().Pts.DIMMatrix);
    const MatrixBlock& table = *wb->store().Pts.DIMMatrix;
    ASSERT_EQ(table.size(), 128u * 3);
    for (int tau = 1; tau <= 128; ++tau) {
        for (int d = 2; d <= 4; ++d) {
            // Row major with three columns, tau counted from 1 and d from 2: tau 2, d 3 is at 1 *
            // 3 + 1 = 4. The limits 128 / (d + 1) are 42, 32 and 25, so the last filled tau is 41
            // for d = 2, 31 for d = 3 and 24 for d = 4.
            const double v = table[static_cast<std::size_t>(tau - 1) * 3 + (d - 2)];
            if (tau < 128 / (d + 1)) {
                EXPECT_NE(v, 0.0) << tau << "," << d;
            } else {
                EXPECT_EQ(v, 0.0) << tau << "," << d;
            }
        }
    }

    // The window showed the cells as "( tau,d )" and the percentage.
    bool pairShown = false;
    // Each matching call overwrites the flag, so the last text written to the item decides.
    for (const auto& call : shell.callsOf("itemText")) {
        if (call.a == kFillWindow && call.b == 1216) {
            pairShown = call.text.rfind("( ", 0) == 0 && call.text.back() == ')';
        }
    }
    EXPECT_TRUE(pairShown);
}

TEST_F(FillFactorJob, SecondStartOnlyTellsItIsCalculated) {
    loadSeries(128, 1);
    ASSERT_EQ(wb->command(310), R::Started);  // the dialog's defaults: 1, 5, 100
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().Embedding.MaxEmbDim, 5);
    EXPECT_EQ(rec().Embedding.dim_E, 5);
    shell.clearCalls();
    // An existing result counts as Done, not Refused, which lets the macro form of the same
    // request succeed.
    EXPECT_EQ(wb->command(310), R::Done);
    const auto boxes = shell.callsOf("messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Kovalin:");
    EXPECT_EQ(boxes[0].text, "The Fill Factor is already calculated!");
    EXPECT_TRUE(shell.callsOf("dialog").empty());
    EXPECT_TRUE(shell.callsOf("openWindow").empty());
}

TEST_F(FillFactorJob, RefusedWithoutSeriesOrWhenTheDialogIsCancelled) {
    EXPECT_EQ(wb->command(310), R::Refused);
    EXPECT_EQ(wb->command(1000), R::Refused);
    loadSeries(128, 1);
    shell.scriptDialog(kInitDialog, {false, {}});
    EXPECT_EQ(wb->command(310), R::Refused);
    // Cancelling the dialog keeps the state of a freshly loaded series.
    EXPECT_EQ(rec().Embedding.Status, 1);
    EXPECT_TRUE(shell.callsOf("openWindow").empty());
}

TEST_F(FillFactorJob, PlotShowsTheTableWithItsTitles) {
    loadSeries(128, 1);
    EXPECT_EQ(wb->command(418), R::Refused);
    EXPECT_EQ(rec().PaintFlag, 0);
    ASSERT_EQ(wb->command(310), R::Started);
    ASSERT_TRUE(idle());
    ASSERT_EQ(wb->command(418), R::AwaitPaint);
    const PLOTDATA& pd = rec().PlotData;
    EXPECT_EQ(rec().PaintFlag, 1);
    EXPECT_EQ(pd.Witch, 1);
    EXPECT_EQ(pd.PlotFkt_ID, 3);
    EXPECT_EQ(pd.PlotTitle, "Fill Factor");
    EXPECT_EQ(pd.PlotxLabel, "Delay Time");
    EXPECT_EQ(pd.PlotyLabel, "FF(t)");
    EXPECT_EQ(shell.statusTexts(),
              (std::vector<std::string>{"Fill Factor Spectrum", "None", "None"}));
}

TEST_F(FillFactorJob, BreakAsksThenDropsTheRun) {
    // The long series keeps the run going while the window's button is pressed twice.
    loadSeries(1 << 14, 1);
    ASSERT_EQ(wb->command(310), R::Started);
    // Only one answer is scripted, so the first press is declined and the second gets the shell's
    // default.
    shell.scriptAnswers({MsgAnswer::Cancel});
    wb->windowButton(kFillWindow, DID_CANCEL);
    const auto asked = shell.callsOf("messageBox");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Kovalin");
    EXPECT_EQ(asked[0].text, "Are you sure to end the calculation");
    EXPECT_EQ(asked[0].a, static_cast<int>(MsgButtons::OkCancel));
    EXPECT_EQ(rec().Embedding.Status, 3);
    EXPECT_EQ(running(), 1u);

    wb->windowButton(kFillWindow, DID_CANCEL);  // answered OK
    EXPECT_EQ(rec().Embedding.Status, 0);
    // Unlike a stopped singular value run, a broken run no longer counts as running at once, and
    // its completion is never handled.
    EXPECT_EQ(running(), 0u);
    EXPECT_FALSE(shell.windowVisible(kFillWindow));
    ASSERT_TRUE(idle());
    EXPECT_FALSE(wb->store().Pts.DIMMatrix);
    EXPECT_EQ(wb->completionsHandled(), 0u);
    // Not calculated: the menu starts it again.
    EXPECT_EQ(wb->command(310), R::Started);
    wb->windowButton(kFillWindow, DID_CANCEL);
}

TEST_F(FillFactorJob, MacroFormStartsAfterALoadWithoutTheDialog) {
    loadSeries(256, 1);
    REXXSTRUCT& rexx = rec().KovRexx;
    rexx.ipar_1 = 1;
    rexx.ipar_2 = 2;
    rexx.ipar_3 = 100;
    macroRequest(1000);
    EXPECT_EQ(rec().Embedding.Status, 3);
    EXPECT_TRUE(shell.callsOf("dialog").empty());
    // The request returns with the run still going; the macro is released only when the completion
    // is handled.
    EXPECT_EQ(macroPosts(), 0u);
    ASSERT_TRUE(idle());
    EXPECT_EQ(macroPosts(), 1u);
    EXPECT_TRUE(rexx.ReturnFlag);
    EXPECT_EQ(rec().Embedding.dim_E, 2);

    // Already calculated: both forms succeed at once without a new run.
    macroRequest(1000);
    EXPECT_EQ(macroPosts(), 1u);
    EXPECT_TRUE(rexx.ReturnFlag);
    macroRequest(310);
    EXPECT_EQ(macroPosts(), 1u);
    EXPECT_TRUE(rexx.ReturnFlag);
    // Still the single completion of the first run, so neither repeated request started a worker.
    EXPECT_EQ(wb->completionsHandled(), 1u);

    // PLOTFUNCTION 8 waits for the repaint.
    rexx.RexxPaint = true;
    macroRequest(418);
    EXPECT_EQ(macroPosts(), 0u);
    // The repaint is handled with the queued messages, and only then is the macro released.
    wb->processMessages();
    EXPECT_EQ(macroPosts(), 1u);
    EXPECT_TRUE(rexx.ReturnFlag);
}

TEST_F(FillFactorJob, MacroParametersOutOfRangeEndWithoutResult) {
    loadSeries(256, 1);
    REXXSTRUCT& rexx = rec().KovRexx;
    rexx.ipar_1 = 2;  // the series has one column
    rexx.ipar_2 = 5;
    rexx.ipar_3 = 100;
    macroRequest(1000);
    ASSERT_TRUE(idle());
    EXPECT_EQ(macroPosts(), 1u);
    EXPECT_FALSE(rexx.ReturnFlag);
    // A start that fails on its parameters leaves 0, whereas a cancelled dialog leaves 1. The
    // macro is still posted, so it doesn't hang.
    EXPECT_EQ(rec().Embedding.Status, 0);
    EXPECT_EQ(running(), 0u);
    EXPECT_FALSE(wb->store().Pts.DIMMatrix);
    EXPECT_EQ(shell.callsOf("messageBox").size(), 1u);
}

TEST_F(FillFactorJob, PlotRequestBeforeTheRunFailsWithoutWaiting) {
    loadSeries(128, 1);
    // With RexxPaint set, a successful plot posts only after the repaint. A refused plot has no
    // repaint to wait for, so it must post at once.
    rec().KovRexx.RexxPaint = true;
    for (int id : {418, 429}) {
        macroRequest(id);
        EXPECT_EQ(macroPosts(), 1u) << id;
        EXPECT_FALSE(rec().KovRexx.ReturnFlag) << id;
    }
}

TEST_F(FillFactorJob, NewSeriesRestoresTheDefaults) {
    loadSeries(256, 2);
    answerParameters(2, 3, 50);
    ASSERT_EQ(wb->command(310), R::Started);
    ASSERT_TRUE(idle());
    loadSeries(128, 1);
    const EMBEDDING& emb = rec().Embedding;
    EXPECT_EQ(emb.Status, 1);
    EXPECT_EQ(emb.TsColomn, 1);
    EXPECT_EQ(emb.MaxEmbDim, 5);
    EXPECT_EQ(emb.Procent, 100);
    EXPECT_FALSE(wb->store().Pts.DIMMatrix);
    // The finished run had set this to 1; dropping the table takes the fill factor out of the
    // results ready to save.
    EXPECT_EQ(wb->store().Saving.FillFactor, 2);
}

TEST_F(FillFactorJob, ExportWritesTheRowsToPresent) {
    TempDir dir("kov-ff");
    loadSeries(256, 1);
    answerParameters(1, 4, 100);
    ASSERT_EQ(wb->command(310), R::Started);
    ASSERT_TRUE(idle());
    SAVESTRUCT& saving = wb->store().Saving;
    saving.Ts = 0;
    saving.Format = 0;
    // The export derives its name and folder from the series' file name, so this keeps the output
    // in the temporary folder.
    wb->store().Header.FileName = (dir / "series.ts.nld").string();
    ASSERT_EQ(wb->saver()(wb->store().Header, rec(), shell), 0);

    std::filesystem::path written;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().find(".ff.") != std::string::npos) {
            written = entry.path();
        }
    }
    ASSERT_FALSE(written.empty());
    HEADER h;
    h.FileName = written.string();
    const BlockPtr back = LoadNLD(h);
    ASSERT_TRUE(back);
    // 256 / 7 = 36 rows, fewer than the table in memory holds.
    EXPECT_EQ(h.Size, 256 / (2 * 1 + 4 + 1));
    EXPECT_EQ(h.ndim, 4);
    const MatrixBlock& table = *wb->store().Pts.DIMMatrix;
    // The table is row major, so the 36 * 4 = 144 exported values are its beginning and the same
    // index fits both.
    for (std::size_t i = 0; i < back->size(); ++i) EXPECT_EQ((*back)[i], table[i]) << i;
}

}  // namespace
}  // namespace kov::test
