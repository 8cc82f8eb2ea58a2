// SIGINT, SIGTERM and SIGHUP during kovcli macro: the macro halts (its handler runs when it traps the
// condition) and the process ends on its own with the macro's result or 128 + the signal.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include "SeriesFiles.h"
#include "Slurp.h"
#include "TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct SignalCase {
    const char* name;
    const char* macro;  // says "ready" just before the step the signal interrupts
    int signal;
    int status;          // expected exit status
    const char* output;  // expected in the standard output
    bool busy = false;   // the macro spins in the interpreter without calling out
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

#if defined(__SANITIZE_THREAD__)
// The thread sanitizer holds a signal back until the receiving thread calls a function it
// intercepts, which an interpreter spinning in its own uninstrumented code never does.
constexpr bool kSignalsWaitForACall = true;
// Everything, the stop of a job included, runs several times slower under it.
constexpr std::chrono::seconds kEndWithin{20};
#else
constexpr bool kSignalsWaitForACall = false;
constexpr std::chrono::seconds kEndWithin{5};
#endif

// The macro's standard input is a pipe the test keeps open, so QUERY really waits.
class KovcliSignals : public ::testing::TestWithParam<SignalCase> {
protected:
    KovcliSignals() : tmp("kovcli-signals"), dir(tmp.path()) {}

    pid_t start(const std::string& macro) {
        std::ofstream(dir / "m.cmd") << macro;
        if (::pipe(m_input) != 0) {
            return -1;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, m_input[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, m_input[1]);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (dir / "out.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir / "err.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::setenv("KOV_INI", (dir / "KOV.INI").c_str(), 1);
        const std::string program = KOVCLI_PATH;
        const std::string macroPath = (dir / "m.cmd").string();
        const std::string seriesPath = (dir / "s.ts.nld").string();
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("macro"),
                        const_cast<char*>(macroPath.c_str()),
                        const_cast<char*>(seriesPath.c_str()), nullptr};
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(m_input[0]);
        return pid;
    }

    ~KovcliSignals() override { ::close(m_input[1]); }

    bool saidReady() const { return kov::test::slurp(dir / "out.txt").find("ready") != std::string::npos; }

    // The wait status once the child has ended; -1 when it is still running after `limit` (it
    // is killed then).
    static int waitFor(pid_t pid, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                return status;
            }
            std::this_thread::sleep_for(10ms);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }

    kov::test::TempDir tmp;
    fs::path dir;
    int m_input[2] = {-1, -1};
};

TEST_P(KovcliSignals, HaltsTheMacroAndEndsCleanly) {
    const SignalCase& c = GetParam();
    if (c.busy && kSignalsWaitForACall) {
        GTEST_SKIP() << "signals reach a spinning interpreter only after its next call out";
    }
    kov::test::WriteSineSeries(dir / "s.ts.nld", 65536, 1);
    const pid_t pid = start(c.macro);
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 500 && !saidReady(); ++i) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(saidReady()) << kov::test::slurp(dir / "err.txt");
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(::kill(pid, c.signal), 0);
    // Well inside the time the interrupted step would take on its own (the fill factor of 65536
    // rows runs for seconds, the loop and the QUERY forever).
    const int status = waitFor(pid, kEndWithin);
    ASSERT_NE(status, -1) << "still running";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.status) << kov::test::slurp(dir / "err.txt");
    EXPECT_NE(kov::test::slurp(dir / "out.txt").find(c.output), std::string::npos)
        << kov::test::slurp(dir / "out.txt");
}

constexpr char kLoop[] = "say 'ready'\ndo forever\n  nop\nend\n";
constexpr char kTrapped[] =
    "signal on halt\nsay 'ready'\ndo forever\n  nop\nend\nhalt:\nsay 'halted' condition('C')\n"
    "return 7\n";
constexpr char kQuery[] = "say 'ready'\nsay 'answer' QUERY('Value?', 'x')\nreturn 3\n";
constexpr char kJob[] = "say 'ready'\nsay 'job' CALCFILLFACTOR()\nreturn 5\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, KovcliSignals,
    ::testing::Values(SignalCase{"LoopTerm", kLoop, SIGTERM, 143, "ready", true},
                      SignalCase{"LoopInt", kLoop, SIGINT, 130, "ready", true},
                      SignalCase{"LoopHup", kLoop, SIGHUP, 129, "ready", true},
                      SignalCase{"WaitingJobHup", kJob, SIGHUP, 129, "ready"},
                      SignalCase{"TrappedHaltReturns", kTrapped, SIGINT, 7, "halted HALT", true},
                      SignalCase{"WaitingQuery", kQuery, SIGTERM, 143, "ready"},
                      SignalCase{"WaitingJob", kJob, SIGTERM, 143, "ready"}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

}  // namespace
