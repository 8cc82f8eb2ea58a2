/*
 * Drives the output window and its slot by direct calls, with no real window on screen. Text goes
 * into the shared rexx.MleText and is then announced by a message. The post count of hevMle stands
 * for the answers a waiting macro would get, so it is checked both where it must rise and where it
 * must stay. hwndRexx shows whether a window is there: set on construction, 0 after closing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "RexxOutputWindow.h"
#include "Slurp.h"
#include "TempDir.h"

namespace kov::test {
namespace {

namespace fs = std::filesystem;
using Rect = RexxOutputWindow::Rect;

// The Save button of the template: 177,10 40 x 14.
constexpr Rect kSave{177, 10, 40, 14};

class OutputWindowTest : public ::testing::Test {
protected:
    // The old folder is read in the initializer list, before the body changes the current one. The
    // post and reset leave a count of 0, on which the absolute counts in the tests rest.
    OutputWindowTest() : tmp("kov-rexxout"), old(fs::current_path()) {
        fs::current_path(tmp.path());
        setenv("KOV_TRACE_DIR", tmp.path().c_str(), 1);
        hevMle.post();
        hevMle.reset();
        // Both effects write into the fixture, which outlives the windows because those are locals
        // of the test bodies.
        effects.copyToClipboard = [this](const std::string& t) { clipboard = t; };
        effects.saveFailed = [this](const std::string& why) { failure = why; };
    }
    // The body runs before the members are destroyed, so the process has already left the folder
    // when tmp goes.
    ~OutputWindowTest() override { fs::current_path(old); }

    // The message carries no text, so the buffer must be filled first. A line longer than
    // kRexxTextSize - 1 bytes would be cut.
    void say(RexxOutputWindow& w, const std::string& line) {
        std::snprintf(rexx.MleText, kRexxTextSize, "%s", line.c_str());
        w.handle({kRexxOutputWindow, kRexxMsgAppend, 0, 0});
    }

    TempDir tmp;
    fs::path old;
    REXXSTRUCT rexx;
    EventSemaphore hevMle{"\\SEM32\\REXXMLE"};
    RexxOutputWindow::Effects effects;
    std::string clipboard;
    std::string failure;
};

TEST_F(OutputWindowTest, LaysOutTheControlsForEverySize) {
    RexxOutputWindow w(rexx, hevMle, kSave, effects);
    for (const auto& [cx, cy] : {std::pair{309, 118}, std::pair{620, 400}}) {
        const RexxOutputWindow::Layout l = w.layout(cx, cy, 12);
        // For 309 x 118 the edit field is 289 wide and 52 high, the last 12 being the third
        // argument of layout. Help, Copy and Save start at 249, 199 and 149, so the template's x
        // of 177 is not kept.
        EXPECT_EQ(l.edit, (Rect{10, 44, cx - 20, cy - 54 - 12}));
        EXPECT_EQ(l.help, (Rect{cx - 60, 10, 40, 14}));
        EXPECT_EQ(l.copy, (Rect{cx - 110, 10, 40, 14}));
        EXPECT_EQ(l.save, (Rect{cx - 160, 10, 40, 14}));
        // Right-aligned with 10-unit gaps.
        EXPECT_EQ(l.copy.x + l.copy.cx + 10, l.help.x);
        EXPECT_EQ(l.save.x + l.save.cx + 10, l.copy.x);
    }
    // The y axis is turned over: 118 - 44 - 52 = 22.
    EXPECT_EQ((Rect{10, 44, 289, 52}).topDown(118), (Rect{10, 22, 289, 52}));
}

TEST_F(OutputWindowTest, HandshakesPostExactlyWhereTheMacroWaits) {
    {
        RexxOutputWindow w(rexx, hevMle, kSave, effects);
        EXPECT_EQ(rexx.hwndRexx.load(), kRexxOutputWindow);
        EXPECT_FALSE(w.saveEnabled());
        EXPECT_EQ(hevMle.postCount(), 0u);
        w.painted();
        // A repeated paint must not post again, or the macro would find an answer it has not yet
        // asked for.
        w.painted();
        EXPECT_EQ(hevMle.postCount(), 1u);
        say(w, "one\n");
        say(w, "two\n");
        EXPECT_EQ(hevMle.postCount(), 3u);
        EXPECT_EQ(w.text(), "one\ntwo\n");
        w.handle({kRexxOutputWindow, kRexxMsgEnded, 0, 0});
        EXPECT_TRUE(w.saveEnabled());
        EXPECT_TRUE(w.copyEnabled());
        // The end message enables the buttons but posts nothing.
        EXPECT_EQ(hevMle.postCount(), 3u);
        w.handle({kRexxOutputWindow, kRexxWmCommand, kRexxWinCopy, 0});
        EXPECT_EQ(clipboard, "one\ntwo\n");
        EXPECT_EQ(hevMle.postCount(), 4u);
        w.command(kRexxWinClose);
        EXPECT_EQ(w.result(), 1);
        EXPECT_EQ(hevMle.postCount(), 5u);
        EXPECT_EQ(rexx.hwndRexx.load(), 0);
    }
    RexxOutputWindow esc(rexx, hevMle, kSave, effects);
    // The reset drops the 5 posts of the first window, so the 0 below belongs to Esc alone.
    hevMle.reset();
    esc.command(kRexxWinEsc);
    EXPECT_EQ(esc.result(), 0);
    EXPECT_EQ(hevMle.postCount(), 0u);
    EXPECT_EQ(rexx.hwndRexx.load(), 0);
}

TEST_F(OutputWindowTest, SaveWritesExactlyTheShownText) {
    RexxOutputWindow w(rexx, hevMle, kSave, effects);
    say(w, "Grüße 1\n");
    say(w, "last line without newline");
    {
        // The old log is longer than the new text, so a save that did not truncate would leave a
        // tail behind.
        std::FILE* f = std::fopen("KOV.LOG", "w");
        std::fputs("an older and much longer log that must go entirely\n", f);
        std::fclose(f);
    }
    // Preset to 1, so that a failed save would show as 0.
    rexx.ReturnFlag = 1;
    w.command(kRexxWinSave);
    EXPECT_EQ(slurp("KOV.LOG"), "Grüße 1\nlast line without newline");
    EXPECT_EQ(rexx.ReturnFlag, 1);
    EXPECT_TRUE(failure.empty());

    // A folder that refuses new files: a message, ReturnFlag 0, and still the post.
    fs::create_directory("locked");
    // Changed while the window is open: the folder is looked up at each save, not once at
    // construction.
    setenv("KOV_TRACE_DIR", "locked", 1);
    ::chmod("locked", 0500);
    const unsigned long before = hevMle.postCount();
    w.command(kRexxWinSave);
    ::chmod("locked", 0700);
    // Root ignores the permission bits and can write anyway, so only the post is checked then.
    if (::geteuid() != 0) {
        EXPECT_FALSE(failure.empty());
        EXPECT_EQ(rexx.ReturnFlag, 0);
    }
    EXPECT_EQ(hevMle.postCount(), before + 1);
}

TEST_F(OutputWindowTest, SlotRaisesAnOpenWindowAndAnswersForAGoneOne) {
    RexxOutputSlot slot(rexx, hevMle);
    EXPECT_TRUE(slot.open(kSave, effects));
    EXPECT_EQ(hevMle.postCount(), 0u);
    EXPECT_FALSE(slot.open(kSave, effects));  // VISUALMODE ON again: answered at once
    EXPECT_EQ(hevMle.postCount(), 1u);

    // Esc clears hwndRexx, but the slot goes on answering late messages: an append gets its post,
    // the end message none.
    slot.window()->command(kRexxWinEsc);
    EXPECT_EQ(rexx.hwndRexx.load(), 0);
    // A SAY line posted before Esc arrives afterwards: answered, not lost in a wait.
    slot.deliver({kRexxOutputWindow, kRexxMsgAppend, 0, 0});
    EXPECT_EQ(hevMle.postCount(), 2u);
    slot.deliver({kRexxOutputWindow, kRexxMsgEnded, 0, 0});
    EXPECT_EQ(hevMle.postCount(), 2u);

    // Only after closed() does open() build a window again instead of just answering.
    slot.closed();
    EXPECT_EQ(slot.window(), nullptr);
    EXPECT_TRUE(slot.open(kSave, effects));
    EXPECT_EQ(rexx.hwndRexx.load(), kRexxOutputWindow);
    slot.closed();
    EXPECT_EQ(rexx.hwndRexx.load(), 0);
}

}  // namespace
}  // namespace kov::test
