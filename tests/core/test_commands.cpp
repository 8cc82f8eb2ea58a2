/*
 * Sends numbered menu and macro commands to a headless workbench and checks what each leaves
 * behind: the result code, the records and store, and the calls the shell recorded. A test queues
 * the answers for file and other dialogs before it sends the command, because the dialog runs
 * inside that call. The shell keeps adding to its record, so a test clears it before counting the
 * boxes, beeps or repaints of a later step. R::AwaitPaint marks a plot request that the next paint
 * completes, R::Done a command answered at once, and R::Refused one that did not go through.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ControlText.h"
#include "CoreFixture.h"
#include "FiniteSeries.h"
#include "SampleTimeDialog.h"
#include "TempDir.h"

namespace kov::test {
namespace {

using R = CommandResult;

class Commands : public CoreFixture {};

TEST_F(Commands, StartUpState) {
    EXPECT_EQ(shell.title(), "Kovalin - None");
    EXPECT_EQ(shell.statusTexts(), (std::vector<std::string>{"Clear Screen", "None", "None"}));
    for (int item : {400, 300, 103, 107, 202, 418}) {
        // The shell reports an optional state, so comparing with false also demands that start-up
        // disabled the item explicitly; an item never set would fail.
        EXPECT_EQ(shell.menuEnabled(item), false) << item;
    }
    EXPECT_EQ(shell.menuChecked(603), true);
    EXPECT_EQ(shell.menuChecked(605), true);
    EXPECT_EQ(rec().PaintFlag, 0);
    EXPECT_EQ(rec().Store.Emb.Used_delay, 0);
    EXPECT_EQ(rec().Store.Emb.Recommended_dim_E, -1);
    EXPECT_TRUE(rec().KovRexx.Sound);
    EXPECT_EQ(rec().KovRexx.ipar_4, 1);
    // The semaphore has already been posted once at start-up, so tests that count posts reset it
    // first.
    EXPECT_EQ(rec().hevKovRexx.postCount(), 1u);
    EXPECT_EQ(rec().PlotData.zf, 1.1);
    EXPECT_EQ(rec().Deq.ztext, "0.2+z*(x-5.7)");
    // Nothing loaded: series commands do nothing.
    for (int id : {301, 402, 414, 419, 999}) {
        EXPECT_EQ(wb->command(id), R::Refused) << id;
    }
}

TEST_F(Commands, OpenSetsUpTheSeries) {
    addFile("/home/user/data/lorenz.nld", 1000, 3);
    ASSERT_EQ(open("/home/user/data/lorenz.nld"), R::Done);
    const HEADER& h = wb->store().Header;
    // 1000 rows are cut to 512, the largest power of two that fits; Size_Org keeps the length in
    // the file.
    EXPECT_EQ(h.Size, 512);
    EXPECT_EQ(h.Size_Org, 1000);
    EXPECT_EQ(h.Kind, 1u);
    // The title shortens the folder to its first three characters and keeps the file name whole.
    EXPECT_EQ(shell.title(), "Kovalin - /ho.../lorenz.nld");
    const auto boxes = shell.callsOf("messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The Length of time series isn't power of 2! Resizing it.");
    EXPECT_EQ(wb->store().Saving.Ts, 1);
    EXPECT_EQ(rec().AcfMode.Status, 1);
    EXPECT_EQ(rec().WaveletMode.Status, 1);
    // The backup starts out as the same block as the series.
    EXPECT_EQ(wb->store().Pts.BAKMatrix, wb->store().Pts.TSMatrix);
    EXPECT_EQ(shell.statusTexts()[0], "Clear Screen");
    EXPECT_EQ(shell.callsOf("fileDialog")[0].caption, "Open Time Series");
    EXPECT_EQ(shell.menuChecked(301), false);
    EXPECT_TRUE(wb->paintPending());
}

TEST_F(Commands, AvailabilityAfterLoadFollowsTheColumns) {
    struct Case {
        int cols;
        std::vector<int> enabled;
        std::vector<int> disabled;
    };
    // One, two and three columns. The y plots need a second column, and the z plots and the
    // three-dimensional ones a third.
    const Case cases[] = {
        {1, {400, 300, 103, 402}, {403, 404, 405, 406, 411, 412, 311, 419, 305, 413}},
        {2, {402, 403, 406, 407}, {404, 405, 408, 409, 411, 412, 311}},
        {3, {402, 403, 404, 406, 407, 408, 409, 410, 411, 412, 311, 312}, {405, 434, 440}},
    };
    for (const Case& c : cases) {
        loadSeries(64, c.cols);
        for (int item : c.enabled) {
            EXPECT_EQ(shell.menuEnabled(item).value_or(false), true) << c.cols << " " << item;
        }
    }
    // The disabled items are checked with a new shell and workbench per case, so that no earlier
    // load can have influenced them.
    for (const Case& c : cases) {
        HeadlessShell fresh;
        Workbench w(fresh);
        // Only the size and the columns matter here, so the values of the block are left unset. 64
        // is a power of two and causes no resizing.
        w.setLoader([&c](HEADER& h) {
            h.Size = 64;
            h.ndim = c.cols;
            return AllocateBlock(64 * c.cols);
        });
        fresh.scriptFiles({"/x"});
        ASSERT_EQ(w.command(102), R::Done);
        for (int item : c.disabled) {
            EXPECT_EQ(fresh.menuEnabled(item), false) << c.cols << " " << item;
        }
    }
}

// A series with an infinity or a NaN loads and can be looked at, but every analysis refuses it
// with the one message, before any state changes or any worker starts.
TEST_F(Commands, EveryAnalysisRefusesASeriesThatIsNotFinite) {
    for (const double bad : {std::nan(""), HUGE_VAL}) {
        // The bad value sits in the second column, well inside the series, so a check of the first
        // column or the first rows alone would miss it. With 4096 rows, a power of two, nothing is
        // cut off.
        loadSeries(4096, 2, [bad](int i, int c) { return i == 1234 && c == 1 ? bad : std::sin(0.1 * i); });
        EXPECT_EQ(wb->store().Header.Size, 4096);
        EXPECT_EQ(wb->command(402), R::AwaitPaint);  // the plot of the series still works
        for (int id : {301, 302, 303, 305, 307, 308, 1001, 309, 1002, 310, 1000, 314, 316, 317,
                       318, 431}) {
            // Cleared for each command, so that the single box counted below is the one this
            // command raised.
            shell.clearCalls();
            EXPECT_EQ(wb->command(id), R::Refused) << id;
            const auto boxes = shell.callsOf("messageBox");
            ASSERT_EQ(boxes.size(), 1u) << id;
            EXPECT_EQ(boxes[0].text, kNotFiniteSeries) << id;
            // The refusal must come before a worker is started, not after.
            EXPECT_EQ(running(), 0u) << id;
        }
    }
}

// A text table opened from the menu asks for its sampling interval (dialog 2450); an NLD file,
// which states its own, does not.
TEST_F(Commands, OpeningATextTableAsksForTheSampleTime) {
    TempDir dir;
    const std::string table = dir.file("t.csv");
    std::FILE* f = std::fopen(table.c_str(), "w");
    ASSERT_TRUE(f);
    for (int i = 0; i < 64; ++i) {
        std::fprintf(f, "%d,%d\n", i, -i);
    }
    std::fclose(f);
    // This workbench gets no test loader, unlike the fixture's, so it reads the real files written
    // to the temporary folder.
    HeadlessShell fresh;
    Workbench w(fresh);
    // The first text parses to exactly the double 1.0 / 44100. Zero and text that is not a number
    // are turned down with a beep, and the interval stays at 1 s.
    const struct {
        const char* answer;
        double t_sec;
        std::size_t beeps;
    } cases[] = {{"2.2675736961451248e-05", 1.0 / 44100, 0}, {"0", 1.0, 1}, {"x", 1.0, 1}};
    for (const auto& c : cases) {
        fresh.clearCalls();
        fresh.scriptFiles({table});
        std::string shown;
        // The script gets the dialog's record by reference: it saves the text offered first and
        // then overwrites it with the answer. It refers to locals of this loop pass, so the
        // command has to run within the same pass.
        fresh.scriptDialog(DLG_SAMPLETIME, {true, [&](std::any& r) {
                                                auto& d = std::any_cast<SAMPLETIMEDIALOG&>(r);
                                                shown = d.Sample_time;
                                                d.Sample_time = c.answer;
                                            }});
        ASSERT_EQ(w.command(102), R::Done) << c.answer;
        EXPECT_EQ(shown, "1.000000");
        EXPECT_EQ(w.store().Header.t_sec, c.t_sec) << c.answer;
        EXPECT_EQ(w.store().Header.Labels.size(), 0u);
        EXPECT_EQ(fresh.callsOf("beep").size(), c.beeps) << c.answer;
    }
    HEADER h;
    h.FileName = dir.file("t.nld");
    h.Size = 64;
    h.ndim = 1;
    h.t_sec = 0.5;
    // The stored interval of 0.5 differs from the default of 1, so the check at the end shows that
    // it came from the file.
    ASSERT_EQ(SaveNLD(h, std::vector<double>(64, 1.0)), 0);
    fresh.clearCalls();
    fresh.scriptFiles({h.FileName});
    ASSERT_EQ(w.command(102), R::Done);
    EXPECT_EQ(fresh.callsOf("dialog").size(), 0u);
    EXPECT_EQ(w.store().Header.t_sec, 0.5);
}

TEST_F(Commands, FailedOpenBeepsAndLeavesTheStoreEmpty) {
    // A series is loaded first, to show that a failed open also discards what was there.
    loadSeries(64, 1);
    ASSERT_EQ(open("/no/such/file"), R::Refused);
    const auto beeps = shell.callsOf("beep");
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_EQ(beeps[0].a, 400);
    EXPECT_EQ(beeps[0].b, 100);
    const auto boxes = shell.callsOf("messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Can't open the specified file:");
    EXPECT_EQ(boxes[0].text, "Wrong file format or file seems to be damaged !!");
    EXPECT_FALSE(wb->store().Pts.TSMatrix);
    // The fixture's loader knows no such name and returns no block, after which the header must be
    // empty too.
    EXPECT_EQ(wb->store().Header.Size, 0);
    EXPECT_EQ(rec().PaintFlag, 0);
    EXPECT_EQ(wb->command(402), R::Refused);
    // A cancelled file dialog changes nothing.
    shell.scriptFiles({std::nullopt});
    EXPECT_EQ(wb->command(102), R::Refused);
}

TEST_F(Commands, PlotSelectionsSetStateTitlesAndStatus) {
    loadSeries(64, 3);
    // -1 in plotId or plotIdd means that the field is not checked for this command. Columns count
    // from 0, so 408, x against z, expects 0 and 2.
    struct Case {
        int id;
        int paintFlag;
        int plotId;
        int plotIdd;
        const char* title;
        const char* x;
        const char* y;
        const char* status;
    };
    const Case cases[] = {
        {402, 1, 0, -1, "1-dimensional Plot x(t)", "Number of Points", "x(t) Values",
         "1-dimensional Plot of Time Series"},
        {404, 1, 2, -1, "1-dimensional Plot z(t)", "Number of Points", "z(t) Values",
         "1-dimensional Plot of Time Series"},
        {408, 2, 0, 2, "2-dimensional Plot x(t),z(t)", "x(t) Values", "z(t) Values",
         "2-dimensional Plot of Time Series"},
        {409, 2, 1, 2, "2-dimensional Plot y(t),z(t)", "y(t) Values", "z(t) Values",
         "2-dimensional Plot of Time Series"},
        {412, 3, -1, -1, "3-dimensional Plot", "y(t) Values", "z(t) Values",
         "3-dimensional Model of Time Series"},
    };
    for (const Case& c : cases) {
        // Without this, the status texts and the repaint of the previous command would be counted
        // again.
        shell.clearCalls();
        EXPECT_EQ(wb->command(c.id), R::AwaitPaint) << c.id;
        const PLOTDATA& pd = rec().PlotData;
        EXPECT_EQ(rec().PaintFlag, c.paintFlag) << c.id;
        if (c.plotId >= 0) {
            EXPECT_EQ(pd.plot_id, c.plotId) << c.id;
            EXPECT_EQ(pd.PlotFkt_ID, 1) << c.id;
        }
        if (c.plotIdd >= 0) {
            EXPECT_EQ(pd.plot_idd, c.plotIdd) << c.id;
        }
        EXPECT_EQ(pd.PlotTitle, c.title) << c.id;
        EXPECT_EQ(pd.PlotxLabel, c.x) << c.id;
        EXPECT_EQ(pd.PlotyLabel, c.y) << c.id;
        EXPECT_EQ(shell.statusTexts(), (std::vector<std::string>{c.status, "None", "None"}));
        EXPECT_EQ(shell.menuEnabled(202), true);
        EXPECT_EQ(shell.menuEnabled(107), true);
        EXPECT_EQ(shell.callsOf("repaint").size(), 1u);
    }
    // Command 203 takes the plot away again: it too waits for a paint, but with PaintFlag back at
    // 0.
    EXPECT_EQ(wb->command(203), R::AwaitPaint);
    EXPECT_EQ(rec().PaintFlag, 0);
    EXPECT_EQ(shell.statusTexts()[0], "Clear Screen");
}

TEST_F(Commands, PlotWhosePreconditionFailsChangesNothing) {
    loadSeries(64, 2);
    // A valid plot of x against y is set up first, so that there is a state the refused commands
    // could damage.
    ASSERT_EQ(wb->command(407), R::AwaitPaint);
    shell.clearCalls();
    for (int id : {408, 409, 404, 411, 412, 435, 440, 414, 419, 425, 430}) {
        EXPECT_EQ(wb->command(id), R::Refused) << id;
    }
    // The refusal is silent: no box, beep, status text or repaint.
    EXPECT_TRUE(shell.calls().empty());
    EXPECT_EQ(rec().PaintFlag, 2);
    EXPECT_EQ(rec().PlotData.PlotTitle, "2-dimensional Plot x(t),y(t)");
}

TEST_F(Commands, TitleTableAndWindowTitle) {
    EXPECT_EQ(TitleString(9019), "Power Spectrum");
    EXPECT_EQ(TitleString(9113), "Dimension");
    EXPECT_EQ(TitleString(9124), "y(t) Values");
    EXPECT_EQ(TitleString(9223), "Time Step");
    EXPECT_EQ(TitleString(9025), "");
    // The first three characters "/da", three dots and "/lorenz.nld" make up the title; a name
    // without a folder is shown unchanged.
    EXPECT_EQ(WindowTitle("/data/series/lorenz.nld"), "Kovalin - /da.../lorenz.nld");
    EXPECT_EQ(WindowTitle("lorenz.nld"), "Kovalin - lorenz.nld");
    EXPECT_EQ(WindowTitle(""), "Kovalin - None");
}

TEST_F(Commands, ZoomMovesTheCheckMark) {
    EXPECT_EQ(wb->command(607), R::AwaitPaint);
    EXPECT_EQ(shell.menuChecked(607), true);
    EXPECT_EQ(shell.menuChecked(605), false);
    // The factor starts at 1.1 for item 605 and grows by 0.1 per item: 607 gives 1.1 + 0.2 = 1.3
    // and 613 gives 1.1 + 0.8 = 1.9.
    EXPECT_DOUBLE_EQ(rec().PlotData.zf, 1.3);
    EXPECT_EQ(wb->command(613), R::AwaitPaint);
    EXPECT_EQ(shell.menuChecked(607), false);
    EXPECT_DOUBLE_EQ(rec().PlotData.zf, 1.9);
}

TEST_F(Commands, TrackballAndSurfaceNeedTheThreeDimensionalMode) {
    loadSeries(64, 3);
    EXPECT_EQ(wb->command(503), R::Refused);
    EXPECT_EQ(wb->command(502), R::Refused);
    const auto beeps = shell.callsOf("beep");
    ASSERT_EQ(beeps.size(), 2u);
    // The calls are recorded in order, so the first beep belongs to 503 and the second to 502.
    EXPECT_EQ(beeps[0].b, 100);
    EXPECT_EQ(beeps[1].b, 1000);
    // Command 412 sets the three-dimensional mode that 503 requires.
    wb->command(412);
    EXPECT_EQ(wb->command(503), R::Done);
    EXPECT_EQ(rec().TrackBallFlag, 1);
}

TEST_F(Commands, EmbeddingDialogBuildsTheEmbeddedSeries) {
    loadSeries(128, 1);
    // A dismissed dialog must leave no embedded series behind.
    shell.scriptDialog(DLG_EMBEDDING, {false, {}});
    EXPECT_EQ(wb->command(204), R::Refused);
    EXPECT_FALSE(wb->store().Pts.RECMatrix);

    shell.scriptDialog(DLG_EMBEDDING, {true, [](std::any& r) {
                                           auto& e = std::any_cast<MAIN_EMB_PARAMETERS&>(r);
                                           e.Used_delay = 2;
                                           e.Used_dim_E = 3;
                                       }});
    EXPECT_EQ(wb->command(204), R::Done);
    const STORE& s = wb->store();
    EXPECT_EQ(s.Rec.delay, 2);
    EXPECT_EQ(s.Rec.dim_E, 3);
    // Delay 2 and dimension 3 leave 128 - 8 = 120 rows, fewer than the 124 that a span of (3 - 1)
    // * 2 rows alone would allow.
    EXPECT_EQ(s.Rec.Size, 128 - 8);
    for (int item : {317, 431, 316, 305, 440, 435, 313}) {
        EXPECT_EQ(shell.menuEnabled(item), true) << item;
    }
    EXPECT_EQ(wb->command(435), R::AwaitPaint);
    EXPECT_EQ(shell.statusTexts(), (std::vector<std::string>{"3-dimensional RGB-Plot of Attractor",
                                                             "Dimension = 3", "Used Delay = 2"}));
    // The embedded series has a header of its own, which must carry the shortened length and the
    // three columns.
    EXPECT_EQ(rec().EmbHeader.Size, 120);
    EXPECT_EQ(rec().EmbHeader.ndim, 3);
}

TEST_F(Commands, NewAsksAndEmptiesTheStore) {
    loadSeries(64, 2);
    shell.scriptDialog(DLG_NEW_CONFIRM, {false, {}});
    EXPECT_EQ(wb->command(101), R::Refused);
    EXPECT_TRUE(wb->store().Pts.TSMatrix);
    // The scripted refusal was used up by the first call; without a script the shell confirms the
    // dialog.
    EXPECT_EQ(wb->command(101), R::Done);
    const HEADER& h = wb->store().Header;
    EXPECT_FALSE(wb->store().Pts.TSMatrix);
    EXPECT_EQ(h.FileName, "None");
    EXPECT_EQ(h.Size, 0);
    EXPECT_EQ(h.Kind, 0u);
    EXPECT_EQ(h.t_sec, 0.0);
    EXPECT_EQ(shell.title(), "Kovalin - None");
    EXPECT_EQ(shell.menuEnabled(300), false);
    EXPECT_EQ(wb->store().Saving.Ts, 2);
}

TEST_F(Commands, StartUpArgument) {
    addFile("/data/one.nld", 1000, 1);
    {
        // A second workbench on the same shell, whose loader fails for each file. It ends with
        // this block, before the fixture's own workbench is used.
        Workbench w(shell);
        w.setLoader([](HEADER&) { return BlockPtr(); });
        // Two arguments are ignored altogether: nothing is loaded and no box appears, which the
        // count of one box further down confirms.
        w.startupArguments({"/data/one.nld", "/data/two.nld"});
        EXPECT_EQ(w.store().Header.Size, 0);
        w.startupArguments({"/data/one.nld"});
        EXPECT_EQ(shell.title(), "Kovalin - None");
        // A file that cannot be read says so.
        const auto boxes = shell.callsOf("messageBox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Can't open the specified file:");
        EXPECT_EQ(boxes[0].text, "/data/one.nld\nNo such file.");
        shell.clearCalls();
    }
    wb->startupArguments({"/data/one.nld"});
    EXPECT_EQ(wb->store().Header.Size, 512);
    // The one box is the notice about resizing 1000 rows to 512, not an error.
    EXPECT_EQ(shell.callsOf("messageBox").size(), 1u);
    EXPECT_EQ(shell.title(), "Kovalin - /da.../one.nld");
    EXPECT_EQ(wb->store().Saving.Ts, 1);
}

TEST_F(Commands, MacroOnlyCommandsOnTheStore) {
    addFile("/data/drop.nld", 1000, 3);
    // Command 1003 takes the file name from the store instead of a dialog, so the name has to be
    // set before the call.
    rec().Store.Header.FileName = "/data/drop.nld";
    EXPECT_EQ(wb->command(1003), R::Done);
    EXPECT_EQ(wb->store().Header.Size, 512);
    // The series is cut to 512 rows here as well, but without the box that opening from the menu
    // shows.
    EXPECT_TRUE(shell.callsOf("messageBox").empty());

    // The parameter packs two numbers: 65538 = 1 * 65536 + 2, so the upper half gives point 1 and
    // the lower 16 bits give index 2.
    EXPECT_EQ(wb->command(1007, 65538), R::Done);
    EXPECT_EQ(wb->store().Special.Index, 2);
    EXPECT_EQ(wb->store().Special.WhichSpecialPoint, 1);
    EXPECT_TRUE(wb->store().Special.ValidFlag);
    EXPECT_EQ(wb->command(1008, 1), R::Done);
    EXPECT_EQ(wb->store().Special.ShowFlag, 1);

    // Command 111 keeps the loaded series, while the embedding delay is 0 afterwards.
    EXPECT_EQ(wb->command(111), R::Done);
    EXPECT_TRUE(wb->store().Pts.TSMatrix);
    EXPECT_EQ(wb->store().Emb.Used_delay, 0);
    EXPECT_EQ(wb->store().Saving.Ts, 1);

    rec().Store.Header.FileName = "/missing";
    EXPECT_EQ(wb->command(1003), R::Refused);
    EXPECT_EQ(shell.callsOf("beep").back().a, 400);
}

TEST_F(Commands, StatisticsShowWholeSeconds) {
    rec().Store.Stat.Acf_time = 2.7f;
    rec().Store.Stat.KE_time = 3.0f;
    STATDIALOG shown;
    shell.scriptDialog(DLG_STATISTICS,
                       {true, [&shown](std::any& r) { shown = std::any_cast<STATDIALOG>(r); }});
    EXPECT_EQ(wb->command(614), R::Done);
    ASSERT_EQ(shown.fields.size(), 10u);
    // The times are cut to whole seconds, not rounded: 2.7 is shown as 2. A time that was never
    // set shows 0.
    EXPECT_EQ(shown.fields[0], (std::pair<int, std::string>{3401, "2"}));
    EXPECT_EQ(shown.fields[9], (std::pair<int, std::string>{3410, "3"}));
    EXPECT_EQ(shown.fields[4].second, "0");
}

TEST_F(Commands, UserDefinedPlotTakesTheDialogsColumnsAndTexts) {
    loadSeries(64, 3);
    shell.scriptDialog(DLG_USERPLOT, {true, [](std::any& r) {
                                          auto& info = std::any_cast<INFOPLOT&>(r);
                                          // Max is the highest column number allowed, 2 for three
                                          // columns counted from 0. The chosen rc_x and rc_y
                                          // become plot_id and plot_idd.
                                          EXPECT_EQ(info.Max, 2);
                                          info.rc_x = 2;
                                          info.rc_y = 1;
                                          info.Text_Title = "mine";
                                      }});
    EXPECT_EQ(wb->command(410), R::AwaitPaint);
    EXPECT_EQ(rec().PlotData.plot_id, 2);
    EXPECT_EQ(rec().PlotData.plot_idd, 1);
    EXPECT_EQ(rec().PlotData.PlotTitle, "mine");
    shell.scriptDialog(DLG_USERPLOT,
                       {true, [](std::any& r) { std::any_cast<INFOPLOT&>(r).rc_y = 7; }});
    // Column 7 does not exist, so the command is refused and the earlier two-dimensional plot
    // stays selected.
    EXPECT_EQ(wb->command(405), R::Refused);
    EXPECT_EQ(rec().PaintFlag, 2);
}

}  // namespace
}  // namespace kov::test

namespace kov::test {
namespace {

// A plot request of a macro ends with the next paint; a paint that ends after a request was
// already answered must not release the macro's next request, even when that next request has
// already raised RexxPaint.
TEST_F(Commands, OnlyTheRequestWaitingForThePaintIsReleasedByIt) {
    REXXSTRUCT& rexx = rec().KovRexx;
    rexx.IsRunning = 1;
    addFile("/data/s", 64, 1);

    // Clears the post from start-up, so that the counts below belong to the requests of this test
    // alone.
    rec().hevKovRexx.reset();
    EXPECT_EQ(open("/data/s"), CommandResult::Done);  // answered at once, repaint pending
    EXPECT_TRUE(wb->paintPending());
    EXPECT_EQ(rec().hevKovRexx.postCount(), 1u);
    rec().hevKovRexx.reset();
    rexx.RexxPaint = 1;  // the macro thread's next (plot) request is on its way
    // This paint belongs to the open that was already answered. A raised RexxPaint alone must not
    // make it post the semaphore, or the macro would continue before its plot is drawn.
    wb->paintEnded();
    EXPECT_EQ(rec().hevKovRexx.postCount(), 0u);

    // Now the workbench itself has accepted a plot request, so the post is held back until the
    // paint ends.
    EXPECT_EQ(wb->command(402), CommandResult::AwaitPaint);
    EXPECT_EQ(rec().hevKovRexx.postCount(), 0u);
    wb->paintEnded();
    EXPECT_EQ(rec().hevKovRexx.postCount(), 1u);
    // A further paint has no request to answer and must leave the count at 1.
    wb->paintEnded();
    EXPECT_EQ(rec().hevKovRexx.postCount(), 1u);
}

}  // namespace
}  // namespace kov::test
