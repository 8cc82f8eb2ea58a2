/*
 * Tests how kov reads its command line, turns a macro's result into an exit status and logs its
 * beeps, and then how the built program behaves as a process of its own. The first tests call the
 * functions directly. The KovProgram tests write macros into a temporary folder, run the binary
 * through a shell with its settings file in that folder, and judge it by exit status and by the
 * output collected in out.txt. Those that need the macro interpreter are compiled only with
 * KOV_HAVE_KOVREXX. The functions at the end hand the sanitizers their suppressions.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <QElapsedTimer>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Beeper.h"
#include "CommandLine.h"
#include "SeriesFiles.h"
#include "TempDir.h"
#include "WindowProgram.h"

namespace kov::test {
namespace {

TEST(CommandLine, OptionsSeriesAndQtOptions) {
    // The Qt option "-platform" and its value "offscreen" must be neither an error nor a series,
    // so only s.nld is left in the list.
    const char* argv[] = {"kov", "-platform", "offscreen", "--macro", "m.rex", "--exit", "s.nld"};
    const CommandLine line = ParseCommandLine(7, argv);
    EXPECT_TRUE(line.error.empty());
    EXPECT_EQ(line.macro, "m.rex");
    EXPECT_TRUE(line.exitAfterMacro);
    EXPECT_EQ(line.series, std::vector<std::string>{"s.nld"});

    // After "--" words are no longer options, so "--exit" is taken as the name of a series.
    const char* dashes[] = {"kov", "--", "--exit"};
    EXPECT_EQ(ParseCommandLine(3, dashes).series, std::vector<std::string>{"--exit"});
    const char* unknown[] = {"kov", "--frobnicate"};
    EXPECT_FALSE(ParseCommandLine(2, unknown).error.empty());
    // "--exit" needs a macro to wait for, and "--macro" needs a file name; either one alone is an
    // error.
    const char* exitAlone[] = {"kov", "--exit"};
    EXPECT_FALSE(ParseCommandLine(2, exitAlone).error.empty());
    const char* missing[] = {"kov", "--macro"};
    EXPECT_FALSE(ParseCommandLine(2, missing).error.empty());
}

TEST(MacroExitStatus, ReturnCodesErrorsAndFailedStarts) {
    // A status has room for 0 to 255 only, so 300 and -1 both become 255. A negative start code is
    // an interpreter error and gives its positive number, -35 becoming 35; a macro that never
    // started gives 2.
    const struct {
        bool started;
        long startRc;
        long returnCode;
        int status;
    } cases[] = {{true, 0, 7, 7},
                 {true, 0, 300, 255},
                 {true, 0, -1, 255},
                 {true, -35, 0, 35},
                 {false, 0, 0, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(MacroExitStatus(c.started, c.startRc, c.returnCode), c.status) << c.returnCode;
    }
}

TEST(Beeper, RecordsEveryCallAndAppendsItToTheLog) {
    TempDir dir("kovwin");
    const std::string log = (dir / "beeps.log").string();
    // The first line is there to show that the log is appended to, not replaced. The temporary
    // stream closes at the end of the statement, so the line is in the file before the beeper
    // writes.
    std::ofstream(log) << "earlier\n";
    setenv("KOV_BEEP_LOG", log.c_str(), 1);
    {
        // The inner block ends the beeper's life before the log is read back.
        Beeper beeper(Beeper::Output::Silent);
        beeper.beep(400, 100);
        beeper.alarm(AlarmKind::Note);
        // Joining at once fixes the order: the call from the other thread is recorded last and is
        // complete before the list is compared.
        std::thread([&beeper] { beeper.beep(100, 100); }).join();
        EXPECT_EQ(beeper.calls(),
                  (std::vector<std::string>{"beep 400 100", "alarm note", "beep 100 100"}));
    }
    // Later tests in this process must not inherit a log path in a folder that goes away with this
    // test.
    unsetenv("KOV_BEEP_LOG");
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    EXPECT_EQ(lines,
              (std::vector<std::string>{"earlier", "beep 400 100", "alarm note", "beep 100 100"}));
}

#if defined(__SANITIZE_THREAD__)
// The kov process's Qt thread pool races where the sanitizer cannot see, as in this process.
constexpr char kChildSanitizer[] =
    "TSAN_OPTIONS=suppressions='" KOV_SOURCE_PATH "/tests/plot/tsan-qt.supp' ";
#else
constexpr char kChildSanitizer[] = "";
#endif

// Runs the kov program offscreen; returns its exit status.
int runKov(const TempDir& dir, const std::string& arguments) {
    // The settings file lies in the test's folder, so a run leaves the user's own settings alone.
    // Both output streams go to out.txt, which each run overwrites. The arguments are pasted into
    // the shell line as they are, so callers quote their paths.
    const std::string command = std::string(kChildSanitizer) +
                                "QT_QPA_PLATFORM=offscreen KOV_INI='" + (dir / "KOV.INI").string() +
                                "' KOV_BEEP_LOG= '" KOV_BINARY "' " + arguments + " >'" +
                                (dir / "out.txt").string() + "' 2>&1";
    const int raw = std::system(command.c_str());
    // system() returns a wait status, not the exit code itself. Where there was no normal exit the
    // result is -1, which no test expects.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A file that cannot be opened gives an empty string, so a caller may poll for output before the
// file exists.
std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(KovProgram, VersionHelpAndUsage) {
    TempDir dir("kovwin");
    EXPECT_EQ(runKov(dir, "--version"), 0);
    EXPECT_EQ(slurp(dir / "out.txt"), "kov 0.2.0\n");
    EXPECT_EQ(runKov(dir, "--help"), 0);
    EXPECT_NE(slurp(dir / "out.txt").find("usage: kov"), std::string::npos);
    EXPECT_EQ(runKov(dir, "--nonsense"), 2);
    EXPECT_NE(slurp(dir / "out.txt").find("usage: kov"), std::string::npos);
}

#ifdef KOV_HAVE_KOVREXX
TEST(KovProgram, MacroExitReportsTheMacrosStatus) {
    TempDir dir("kovwin");
    const std::string series = WriteSineSeries(dir / "s.nld", 512, 1);
    // Unlimited, 300 would reach the shell as 44, its remainder by 256; the program reports 255
    // instead. The unfinished expression is interpreter error 36, and that number becomes the
    // status.
    const struct {
        const char* body;
        int status;
    } cases[] = {{"say 'hello'\nexit 7\n", 7}, {"exit 300\n", 255}, {"x = (\n", 36}};
    for (const auto& c : cases) {
        // The temporary stream is closed when this statement ends, so the macro is complete on
        // disk before kov starts.
        std::ofstream(dir / "m.rex") << "/* */\n" << c.body;
        EXPECT_EQ(runKov(dir, "--macro '" + (dir / "m.rex").string() + "' --exit '" + series + "'"),
                  c.status)
            << c.body << slurp(dir / "out.txt");
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "KOV.INI"));  // closed as 109 does
    EXPECT_EQ(runKov(dir, "--macro '" + (dir / "missing.rex").string() + "' --exit"), 2);
}

// With --exit the output window goes with the program: what the macro says reaches the console
// too, in visual mode or not, and an interpreter error goes to standard error.
TEST(KovProgram, MacroOutputReachesTheConsoleWithExit) {
    TempDir dir("kovwin");
    const struct {
        const char* body;
        const char* said;
    } cases[] = {{"'VISUALMODE ON'\nsay 'in visual mode'\nexit 0\n", "in visual mode"},
                 {"say 'plain'\nexit 0\n", "plain"},
                 {"x = (\n", "Error 36"}};
    for (const auto& c : cases) {
        std::ofstream(dir / "m.rex") << "/* */\n" << c.body;
        // The status is not looked at, because the case with the syntax error does not end with 0.
        runKov(dir, "--macro '" + (dir / "m.rex").string() + "' --exit");
        EXPECT_NE(slurp(dir / "out.txt").find(c.said), std::string::npos)
            << c.body << slurp(dir / "out.txt");
    }
}

TEST(KovProgram, MacroWaitsForItsJobsAndSeesTheLoadedSeries) {
    TempDir dir("kovwin");
    const std::string series = WriteSineSeries(dir / "s.nld", 1024, 1);
    std::ofstream(dir / "m.rex") << "/* */\n"
                                 << "rc = CALCAUTOCORRELATION()\n"
                                 << "say 'acf' rc\n"
                                 << "exit 0\n";
    EXPECT_EQ(runKov(dir, "--macro '" + (dir / "m.rex").string() + "' --exit '" + series + "'"), 0)
        << slurp(dir / "out.txt");
    EXPECT_NE(slurp(dir / "out.txt").find("acf"), std::string::npos);
}

// A termination signal after a macro has run ends the idle program as Exit does: settings
// saved, the exchange's socket removed, the status 128 + the signal.
TEST(KovProgram, TerminationSignalAfterAMacroClosesCleanly) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        TempDir dir("kovwin");
        std::ofstream(dir / "m.rex") << "/* */\nsay 'ready'\nexit 0\n";
        const std::filesystem::path socket = dir / "exchange.sock";
        // The two exec steps replace the shell by env and env by kov, so the spawned pid is kov's
        // own and the signal reaches it and not a shell. Without "--exit" the program stays open
        // after the macro.
        const std::string command = "exec env QT_QPA_PLATFORM=offscreen KOV_BEEP_LOG= KOV_INI='" +
                                    (dir / "KOV.INI").string() + "' KOV_EXCHANGE='" +
                                    socket.string() + "' '" KOV_BINARY "' --macro '" +
                                    (dir / "m.rex").string() + "' >'" + (dir / "out.txt").string() +
                                    "' 2>&1";
        const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ),
                  0);
        // Waits up to 1000 times 20 ms, about 20 seconds, until the macro has spoken and the
        // socket exists. Only then can its later absence prove that it was removed.
        for (int i = 0; i < 1000 && (slurp(dir / "out.txt").find("ready") == std::string::npos ||
                                     !std::filesystem::exists(socket));
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // "ready" is written while the macro is still running; the pause gives it time to finish
        // so that the signal meets an idle program.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(::kill(pid, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A process killed by the signal's default action would not count as exited, so this tells
        // an orderly end from a sudden one. SIGTERM, number 15, must then give 143.
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal << " ended kov by signal "
                                       << WTERMSIG(status) << slurp(dir / "out.txt");
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << slurp(dir / "out.txt");
        EXPECT_TRUE(std::filesystem::exists(dir / "KOV.INI")) << signal;
        EXPECT_FALSE(std::filesystem::exists(socket)) << signal;
    }
}
#endif

}  // namespace
}  // namespace kov::test

// Under the leak checker: the font library keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// Under the thread sanitizer: Qt's own locks are futexes the sanitizer does not see, so its
// queued-call and event internals look racy; only Qt's libraries are named here.
extern "C" const char* __tsan_default_suppressions() {
    // The list takes one suppression per line, hence the line breaks inside the string.
    return "race:libQt6Core.so\nrace:libQt6Gui.so\nrace:libQt6Widgets.so\n";
}
