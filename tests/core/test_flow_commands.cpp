/*
 * Drives command 205, which asks for three equations, integrates them and makes the result the
 * current series, and command 207, which edits the start values alone. The shell is headless: a
 * test queues dialog answers with scriptDialog, runs the command, then reads the store, the
 * command result and the calls the shell recorded. Answer callbacks run while the command is still
 * in progress, so checks placed inside them see its state in mid-run. Typed texts stay in the Deq
 * record from one command to the next, which is why tests reset or retype them. The last test runs
 * the command line program instead and compares two saved files.
 */
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "FlowCommands.h"
#include "Slurp.h"
#include "TempDir.h"

namespace kov::test {
namespace {

using R = CommandResult;
using namespace std::chrono_literals;

// The equation dialog answers OK after `edit` changed its texts.
HeadlessShell::DialogAnswer equation(std::function<void(DEQDIALOG&)> edit) {
    // The cast to a reference lets edit change the texts held inside the std::any; a cast by value
    // would change a copy and the command would go on with the old texts. An any holding another
    // dialog's type makes the cast throw std::bad_any_cast.
    return {true, [edit = std::move(edit)](std::any& a) { edit(std::any_cast<DEQDIALOG&>(a)); }};
}

class FlowCommands : public CoreFixture {
protected:
    std::vector<HeadlessShell::Call> beeps() { return shell.callsOf("beep"); }
    // Repeats are kept, so a dialog that is refused and shown again appears twice; the refusal
    // test counts on that.
    std::vector<int> dialogs() {
        std::vector<int> ids;
        for (const auto& c : shell.callsOf("dialog")) {
            ids.push_back(c.a);
        }
        return ids;
    }
    // Looks for one beep of this pitch and length among those recorded; other beeps beside it do
    // not make it fail.
    bool hasBeep(int hz, int ms) {
        for (const auto& b : beeps()) {
            if (b.a == hz && b.b == ms) {
                return true;
            }
        }
        return false;
    }
    // The store holds no series and nothing is savable.
    void expectNoSeries() {
        EXPECT_FALSE(rec().Store.Pts.TSMatrix);
        EXPECT_EQ(rec().Store.Header.Size, 0);
        EXPECT_EQ(rec().Store.Header.ndim, 0);
        // A state word, not a flag: 2 stands here with no series and 1 in expectDefaultFlow once
        // there is one, so testing it for non-zero tells nothing.
        EXPECT_EQ(rec().Store.Saving.Ts, 2);
        EXPECT_EQ(shell.menuEnabled(300), false);
        EXPECT_EQ(shell.menuEnabled(103), false);
    }
    void expectDefaultFlow(int rows) {
        const HEADER& h = rec().Store.Header;
        // A failed ASSERT leaves only this helper, and the calling test goes on. It still has to
        // come first, because the lines below dereference the matrix.
        ASSERT_TRUE(rec().Store.Pts.TSMatrix);
        EXPECT_EQ(h.Size, rows);
        EXPECT_EQ(h.ndim, 3);
        EXPECT_EQ(h.t_sec, 0.1);
        EXPECT_EQ(h.FileName, "Untitled");
        // Three columns to a row: 2048 rows make 6144 doubles.
        EXPECT_EQ(rec().Store.Pts.TSMatrix->size(), 3u * rows);
        const BlockPtr& ts = rec().Store.Pts.TSMatrix;
        // Row 0 is the start point itself, before any integration step, so its values can be
        // compared exactly. The three columns of a row lie next to each other.
        EXPECT_EQ((*ts)[0], 0.1);
        EXPECT_EQ((*ts)[1], 0.1);
        EXPECT_EQ((*ts)[2], 0.0);
        EXPECT_EQ(rec().Store.Saving.Ts, 1);
        EXPECT_EQ(shell.title(), "Kovalin - Untitled");
    }
};

// Computes an autocorrelation first, so that there is a result for the new flow to discard.
TEST_F(FlowCommands, DefaultFlowReplacesTheSeriesAndItsResults) {
    loadSeries(1024, 1);
    ASSERT_EQ(wb->command(301), R::Started);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(rec().Store.Pts.ACFMatrix);
    // Set to values other than the reset ones, so that the zeros checked after the run prove a
    // reset.
    rec().Store.Emb.Used_delay = 4;
    rec().Store.Emb.Used_dim_E = 3;
    // Drops the calls of the autocorrelation run; the exact dialog list, the text count and the
    // empty beep list below are meant for command 205 alone.
    shell.clearCalls();

    DGLDIALOG shown;
    shell.scriptDialog(DLG_DGL, {true, [&](std::any& a) {
                                     // Copied out by value, because the any is only at hand inside
                                     // the callback and the texts are checked after the command
                                     // has returned.
                                     shown = std::any_cast<DGLDIALOG>(a);
                                     // The dialog is up: the old series is gone and the run
                                     // does not count as a job.
                                     EXPECT_EQ(rec().Store.Header.Size, 0);
                                     EXPECT_FALSE(rec().Store.Pts.TSMatrix);
                                     EXPECT_EQ(running(), 0u);
                                 }});
    ASSERT_EQ(wb->command(205), R::Done);

    EXPECT_EQ(dialogs(), (std::vector<int>{DLG_DEQ, DLG_DGL}));
    EXPECT_EQ(shown.xtext, "-(y+z)");
    EXPECT_EQ(shown.ytext, "x+0.2*y");
    EXPECT_EQ(shown.ztext, "0.2+z*(x-5.7)");
    EXPECT_EQ(shown.size, "2048");
    EXPECT_EQ(shown.done, "0");
    expectDefaultFlow(2048);
    // The same rows as the generator gives on its own with a fresh engine.
    FlowEngine fresh;
    const FlowResult alone = RungeKutta(DEQ{}, fresh, {}, {});
    // Asserted before the loop, which dereferences the series of this result.
    ASSERT_EQ(alone.status, FlowStatus::Done);
    // Stops at the first difference instead of reporting up to 6144 of them. The index printed
    // gives row i / 3 and column i % 3, so 7 is row 2, column 1.
    for (std::size_t i = 0; i < alone.series->size(); ++i) {
        ASSERT_EQ((*rec().Store.Pts.TSMatrix)[i], (*alone.series)[i]) << i;
    }
    EXPECT_FALSE(rec().Store.Pts.ACFMatrix);
    EXPECT_EQ(rec().Store.Saving.Acf, 2);
    EXPECT_EQ(rec().Store.Emb.Used_delay, 0);
    EXPECT_EQ(rec().Store.Emb.Used_dim_E, 0);
    // The recommended delay goes back to -1, unlike the two used values, which go back to 0.
    EXPECT_EQ(rec().Store.Emb.Recommended_delay, -1);
    EXPECT_EQ(rec().PaintFlag, 0);
    EXPECT_TRUE(wb->paintPending());
    EXPECT_EQ(shell.menuEnabled(412), true);  // availability for three columns
    EXPECT_EQ(rec().DglMode.Status, 2);
    EXPECT_EQ(rec().cpdgl.Procent, 100);
    // One row is worth 100 / 2048 = 0.048828125 percent, so about 20 rows pass before the whole
    // percent changes. That is why 2048 rows may give no more than 100 text posts.
    EXPECT_EQ(rec().cpdgl.Step, 100.0 / 2048);
    EXPECT_EQ(rec().Store.Threads.tidDeq, 0u);
    const auto texts = shell.callsOf("itemText");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().a, DLG_DGL);
    EXPECT_EQ(texts.back().b, ID_DGL_DONE);
    EXPECT_EQ(texts.back().text, "100");
    EXPECT_LE(texts.size(), 100u);  // one post per new percent
    EXPECT_TRUE(beeps().empty());

    // A second run generates again.
    shell.scriptDialog(DLG_DEQ, equation([](DEQDIALOG& d) { d.ndata = "12abc"; }));
    // Only the leading digits count: "12abc" gives 12 rows, whereas "abc" has none and is refused
    // in the next test.
    ASSERT_EQ(wb->command(205), R::Done);
    expectDefaultFlow(12);
}

TEST_F(FlowCommands, EquationDialogRefusalsKeepTheDialogAndTheSeries) {
    struct Case {
        const char* what;
        std::function<void(DEQDIALOG&)> edit;
        // True where a message box is expected besides the beep, which is the case only for the
        // two formulas left empty.
        bool message;
    };
    const std::vector<Case> cases = {
        {"Size 0", [](DEQDIALOG& d) { d.ndata = "0"; }, false},
        {"Size -5", [](DEQDIALOG& d) { d.ndata = "-5"; }, false},
        {"Size abc", [](DEQDIALOG& d) { d.ndata = "abc"; }, false},
        {"tolerance 1e-50", [](DEQDIALOG& d) { d.accuracy = "1e-50"; }, false},
        {"tolerance 0", [](DEQDIALOG& d) { d.accuracy = "0"; }, false},
        {"dt 0", [](DEQDIALOG& d) { d.time_step = "0"; }, false},
        {"syntax error", [](DEQDIALOG& d) { d.xtext = "-(y+"; }, false},
        {"empty y'", [](DEQDIALOG& d) { d.ytext = ""; }, true},
        {"empty z'", [](DEQDIALOG& d) { d.ztext = ""; }, true},
    };
    loadSeries(64, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell.clearCalls();
        // Refused texts stay in the record, so without this reset the bad text of one case would
        // still be there in the next and could cause its refusal.
        rec().Deq = DEQ{};
        // Refused, then shown again with the same texts and answered unchanged: that ends it.
        shell.scriptDialog(DLG_DEQ, equation(c.edit));
        EXPECT_EQ(wb->command(205), R::Refused);
        EXPECT_EQ(dialogs(), (std::vector<int>{DLG_DEQ, DLG_DEQ}));
        // Two dialogs but a single beep: the unchanged second answer ends the command without
        // adding another.
        ASSERT_EQ(beeps().size(), 1u);
        EXPECT_EQ(beeps()[0].a, 400);
        EXPECT_EQ(beeps()[0].b, 100);
        const auto boxes = shell.callsOf("messageBox");
        if (c.message) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, "Kovalin:");
            EXPECT_EQ(boxes[0].text, "This version supports only 3 dim. flows - Sorry !!!");
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // The series is untouched.
        EXPECT_EQ(rec().Store.Header.Size, 64);
        EXPECT_EQ(rec().Store.Header.ndim, 2);
        EXPECT_TRUE(rec().Store.Pts.TSMatrix);
    }
    // The texts typed are kept even though they were refused.
    EXPECT_EQ(rec().Deq.ztext, "");

    // Refused first, then mended in the dialog that stays open.
    shell.clearCalls();
    // The last case left the z' text empty; the defaults are needed again so that the size is the
    // only fault.
    rec().Deq = DEQ{};
    // Two answers queued for the same dialog are used in order, one each time it is shown.
    shell.scriptDialog(DLG_DEQ, equation([](DEQDIALOG& d) { d.ndata = "abc"; }));
    shell.scriptDialog(DLG_DEQ, equation([](DEQDIALOG& d) {
                           // The reopened dialog shows the refused text, not the default size.
                           EXPECT_EQ(d.ndata, "abc");
                           d.ndata = "16";
                       }));
    ASSERT_EQ(wb->command(205), R::Done);
    expectDefaultFlow(16);

    // Cancel starts nothing.
    shell.clearCalls();
    shell.scriptDialog(DLG_DEQ, {false, {}});
    EXPECT_EQ(wb->command(205), R::Refused);
    EXPECT_EQ(dialogs(), (std::vector<int>{DLG_DEQ}));
    // Still the 16 rows of the run before: Cancel in the equation dialog comes before the old
    // series is dropped.
    EXPECT_EQ(rec().Store.Header.Size, 16);
}

TEST_F(FlowCommands, FieldsAreCutToTheirLengths) {
    // The padding makes the texts 101 and 42 characters long, more than the fields keep, without
    // changing their meaning: after the cut they still read as the formula x and the size 8.
    const std::string longFormula = "x" + std::string(100, ' ');
    shell.scriptDialog(DLG_DEQ, equation([&](DEQDIALOG& d) {
                           d.xtext = longFormula;
                           d.ndata = "8" + std::string(40, ' ') + "9";
                       }));
    ASSERT_EQ(wb->command(205), R::Done);
    EXPECT_EQ(rec().Deq.xtext.size(), kDeqFormulaMax);
    EXPECT_EQ(rec().Deq.ndata.size(), kDeqSettingMax);
    EXPECT_EQ(rec().Store.Header.Size, 8);
}

TEST_F(FlowCommands, StartValuesThroughMoreAnd207) {
    shell.scriptDialog(DLG_START, {true, [](std::any& a) {
                                       auto& s = std::any_cast<STARTDIALOG&>(a);
                                       EXPECT_EQ(s.XStart, "0.1");
                                       EXPECT_EQ(s.ZStart, "0.0");
                                       s.XStart = "1.25";
                                       s.YStart = "-0.5";
                                       // These 19 characters are cut to the 14 of
                                       // "0.123456789012". The number is read from the cut text,
                                       // so the first row holds 0.123456789012 and not the longer
                                       // value.
                                       s.ZStart = "0.12345678901234567";
                                   }});
    shell.scriptDialog(DLG_DEQ, equation([](DEQDIALOG& d) {
                           // Opens the start value dialog from within this callback and comes back
                           // when it is answered, so the DLG_START answer has to be queued before
                           // the command runs.
                           d.box->more();
                           d.ndata = "4";
                       }));
    ASSERT_EQ(wb->command(205), R::Done);
    // Recorded as each dialog closes: the start values first, over the equation dialog.
    EXPECT_EQ(dialogs(), (std::vector<int>{DLG_START, DLG_DEQ, DLG_DGL}));
    EXPECT_EQ(rec().Deq.ZStart, "0.123456789012");
    const BlockPtr& ts = rec().Store.Pts.TSMatrix;
    ASSERT_TRUE(ts);
    EXPECT_EQ((*ts)[0], 1.25);
    EXPECT_EQ((*ts)[1], -0.5);
    EXPECT_EQ((*ts)[2], 0.123456789012);

    // 207 alone: Cancel changes nothing, OK takes the values.
    shell.scriptDialog(DLG_START,
                       {false, [](std::any& a) { std::any_cast<STARTDIALOG&>(a).XStart = "9"; }});
    // The callback did change XStart to "9", yet startx stays 1.25: the dialog edits its own copy,
    // which Cancel throws away.
    EXPECT_EQ(wb->command(207), R::Refused);
    EXPECT_EQ(rec().Deq.startx, 1.25);
    shell.scriptDialog(
        DLG_START, {true, [](std::any& a) { std::any_cast<STARTDIALOG&>(a).XStart = "3e1xyz"; }});
    EXPECT_EQ(wb->command(207), R::Done);
    // The text is kept as typed while the number comes from its leading part: "3e1xyz" gives 3e1 =
    // 30.
    EXPECT_EQ(rec().Deq.XStart, "3e1xyz");
    EXPECT_EQ(rec().Deq.startx, 30.0);
    EXPECT_EQ(rec().Store.Header.Size, 4);  // the series stays
}

// Stop pressed while the run goes on, by a shell answering Cancel or by the Stop button of a
// window layer: no series, the 400 Hz beep, and the next run is not stopped by it.
TEST_F(FlowCommands, StopLeavesNoSeriesAndTheNextRunWorks) {
    for (const bool button : {false, true}) {
        SCOPED_TRACE(button ? "Stop button" : "dialog cancelled");
        loadSeries(256, 3);
        // So many rows, 150 million doubles in all, that the run is still going when it is
        // stopped.
        shell.scriptDialog(DLG_DEQ, equation([](DEQDIALOG& d) { d.ndata = "50000000"; }));
        // The flag selects the way to stop: false makes the dialog itself answer Cancel, true
        // makes it answer OK after the button was pressed. Either one alone has to end the run.
        shell.scriptDialog(DLG_DGL, {button, [&](std::any&) {
                                         // At least one sample is done.
                                         while (wb->queue().empty()) {
                                             std::this_thread::sleep_for(1ms);
                                         }
                                         if (button) {
                                             wb->windowButton(DLG_DGL, DID_CANCEL);
                                         }
                                     }});
        EXPECT_EQ(wb->command(205), R::Refused);
        // 1 after a stopped run, 2 after a finished one, as the end of the loop body shows.
        EXPECT_EQ(rec().DglMode.Status, 1);
        expectNoSeries();
        EXPECT_TRUE(hasBeep(400, 100));
        // Stopping by hand is no error and shows no text, unlike the integrator failure in the
        // next test.
        EXPECT_TRUE(shell.callsOf("messageBox").empty());
        // Posts of the stopped run left in the queue change nothing.
        shell.clearCalls();
        wb->processMessages();
        EXPECT_TRUE(shell.callsOf("itemText").empty());

        // The record still holds 50000000 from the stopped run, so the size must be typed again.
        shell.scriptDialog(DLG_DEQ, equation([](DEQDIALOG& d) { d.ndata = "2048"; }));
        ASSERT_EQ(wb->command(205), R::Done);
        expectDefaultFlow(2048);
        EXPECT_EQ(rec().DglMode.Status, 2);
    }
}

TEST_F(FlowCommands, IntegratorFailureShowsItsTextAndKeepsNoSeries) {
    loadSeries(128, 1);
    // Infinite at the start point: every trial step is rejected.
    shell.scriptDialog(DLG_DEQ, equation([](DEQDIALOG& d) {
                           // The default start x is 0.1, so the divisor is 0.1 - 0.1 = 0 at the
                           // first evaluation. The other two equations are constant, which leaves
                           // this one as the only cause of the failure.
                           d.xtext = "1/(x-0.1)";
                           d.ytext = "0";
                           d.ztext = "0";
                       }));
    EXPECT_EQ(wb->command(205), R::Refused);
    const auto boxes = shell.callsOf("messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Kovalin:");
    EXPECT_EQ(boxes[0].text, "Schrittweite 5 mal erfolglos verkleinert");
    expectNoSeries();

    // The workbench goes on.
    shell.scriptDialog(DLG_DEQ, equation([](DEQDIALOG& d) {
                           // The failing formulas were kept, so all three have to be put back; the
                           // size was not touched and is still 2048.
                           d.xtext = "-(y+z)";
                           d.ytext = "x+0.2*y";
                           d.ztext = "0.2+z*(x-5.7)";
                       }));
    ASSERT_EQ(wb->command(205), R::Done);
    expectDefaultFlow(2048);
}

TEST_F(FlowCommands, SeriesThatCannotBeAllocatedIsRefusedWithTheLowBeep) {
    // 3 * 2147483647 = 6442450941 does not fit in 32 bits, hence the conversion to size_t before
    // the product.
    const std::size_t count = 3u * static_cast<std::size_t>(INT_MAX);
    // Where the system grants this much memory the refusal cannot be provoked, so the test is
    // skipped rather than failed.
    if (AllocateBlock(count)) {
        GTEST_SKIP() << "this machine maps " << count << " doubles";
    }
    loadSeries(128, 1);
    shell.scriptDialog(DLG_DEQ, equation([](DEQDIALOG& d) { d.ndata = "2147483647"; }));
    EXPECT_EQ(wb->command(205), R::Refused);
    // The pitch tells the causes apart: 100 Hz for memory, 400 Hz for refused texts and stopped
    // runs.
    EXPECT_TRUE(hasBeep(100, 100));
    EXPECT_TRUE(shell.callsOf("messageBox").empty());
    // The 128 rows loaded before are gone as well; a failed allocation does not bring the old
    // series back.
    expectNoSeries();
}

TEST_F(FlowCommands, RefusedWhileJobsRun) {
    loadSeries(128, 1);
    // The guard goes by this counter, so setting it by hand stands for a running job without
    // starting a thread.
    rec().Store.Threads.ThreadRunning = 1;
    EXPECT_EQ(wb->command(205), R::Refused);
    const auto boxes = shell.callsOf("messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Running Threads");
    EXPECT_EQ(boxes[0].text, "Please stop all running threads");
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(rec().Store.Header.Size, 128);
    rec().Store.Threads.ThreadRunning = 0;
    EXPECT_EQ(wb->command(205), R::Done);
}

TEST_F(FlowCommands, RequestForAnotherRunWhileTheDialogIsUpIsRefused) {
    shell.scriptDialog(DLG_DGL, {true, [&](std::any&) {
                                     // Runs while the outer command is still on the stack.
                                     // Clearing the calls makes the empty dialog list below speak
                                     // for the inner request alone.
                                     shell.clearCalls();
                                     EXPECT_EQ(wb->command(205), R::Refused);
                                     EXPECT_TRUE(dialogs().empty());
                                 }});
    ASSERT_EQ(wb->command(205), R::Done);
    expectDefaultFlow(2048);
}

// Headless, the unscripted dialogs answer OK: command 205 writes the default flow, the same
// file as the generator's own front end.
TEST(FlowCommandsCli, Command205SavesWhatKovcliFlowWrites) {
    const TempDir tmp("kov-flow");
    const std::string a = (tmp / "a.nld").string();
    const std::string b = (tmp / "b.nld").string();
    // Written as a prefix of the shell command, the variable holds for the first program run only.
    // The single quotes keep a path with blanks in one piece.
    const std::string ini = "KOV_INI='" + (tmp / "KOV.INI").string() + "' ";
    ASSERT_EQ(
        std::system((ini + KOVCLI_PATH " commands 205 --save 1 '" + a + "' >/dev/null").c_str()),
        0);
    ASSERT_EQ(std::system((KOVCLI_PATH " flow -o '" + b + "'").c_str()), 0);
    const std::string written = slurp(a);
    // Two empty files would compare equal, so the comparison below needs this check to mean
    // anything.
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(written, slurp(b));
}

}  // namespace
}  // namespace kov::test
