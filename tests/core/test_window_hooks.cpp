// The entry points and checks the window program relies on, exercised without windows.
#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <string>
#include <thread>

#include "CoreFixture.h"
#include "FlowCommands.h"
#include "mut_inf.h"

namespace kov::test {
namespace {

using R = CommandResult;

// The count is read right after join() with nothing taken from the queue, so the hook must have
// run as part of the posts themselves. queuedWhenWoken can only fall from true to false, so a
// single wake with an empty queue among the 1000 fails the test.
TEST(MessageQueueWake, HookRunsAfterEveryPostWithTheMessageQueued) {
    MessageQueue queue;
    std::atomic<int> woken = 0;
    std::atomic<bool> queuedWhenWoken = true;
    queue.setWakeHook([&] {
        queuedWhenWoken = queuedWhenWoken && !queue.empty();
        ++woken;
    });
    std::thread poster([&queue] {
        for (int i = 0; i < 1000; ++i) {
            queue.post({1, WM_USER, i, 0});
        }
    });
    poster.join();
    EXPECT_EQ(woken, 1000);
    EXPECT_TRUE(queuedWhenWoken);
    // The oldest message is still in front: waking neither consumes nor reorders what was posted.
    EXPECT_EQ(queue.tryTake()->mp1, 0);
}

// A shell that keeps checked dialogs open: it offers the answers in turn to the check and
// closes on the first one accepted (or cancels when none is).
class CheckingShell : public HeadlessShell {
public:
    // An answer is copied into the record before the check sees it, so after a refusal the record
    // still holds the refused values, even when the window ends up cancelled. checkedCalls counts
    // windows opened, not answers tried, and the "dialog" call is recorded only on acceptance.
    std::optional<bool> checkedDialog(int dialogId, std::any& record,
                                      const DialogCheck& check) override {
        ++checkedCalls;
        for (std::any& answer : answers) {
            record = answer;
            if (check(record)) {
                // The parameter named record hides the member function of that name, hence the
                // explicit this.
                this->record({"dialog", {}, {}, dialogId, 1, {}});
                return true;
            }
        }
        return false;
    }
    std::vector<std::any> answers;
    int checkedCalls = 0;
};

class CheckedDialogs : public ::testing::Test {
protected:
    CheckingShell shell;
    // Declared after the shell it is built on: members are destroyed in reverse order, so the
    // workbench goes first.
    Workbench wb{shell};
};

TEST_F(CheckedDialogs, ParameterWindowStaysOpenOnARefusal) {
    MutinfFields refused = MutinfDlgInit(4096);
    refused[0] = "30";  // lowest delay above the highest
    MutinfFields accepted = MutinfDlgInit(4096);
    shell.answers = {refused, accepted};
    // Takes the place of reading a file, so the scripted path need not exist. The block must hold
    // Size * ndim values, here 4096 * 1.
    wb.setLoader([](HEADER& h) {
        h.Size = 4096;
        h.ndim = 1;
        h.t_sec = 1.0;
        BlockPtr b = AllocateBlock(4096);
        for (int i = 0; i < 4096; ++i) {
            (*b)[i] = std::sin(0.3 * i);
        }
        return b;
    });
    shell.scriptFiles({"/x.nld"});
    ASSERT_EQ(wb.command(102), R::Done);
    EXPECT_EQ(wb.command(308), R::Started);
    // Both answers were tried within one window: the first brought the message box, the second
    // started the job.
    EXPECT_EQ(shell.checkedCalls, 1);
    ASSERT_EQ(shell.callsOf("messageBox").size(), 1u);
    EXPECT_EQ(shell.callsOf("messageBox")[0].text, "Delay time Error :");
    EXPECT_EQ(shell.callsOf("dialog").size(), 1u);  // shown once, never again
    wb.runUntilIdle(kJobWait);
}

TEST_F(CheckedDialogs, EquationRefusalKeepsItsReason) {
    // Only one answer is offered and its fourth text, "abc", is no number, so the check refuses
    // it, the shell cancels and run() returns 0.
    DEQDIALOG bad{"-(y+z)", "x+0.2*y", "0.2+z*(x-5.7)", "abc", "0.0001", "0.1", nullptr};
    shell.answers = {bad};
    FormulaParser parser;
    DeqDlgBox box(shell, wb.records().Deq, parser);
    EXPECT_EQ(box.run(), 0);
    EXPECT_EQ(wb.records().Deq.ndata, "abc");  // the texts are kept whatever the check says
    EXPECT_EQ(shell.callsOf("beep").size(), 1u);
    EXPECT_FALSE(box.reason().empty());
}

using WindowHooks = CoreFixture;

// The size flag decides whether frameSized() stores anything, so the state change has to be
// reported before the new size. Here 800 x 600 is stored, then 1600 x 1000 is dropped because the
// maximised flag is already set.
TEST_F(WindowHooks, FrameBookkeepingKeepsTheRestoredSize) {
    PREFERENCES& p = wb->records().Pref;
    wb->frameMoved(30, 40);
    wb->frameSized(800, 600);
    EXPECT_EQ(p.xPos, 30);
    EXPECT_EQ(p.yPos, 40);
    EXPECT_EQ(p.cxClient, 800);
    wb->frameStateChanged(kSizeFlagMaximized);
    wb->frameSized(1600, 1000);  // the maximised size is not kept
    EXPECT_EQ(p.cxClient, 800);
    EXPECT_EQ(p.cyClient, 600);
    wb->frameStateChanged(0);
    EXPECT_EQ(p.SizeFlag, 0u);

    shell.clearCalls();
    // The client size is kept in both the plot record and the mouse record.
    wb->clientSized(500, 400);
    EXPECT_EQ(wb->records().PlotData.cxClient, 500);
    EXPECT_EQ(wb->records().KovMouse.cyClient, 400);
    EXPECT_TRUE(shell.callsOf("repaint").empty());  // nothing to redraw in mode 0
    wb->records().PaintFlag = 3;
    // With a plot on show, the change from 500 to 510 asks for one repaint.
    wb->clientSized(510, 400);
    EXPECT_EQ(shell.callsOf("repaint").size(), 1u);
    wb->clientSized(510, 400);  // same size: no new drawing
    EXPECT_EQ(shell.callsOf("repaint").size(), 1u);
}

TEST_F(WindowHooks, DropsLoadPostsAndRefusals) {
    addFile("/d/a.nld", 1000, 1);
    // 301 characters are too many: the drop is refused before anything is posted.
    wb->fileDropped("/" + std::string(300, 'x'));
    EXPECT_TRUE(wb->queue().empty());
    wb->fileDropped("/d/a.nld");
    wb->processMessages();
    // The 1000 values are cut to 512, the largest power of two they contain.
    EXPECT_EQ(wb->store().Header.Size, 512);
    EXPECT_TRUE(shell.callsOf("messageBox").empty());  // shortened silently

    wb->store().Threads.ThreadRunning = 1;  // a job runs
    wb->fileDropped("/d/other.nld");
    EXPECT_EQ(wb->store().Header.FileName, "/d/a.nld");
    // While a job runs, the refusal comes at the drop itself: no load is posted and the old file
    // name stays.
    ASSERT_EQ(shell.callsOf("messageBox").size(), 1u);
    EXPECT_EQ(shell.callsOf("messageBox")[0].text, "Please stop all running threads");
    EXPECT_TRUE(wb->queue().empty());
    // The count was raised by hand, so no completion will lower it again.
    wb->store().Threads.ThreadRunning = 0;
}

TEST_F(WindowHooks, StartMacroRefusalsAndTheFailedStartBeep) {
    EXPECT_FALSE(wb->startMacro("/m.rex"));  // no macro thread to start
    EXPECT_EQ(shell.callsOf("beep").size(), 1u);
    EXPECT_EQ(shell.callsOf("beep")[0].a, 1000);
    std::string started;
    wb->setMacroStarter([&started](const std::string& path) {
        started = path;
        return true;
    });
    // A starter is set by now, so this refusal is due to the length of the path alone.
    EXPECT_FALSE(wb->startMacro("/" + std::string(300, 'm')));
    EXPECT_TRUE(wb->startMacro("/m.rex"));
    EXPECT_EQ(started, "/m.rex");
    wb->records().KovRexx.IsRunning = 1;
    EXPECT_FALSE(wb->startMacro("/n.rex"));
    // Still the first path, so the starter was not called for a second macro while one is running.
    EXPECT_EQ(started, "/m.rex");
    wb->records().KovRexx.IsRunning = 0;
}

// Loading (102) and saving (103) both refuse a path of 301 characters with the same text. The
// header must be untouched afterwards: its name stays empty after the refused load and does not
// become the long path after the refused save.
TEST_F(WindowHooks, LongPathsAreRefusedNeverCut) {
    const std::string tooLong = "/" + std::string(300, 'p');
    shell.scriptFiles({tooLong});
    EXPECT_EQ(wb->command(102), R::Refused);
    ASSERT_EQ(shell.callsOf("messageBox").size(), 1u);
    EXPECT_EQ(shell.callsOf("messageBox")[0].caption, "Kovalin:");
    EXPECT_EQ(shell.callsOf("messageBox")[0].text, "The file name is too long.");
    EXPECT_EQ(shell.callsOf("beep")[0].a, 400);
    EXPECT_TRUE(wb->store().Header.FileName.empty());

    loadSeries(256, 1);
    shell.scriptFiles({tooLong});
    EXPECT_EQ(wb->command(103), R::Refused);
    EXPECT_EQ(shell.callsOf("messageBox").back().text, "The file name is too long.");
    EXPECT_NE(wb->store().Header.FileName, tooLong);
}

TEST_F(WindowHooks, CommandsThatReleaseTheSeriesAskAgainAfterTheirDialog) {
    loadSeries(256, 1);
    // Runs while the dialog is open, after the command's first check found no job. The command
    // must look at the count again once the dialog closes, or it would release a series that a
    // worker is reading.
    const auto jobStartsMeanwhile = [this](std::any&) { wb->store().Threads.ThreadRunning = 1; };
    shell.scriptDialog(DLG_NEW_CONFIRM, {true, jobStartsMeanwhile});
    EXPECT_EQ(wb->command(101), R::Refused);
    EXPECT_EQ(wb->store().Header.Size, 256);
    wb->store().Threads.ThreadRunning = 0;

    shell.scriptDialog(DLG_EMBEDDING, {true, jobStartsMeanwhile});
    EXPECT_EQ(wb->command(204), R::Refused);
    EXPECT_EQ(shell.callsOf("messageBox").back().text, "Please stop all running threads");
    wb->store().Threads.ThreadRunning = 0;
}

TEST_F(WindowHooks, SaveAndPreferencesKeepWhatChangedWhileTheyWereOpen) {
    loadSeries(256, 1);
    SAVESTRUCT& saving = wb->store().Saving;
    ASSERT_EQ(saving.Acf, 2);
    // The window edits a copy, and its OK may write back only what was changed in it. The copy
    // still holds Acf 2 when the live value becomes 1, so storing the whole copy would undo the
    // completion.
    shell.scriptDialog(DLG_SAVE, {true, [&saving](std::any& r) {
                                      auto& shown = std::any_cast<SAVESTRUCT&>(r);
                                      shown.Ts = 0;
                                      saving.Acf = 1;  // a completion meanwhile
                                  }});
    // The file window is cancelled, yet the choices made in the save window are kept.
    shell.scriptFiles({std::nullopt});
    wb->command(103);
    EXPECT_EQ(saving.Ts, 0);
    EXPECT_EQ(saving.Acf, 1);

    PREFERENCES& pref = wb->records().Pref;
    // The same rule for the preferences: the two edited fields are taken over, while xPos keeps
    // the live 77 instead of the copy's older position.
    shell.scriptDialog(DLG_PREFERENCES, {true, [&pref](std::any& r) {
                                             auto& shown = std::any_cast<PREFERENCES&>(r);
                                             shown.LoadingPath = "/new";
                                             shown.Max_Dim_E = 12;
                                             pref.xPos = 77;  // the frame moved meanwhile
                                         }});
    EXPECT_EQ(wb->command(506), R::Done);
    EXPECT_EQ(pref.LoadingPath, "/new");
    EXPECT_EQ(pref.Max_Dim_E, 12);
    EXPECT_EQ(pref.xPos, 77);
}

TEST_F(WindowHooks, CharacteristicShowsACopyOfTheTexts) {
    loadSeries(256, 2);
    CHARACTERISTICDIALOG shown;
    // The record is copied out while the window is open, since the checks run after the command
    // has returned.
    shell.scriptDialog(DLG_CHARACTERISTIC, {true, [&shown](std::any& r) {
                                                shown = std::any_cast<CHARACTERISTICDIALOG&>(r);
                                            }});
    wb->command(108);
    // A long path is shown with its middle cut out: the first three characters, three dots, then
    // the last separator and the file name.
    EXPECT_EQ(shown.fileName, "/da.../series-256x2");
    EXPECT_EQ(shown.length, "256");
    EXPECT_EQ(shown.dimension, "2");
    EXPECT_EQ(shown.samplingTime, "1.0000 [sec]");
}

// A shell whose Break question takes so long that the run ends meanwhile.
class SlowAnswerShell : public HeadlessShell {
public:
    // The hook runs before the base class gives the answer, so whatever it does has happened by
    // the time the caller learns what was chosen.
    MsgAnswer messageBox(const std::string& caption, const std::string& text, MsgButtons buttons,
                         MsgIcon icon) override {
        if (whileAsking) {
            whileAsking();
        }
        return HeadlessShell::messageBox(caption, text, buttons, icon);
    }
    std::function<void()> whileAsking;
};

// The Break question is open when the hook works off the messages, so the completion stores the
// table and lowers the running count. The OK that follows belongs to a run that no longer exists:
// it must neither drop the table nor lower the count a second time.
TEST(FillFactorBreak, OkAfterTheRunEndedKeepsTheResult) {
    SlowAnswerShell shell;
    Workbench wb(shell);
    wb.setLoader([](HEADER& h) {
        h.Size = 512;
        h.ndim = 2;
        h.t_sec = 1.0;
        BlockPtr b = AllocateBlock(1024);
        for (int i = 0; i < 1024; ++i) {
            (*b)[i] = std::sin(0.21 * i) + 0.1 * std::cos(1.3 * i);
        }
        return b;
    });
    shell.scriptFiles({"/f.nld"});
    ASSERT_EQ(wb.command(102), R::Done);
    ASSERT_EQ(wb.command(310), R::Started);
    shell.whileAsking = [&wb] { wb.runUntilIdle(kJobWait); };
    wb.windowButton(1207, DID_CANCEL);
    EXPECT_EQ(wb.records().Embedding.Status, 2);
    EXPECT_TRUE(wb.store().Pts.DIMMatrix);
    EXPECT_EQ(wb.store().Threads.ThreadRunning, 0u);
    // Cleared so that a later message box does not work off messages as well.
    shell.whileAsking = {};
    shell.scriptFiles({"/f.nld"});
    EXPECT_EQ(wb.command(102), R::Done);  // nothing stayed counted as running
}

}  // namespace
}  // namespace kov::test
