/*
 * Drives the commands that edit, create and run macro files, with a scripted shell answering the
 * file dialogs. For running, a MacroRunner executes a body function on a thread of its own, and
 * the tests supply short bodies in place of an interpreter along with a halt function that counts
 * its calls. attach() must come before command 617, which then reaches the runner; launch() and
 * stop() can also be called directly. Body and test share atomics and the semaphore in the REXX
 * record.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "CoreFixture.h"
#include "MacroCommands.h"
#include "Slurp.h"
#include "TempDir.h"

namespace kov::test {
namespace {

namespace fs = std::filesystem;

class MacroCommandsTest : public CoreFixture {
protected:
    MacroCommandsTest() : tmp("kov-macro-cmd") {
        wb->records().Pref.MacroPath = tmp.path().string();
        wb->records().Pref.Editor = "myeditor";
    }

    TempDir tmp;
};

TEST_F(MacroCommandsTest, FileSpecListsTheMacroFiles) {
    // A slash is added where the folder does not end in one, which turns the empty folder into the
    // root.
    EXPECT_EQ(RexxFilePattern("/m"), "/m/*.cmd *.rex *.rexx");
    EXPECT_EQ(RexxFilePattern("/m/"), "/m/*.cmd *.rex *.rexx");
    EXPECT_EQ(RexxFilePattern(""), "/*.cmd *.rex *.rexx");
}

TEST_F(MacroCommandsTest, EditStartsTheEditorOnTheChosenFileOnly) {
    // The answers are used up in order by the three 621 commands: a cancelled dialog, then a.cmd,
    // then b.cmd.
    shell.scriptFiles({std::nullopt, std::string("/m/a.cmd"), std::string("/m/b.cmd")});
    EXPECT_EQ(wb->command(621), CommandResult::Refused);
    EXPECT_TRUE(shell.callsOf("startProgram").empty());
    EXPECT_EQ(wb->command(621), CommandResult::Done);
    ASSERT_EQ(shell.callsOf("startProgram").size(), 1u);
    EXPECT_EQ(shell.callsOf("startProgram")[0].caption, "myeditor");
    EXPECT_EQ(shell.callsOf("fileDialog")[0].caption, "Open a REXX File");
    shell.setProgramsStart(false);
    // A file was chosen this time, so the refusal comes from the program that did not start, and
    // the beep reports it.
    EXPECT_EQ(wb->command(621), CommandResult::Refused);
    ASSERT_EQ(shell.callsOf("beep").size(), 1u);
    EXPECT_EQ(shell.callsOf("beep")[0].a, 1000);
    EXPECT_EQ(shell.callsOf("beep")[0].b, 1000);
}

TEST_F(MacroCommandsTest, NewMakesTheNewFileButNeverTruncatesIt) {
    const fs::path file = tmp.path() / "NewFile";
    EXPECT_EQ(wb->command(622), CommandResult::Done);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
    // Gives the file some content, since truncating an empty file would go unnoticed.
    std::ofstream(file) << "say 'kept'\n";
    EXPECT_EQ(wb->command(622), CommandResult::Done);
    EXPECT_EQ(slurp(file), "say 'kept'\n");
    EXPECT_TRUE(shell.callsOf("fileDialog").empty());
}

// A macro body that makes one request and waits for its answer, as the function library does.
class MacroRunnerTest : public MacroCommandsTest {
protected:
    MacroRunner::Body requestingBody() {
        return [this](REXXSTRUCT* r) {
            // Starts at 1 so that an answer of 0 shows as a change.
            r->ReturnFlag = 1;
            // The reset has to precede the post: the other way round, a quick answer could be
            // wiped out and wait() would block.
            r->hev->reset();
            wb->queue().post({kMainWindow, WM_COMMAND, 203, 0});
            // Set after the reset, so a test that has seen it reads a post count the body no
            // longer disturbs.
            requested = true;
            r->hev->wait();
            answered = r->ReturnFlag.load();
        };
    }
    bool prepare(const std::string& file) {
        std::strncpy(wb->records().KovRexx.RunFile, file.c_str(), kRexxTextSize - 1);
        wb->records().KovRexx.IsRunning = 1;
        return true;
    }

    // Waits until the body has made its request (and reset the semaphore before it).
    void awaitRequest() const {
        // At least 5000 sleeps of 1 ms bound the wait, so a body that makes no request fails the
        // test's assertion instead of hanging it.
        for (int i = 0; i < 5000 && !requested; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // These are written and read on different threads, hence atomic. The -1 in answered means that
    // the body has not got past its wait.
    std::atomic<bool> requested = false;
    std::atomic<int> answered = -1;
    std::atomic<int> halts = 0;
};

TEST_F(MacroRunnerTest, RefusesASecondStartAndStopsTheRunningMacro) {
    // Held by pointer so that the test can destroy the runner while the workbench is still alive.
    auto thread = std::make_unique<MacroRunner>(
        *wb, [this](const std::string& f) { return prepare(f); }, requestingBody(),
        [this] { ++halts; });
    thread->attach(wb->registry());

    shell.scriptFiles({std::nullopt});
    EXPECT_EQ(wb->command(617), CommandResult::Refused);
    // A cancelled dialog ends the command before prepare() has stored a name.
    EXPECT_EQ(wb->records().KovRexx.RunFile[0], '\0');

    shell.scriptFiles({std::string("/m/run.cmd")});
    EXPECT_EQ(wb->command(617), CommandResult::Started);
    EXPECT_TRUE(thread->running());
    awaitRequest();
    ASSERT_TRUE(requested);
    // The first macro is blocked on this semaphore, so a second start that posted it would release
    // the macro with a false answer.
    const unsigned long posts = wb->records().hevKovRexx.postCount();
    shell.clearCalls();
    // Started is returned although nothing new is launched; the beep and the absent dialog tell
    // the two cases apart.
    EXPECT_EQ(wb->command(617), CommandResult::Started);
    EXPECT_TRUE(shell.callsOf("fileDialog").empty());
    ASSERT_EQ(shell.callsOf("beep").size(), 1u);
    EXPECT_EQ(shell.callsOf("beep")[0].a, 100);
    EXPECT_EQ(wb->records().hevKovRexx.postCount(), posts);

    thread.reset();  // closing the workbench
    EXPECT_GE(halts.load(), 1);
    // Destroying the runner released the waiting body, which found its flag changed from 1 to 0.
    EXPECT_EQ(answered.load(), 0);
}

TEST_F(MacroRunnerTest, AFinishedMacroMakesRoomForTheNext) {
    MacroRunner thread(
        *wb, [this](const std::string& f) { return prepare(f); },
        [](REXXSTRUCT*) {}, [this] { ++halts; });
    thread.attach(wb->registry());
    for (int run = 0; run < 2; ++run) {
        shell.scriptFiles({std::string("/m/run.cmd")});
        EXPECT_EQ(wb->command(617), CommandResult::Started);
        // The next 617 must not come while the body is still running, or it would count as a
        // second start and beep.
        while (thread.running()) {
            std::this_thread::yield();
        }
    }
    EXPECT_EQ(halts.load(), 0);
    EXPECT_TRUE(shell.callsOf("beep").empty());
}

// A halt can come before the interpreter listens for it (or be trapped by the macro): closing
// sends it again until the macro has ended. The body here ends only at the third halt.
TEST_F(MacroRunnerTest, StoppingRepeatsTheHaltUntilTheMacroEnds) {
    MacroRunner thread(
        *wb, [this](const std::string& f) { return prepare(f); },
        [this](REXXSTRUCT*) {
            while (halts.load() < 3) {
                std::this_thread::yield();
            }
        },
        [this] { ++halts; });
    ASSERT_EQ(thread.launch("/m/loop.cmd"), MacroRunner::Launch::Started);
    // Called directly, launch() does report the second start as refused, unlike command 617.
    EXPECT_EQ(thread.launch("/m/other.cmd"), MacroRunner::Launch::Refused);
    thread.stop();
    // stop() has returned, so the body must have seen its third halt and ended.
    EXPECT_FALSE(thread.running());
    EXPECT_GE(halts.load(), 3);
}

}  // namespace
}  // namespace kov::test
