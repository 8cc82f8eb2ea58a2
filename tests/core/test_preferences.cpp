/*
 * Checks how the settings file is found, read, saved and edited, using real files in a temporary
 * folder and a shell that records calls instead of opening windows. A typical test writes the file
 * as text, loads it into a PREFERENCES record, changes and saves that record, then judges the
 * result from the raw text or from a second record loaded afresh. Recent files, the workbench's
 * closing save and the preferences dialog go through the same storage. The path and default tests
 * also depend on environment variables, which belong to the whole process and must be set before
 * the call that reads them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <sstream>

#include "HeadlessShell.h"
#include "Preferences.h"
#include "TempDir.h"
#include "Workbench.h"

namespace kov::test {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder and no
// recorded calls. The "cfg" folder does not exist yet: a test that places something there by hand
// must create it first.
class Prefs : public ::testing::Test {
protected:
    Prefs() : tmp("kov-prefs"), dir(tmp.path()), ini(dir / "cfg" / "KOV.INI") {}

    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // text is on disk before a load follows.
    void write(const std::string& text) {
        fs::create_directories(ini.parent_path());
        std::ofstream(ini) << text;
    }
    // Gives an empty string when the file cannot be opened, and follows a symbolic link to its
    // target.
    std::string read() const {
        std::ifstream in(ini);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The order of these three matters: members are initialised as declared, dir takes its path
    // from tmp, and ini is built from dir.
    TempDir tmp;
    fs::path dir;
    fs::path ini;
    HeadlessShell shell;
};

TEST_F(Prefs, DefaultsWithoutAFile) {
    setenv("HOME", dir.c_str(), 1);
    setenv("VISUAL", "", 1);
    setenv("EDITOR", "nano", 1);
    PREFERENCES p;
    LoadKovIni(p, ini, shell);
    EXPECT_EQ(p.LoadingPath, dir.string());
    EXPECT_EQ(p.SavingPath, dir.string());
    EXPECT_EQ(p.MacroPath, dir.string());
    EXPECT_EQ(p.Editor, "nano");
    EXPECT_EQ(p.Filter, "*.*");
    EXPECT_EQ(p.xPos, 10);
    EXPECT_EQ(p.yPos, 10);
    EXPECT_EQ(p.cxClient, 600);
    EXPECT_EQ(p.cyClient, 450);
    EXPECT_EQ(p.Max_Dim_E, 10);
    EXPECT_EQ(p.SizeFlag, kSizeFlagMaximized);
    // Loading must not create the file, and a missing file is a normal start without a beep,
    // unlike an unusable one.
    EXPECT_FALSE(fs::exists(ini));
    EXPECT_TRUE(shell.calls().empty());
    unsetenv("EDITOR");
    PREFERENCES q;
    LoadKovIni(q, ini, shell);
    EXPECT_EQ(q.Editor, "xdg-open");
}

// Numbers skip leading blanks, take a sign and stop at the first character that is no digit: "
// -42abc" gives -42. Text without leading digits gives 0, not the default, so "x1" makes yPos 0,
// while the absent YSIZE keeps 450. XPOS=99 is ignored because it stands in another section.
TEST_F(Prefs, ValuesAndNumberRules) {
    write(
        "[other]\nXPOS=99\n[KOV]\nXPOS=  -42abc\nYPOS=x1\nXSIZE=+800\nMAXDIM=45\n"
        "CREATIONFLAGS=01\nFILTER=" +
        std::string(80, 'f') + "\nLOADINGPATH=/srv/series dir\n");
    PREFERENCES p;
    LoadKovIni(p, ini, shell);
    EXPECT_EQ(p.xPos, -42);
    EXPECT_EQ(p.yPos, 0);
    EXPECT_EQ(p.cxClient, 800);
    EXPECT_EQ(p.cyClient, 450);
    EXPECT_EQ(p.Max_Dim_E, kMaxDimLimit);  // held to the slider's range
    // "01" does not count as maximized although its decimal value is 1.
    EXPECT_EQ(p.SizeFlag, 0u);
    EXPECT_EQ(p.Filter.size(), 48u);
    EXPECT_EQ(p.LoadingPath, "/srv/series dir");
    // A number too large for an int stops at the largest int instead of wrapping round.
    EXPECT_EQ(DecimalValue("99999999999"), 2147483647);
    EXPECT_EQ(DecimalValue(" 7 "), 7);
}

TEST_F(Prefs, FigureSettingsOfThePlotRecordRoundTripWithTheirDefaults) {
    write("[KOV]\nXPOS=1\n");
    PLOTDATA pd;
    PREFERENCES p;
    // The figure settings live in the plot record, so this pointer must be set before loading or
    // saving for them to be carried along.
    p.pPlotData = &pd;
    // Set away from the default, so that the 1 expected below must have been written by the load.
    pd.LogY = 0;
    LoadKovIni(p, ini, shell);
    EXPECT_EQ(pd.LogY, 1);  // log y for the power spectrum
    EXPECT_EQ(pd.LineWidthPt, 0.0);
    EXPECT_FALSE(pd.SquarePictures);
    pd.LogY = 2;
    pd.LineWidthPt = 1.25;
    pd.SquarePictures = true;
    SavePosition(p, ini);
    PLOTDATA back;
    PREFERENCES q;
    q.pPlotData = &back;
    LoadKovIni(q, ini, shell);
    EXPECT_EQ(back.LogY, 2);
    EXPECT_DOUBLE_EQ(back.LineWidthPt, 1.25);
    EXPECT_TRUE(back.SquarePictures);
    EXPECT_NE(read().find("XPOS=1\n"), std::string::npos);
}

TEST_F(Prefs, RoundTripKeepsForeignLines) {
    write("; comment\n[KOV]\nXPOS=1\nOWNKEY=kept\n[other]\nA=b\n");
    PREFERENCES p;
    LoadKovIni(p, ini, shell);
    p.xPos = 120;
    p.yPos = -5;
    p.cxClient = 1024;
    // The extra bit is not stored: the file gets CREATIONFLAGS=1, which loads back as the
    // maximized flag alone.
    p.SizeFlag = kSizeFlagMaximized | 0x4;
    // A line break inside a value would start a forged XPOS line. Saving keeps just the part
    // before it, "/tmp/out".
    p.SavingPath = "/tmp/out\nXPOS=666";
    p.Editor = "/usr/bin/vi";
    SavePosition(p, ini);
    const std::string text = read();
    EXPECT_NE(text.find("; comment"), std::string::npos);
    EXPECT_NE(text.find("OWNKEY=kept"), std::string::npos);
    EXPECT_NE(text.find("[other]\nA=b"), std::string::npos);
    EXPECT_NE(text.find("CREATIONFLAGS=1\n"), std::string::npos);
    EXPECT_EQ(text.find("666"), std::string::npos);

    PREFERENCES q;
    LoadKovIni(q, ini, shell);
    EXPECT_EQ(q.xPos, 120);
    EXPECT_EQ(q.yPos, -5);
    EXPECT_EQ(q.cxClient, 1024);
    EXPECT_EQ(q.SizeFlag, kSizeFlagMaximized);
    EXPECT_EQ(q.SavingPath, "/tmp/out");
    EXPECT_EQ(q.Editor, "/usr/bin/vi");
    EXPECT_EQ(q.Max_Dim_E, p.Max_Dim_E);
}

TEST_F(Prefs, RecentFilesNewestFirstOnceAndAtMostEight) {
    EXPECT_TRUE(RecentFiles(ini).empty());
    write("[KOV]\nXPOS=7\n[other]\nRECENT1=not ours\n");
    // After ten files the list holds s10 down to s3. Moving s5 to the top keeps eight entries, and
    // the next new one pushes out s3, the oldest.
    for (int i = 1; i <= 10; ++i) {
        RememberRecentFile(ini, "/data/s" + std::to_string(i) + ".nld");
    }
    RememberRecentFile(ini, "/data/s5.nld");  // chosen again: moves to the top, not twice
    // Cut at the line break like other values, so the rest cannot pass for a second entry.
    RememberRecentFile(ini, "/data/bad\nRECENT2=x");
    const std::vector<std::string> expected{"/data/bad",      "/data/s5.nld",  "/data/s10.nld",
                                            "/data/s9.nld",   "/data/s8.nld",  "/data/s7.nld",
                                            "/data/s6.nld",   "/data/s4.nld"};
    EXPECT_EQ(RecentFiles(ini), expected);
    const std::string text = read();
    EXPECT_NE(text.find("XPOS=7\n"), std::string::npos);
    EXPECT_NE(text.find("[other]\nRECENT1=not ours"), std::string::npos);
    RememberRecentFile({}, "/data/nowhere.nld");  // no settings file: nothing to do
}

TEST_F(Prefs, FirstCloseCreatesTheFile) {
    {
        Workbench wb(shell, ini);
        wb.records().Pref.xPos = 33;
        // Nothing has created the "cfg" folder here, so the save on closing has to make it as well
        // as the file.
        wb.close();
    }
    ASSERT_TRUE(fs::exists(ini));
    PREFERENCES q;
    LoadKovIni(q, ini, shell);
    EXPECT_EQ(q.xPos, 33);
}

// Whatever stands where the file should be, the start never hangs, never eats memory and never
// leaves a preference at 0: an unusable file beeps and gives the defaults.
TEST_F(Prefs, UnusableFileBeepsAndGivesTheDefaults) {
    // make puts the obstacle at the proposed path and returns the path to load; the device case
    // ignores the proposal.
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> make;
    };
    // Each case defeats a simple reader: a fifo without a writer blocks on opening, /dev/zero
    // never ends and has no line breaks, and the last two exceed what is accepted. Both contain
    // MAXDIM=3, once after the long line and once before about 1.4 MB of padding, yet 10 is
    // expected: such a file is dropped whole, not used in part.
    const Case cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directories(p); return p; }},
        {"fifo", [](const fs::path& p) { mkfifo(p.c_str(), 0600); return p; }},
        {"device", [](const fs::path&) { return fs::path("/dev/zero"); }},
        {"long line", [](const fs::path& p) {
             std::ofstream(p) << "[KOV]\nXPOS=" << std::string(5000, '7') << "\nMAXDIM=3\n";
             return p;
         }},
        {"huge", [](const fs::path& p) {
             std::ofstream out(p);
             out << "[KOV]\nMAXDIM=3\n";
             for (int i = 0; i < 40000; ++i) {
                 out << "; padding line " << std::string(20, 'x') << "\n";
             }
             return p;
         }},
    };
    fs::create_directories(ini.parent_path());
    for (const Case& c : cases) {
        const fs::path file = c.make(dir / "cfg" / c.name);
        // Forgets the previous case's beep, so that exactly one is counted per case.
        shell.clearCalls();
        PREFERENCES p;
        LoadKovIni(p, file, shell);
        EXPECT_EQ(p.Max_Dim_E, 10) << c.name;
        EXPECT_EQ(p.xPos, 10) << c.name;
        EXPECT_EQ(p.Filter, "*.*") << c.name;
        const auto beeps = shell.callsOf("beep");
        ASSERT_EQ(beeps.size(), 1u) << c.name;
        EXPECT_EQ(beeps[0].a, 100);
    }
}

// Saving never replaces what is not a regular file, and never waits on it.
TEST_F(Prefs, SavingLeavesAnythingButARegularFileAlone) {
    fs::create_directories(ini.parent_path());
    // Opening a fifo for writing normally waits for a reader, and there is none: a plain open
    // would hang the test.
    ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
    PREFERENCES p;
    p.xPos = 5;
    SavePosition(p, ini);
    EXPECT_TRUE(fs::is_fifo(ini));
}

// The settings are written only to a regular file of the user's own: a symbolic link, another
// user's file or folder and a file under a missing home folder are left alone with a reason, no
// lock is left beside anything else, and reading still works.
TEST_F(Prefs, SavingRefusesWhatIsNotTheUsersOwnFile) {
    // Returns the reason for a refusal, empty if the file was written.
    const auto save = [](const fs::path& file) {
        PREFERENCES p;
        p.xPos = 42;
        std::string refusal;
        SavePosition(p, file, &refusal);
        return refusal;
    };
    fs::create_directories(dir / "real");
    std::ofstream(dir / "real" / "target") << "[OTHER]\nA=1\n";
    fs::create_directories(ini.parent_path());
    fs::create_symlink(dir / "real" / "target", ini);
    EXPECT_NE(save(ini).find("symbolic link"), std::string::npos);
    // Read through the link: the target still has its old text, without the 42.
    EXPECT_EQ(read(), "[OTHER]\nA=1\n");
    EXPECT_FALSE(fs::exists(dir / "real" / "target.lock"));
    PREFERENCES linked;
    LoadKovIni(linked, ini, shell);
    EXPECT_TRUE(shell.callsOf("beep").empty());

    const char* home = getenv("HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string oldHome = home != nullptr ? home : "";
    const fs::path missingHome = dir / "gone" / "home";
    setenv("HOME", missingHome.c_str(), 1);
    EXPECT_NE(save(missingHome / ".config" / "kovalin" / "KOV.INI").find("does not exist"),
              std::string::npos);
    // Not even the first missing folder may be created on the way to a home that does not exist.
    EXPECT_FALSE(fs::exists(dir / "gone"));
    setenv("HOME", oldHome.c_str(), 1);

    // Giving a file to another user needs root, so this part is skipped for ordinary users.
    if (geteuid() == 0) {
        const fs::path others = dir / "others" / "KOV.INI";
        fs::create_directories(others.parent_path());
        std::ofstream(others) << "[KOV]\nXPOS=1\n";
        ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
        EXPECT_NE(save(others).find("another user"), std::string::npos);
        EXPECT_FALSE(fs::exists(others.string() + ".lock"));
        // Now the folder changes hands too: a new file in it is refused, though no file there
        // names an owner yet.
        ASSERT_EQ(chown(others.parent_path().c_str(), 65534, 65534), 0);
        EXPECT_NE(save(others.parent_path() / "NEW.INI").find("another user"), std::string::npos);
        EXPECT_FALSE(fs::exists(others.parent_path() / "NEW.INI"));
    }
}

// An own file keeps its mode through a save.
TEST_F(Prefs, SavingKeepsTheFilesMode) {
    write("[KOV]\nXPOS=1\n");
    ASSERT_EQ(chmod(ini.c_str(), 0640), 0);
    PREFERENCES p;
    p.xPos = 9;
    std::string refusal;
    SavePosition(p, ini, &refusal);
    EXPECT_EQ(refusal, "");
    struct stat st {};
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    // The mask removes the file type bits, leaving the permission bits to compare.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(read().find("XPOS=9"), std::string::npos);
}

// Processes that save at the same time follow one another: the file stays whole, the lines of
// others survive and no temporary file is left behind.
TEST_F(Prefs, ConcurrentSavesLoseNothing) {
    write("[OTHER]\nKEEP=me\n");
    constexpr int kProcesses = 6;
    std::vector<pid_t> children;
    for (int c = 0; c < kProcesses; ++c) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            PREFERENCES p;
            for (int i = 0; i < 40; ++i) {
                // Number and letter both identify the writer: process 3 ends with xPos 339 and a
                // path of 'd's. A mixture of two saves would show as a mismatch.
                p.xPos = c * 100 + i;
                p.LoadingPath = std::string(200, static_cast<char>('a' + c));
                SavePosition(p, ini);
            }
            // Leaves without the fixture's destructors or exit handlers, which belong to the
            // parent; the child must not clean up the folder that the others still use.
            _exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string text = read();
    EXPECT_EQ(text.find("[OTHER]\nKEEP=me\n"), 0u) << text;
    PREFERENCES q;
    LoadKovIni(q, ini, shell);
    // Whichever process saves last, its last round is i = 39; xPos / 100 then tells which letter
    // the path must consist of.
    EXPECT_EQ(q.xPos % 100, 39);
    EXPECT_EQ(q.LoadingPath, std::string(200, static_cast<char>('a' + q.xPos / 100)));
    EXPECT_TRUE(shell.callsOf("beep").empty());
    for (const fs::directory_entry& e : fs::directory_iterator(ini.parent_path())) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "KOV.INI" || name == "KOV.INI.lock") << name;
    }
}

// KOV_INI names the file itself and comes first, then XDG_CONFIG_HOME, then .config under HOME.
// Each stronger variable is removed before the next is tried.
TEST_F(Prefs, IniPathFromTheEnvironment) {
    setenv("KOV_INI", "/etc/kov/custom.ini", 1);
    EXPECT_EQ(KovIniPath(), fs::path("/etc/kov/custom.ini"));
    unsetenv("KOV_INI");
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(KovIniPath(), fs::path("/cfg/kovalin/KOV.INI"));
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(KovIniPath(), fs::path("/home/u/.config/kovalin/KOV.INI"));
}

// The notebook edits its own copy: cancel returns 0 and leaves the record untouched, ok returns 1
// and writes the copy back. Limits apply on the way, so slider value 40 becomes 30 and a
// 300-character editor is cut to 255.
TEST_F(Prefs, NotebookWorksOnACopy) {
    PREFERENCES p;
    p.LoadingPath = "/a";
    {
        PreferencesNotebook nb(p);
        nb.fieldChanged(1603, "/b");
        EXPECT_EQ(nb.sliderMoved(40), "30");
        EXPECT_EQ(nb.cancel(), 0);
    }
    EXPECT_EQ(p.LoadingPath, "/a");
    PreferencesNotebook nb(p);
    nb.fieldChanged(1603, "/b");
    nb.fieldChanged(1611, std::string(300, 'e'));
    nb.sliderMoved(12);
    EXPECT_EQ(nb.ok(), 1);
    EXPECT_EQ(p.LoadingPath, "/b");
    EXPECT_EQ(p.Editor.size(), 255u);
    EXPECT_EQ(p.Max_Dim_E, 12);

    HeadlessShell shell2;
    Workbench wb(shell2);
    // The scripted dialog changes the record in both runs; the answer, false or true, decides
    // whether the workbench takes it over.
    shell2.scriptDialog(DLG_PREFERENCES,
                        {false, [](std::any& r) { std::any_cast<PREFERENCES&>(r).Max_Dim_E = 3; }});
    EXPECT_EQ(wb.command(506), CommandResult::Refused);
    EXPECT_NE(wb.records().Pref.Max_Dim_E, 3);
    shell2.scriptDialog(DLG_PREFERENCES,
                        {true, [](std::any& r) { std::any_cast<PREFERENCES&>(r).Max_Dim_E = 3; }});
    EXPECT_EQ(wb.command(506), CommandResult::Done);
    EXPECT_EQ(wb.records().Pref.Max_Dim_E, 3);
    // After the edited record is taken over, the pointer must still lead to the workbench's own
    // plot record, or the figure settings would be read and saved elsewhere.
    EXPECT_EQ(wb.records().Pref.pPlotData, &wb.records().PlotData);
}

}  // namespace
}  // namespace kov::test
