/*
 * Runs the eval and flow commands of kovcli as separate processes and checks their output, exit
 * status and files. The flow tests read the written series back with the loaders, and one compares
 * it value by value with a run of the same integrator inside the test. Refused or diverging runs
 * must leave no file behind, which is why each flow test starts from a scratch path that is known
 * to be empty.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Kovcli.h"
#include "TempDir.h"
#include "flow.h"
#include "load.h"

namespace {

using kov::test::CliRun;
using kov::test::RunKovcli;

TEST(KovcliEval, PrintsTheValueOrTheParserErrorOnStandardError) {
    struct Case {
        const char* args;
        const char* out;
        int status;
        // Defaults to empty, so the cases that succeed also require that nothing goes to standard
        // error.
        const char* err = "";
    };
    // The minus sign binds tighter than the power, so -2 ^ 2 is (-2) ^ 2 = 4. Dividing by zero is
    // a value, not an error. Error positions count from 1 and may lie just past the end: "(1 + 2"
    // has six characters and fails at 7.
    const Case cases[] = {
        {"eval '1 + 2 * 3'", "7\n", 0},
        {"eval 'x * y + z' --x 2 --y 3 --z 0.5", "6.5\n", 0},
        {"eval --z 4 'sqrt z'", "2\n", 0},
        {"eval '-2 ^ 2'", "4\n", 0},
        {"eval 'PI'", "3.1415926535897931\n", 0},
        {"eval '1/0'", "inf\n", 0},
        {"eval '2 3'", "", 1, "ERROR: (3) at 3 - Eingabefehler: Kein Operator\n"},
        {"eval ''", "", 1, "ERROR: (3) at 1 - Eingabefehler: Zahl erwartet\n"},
        {"eval '(1 + 2'", "", 1, "ERROR: (3) at 7 - Eingabefehler: Klammmer erwartet\n"},
        {"eval", "", 2},
        {"eval 1 --x", "", 2},
        {"eval 1 --x abc", "", 2},
        {"eval 1 2", "", 2},
    };
    const kov::test::TempDir dir("kovcli-eval");
    for (const Case& c : cases) {
        const CliRun run = kov::test::RunKovcliIn(dir.path(), c.args);
        EXPECT_EQ(run.out, c.out) << c.args;
        EXPECT_EQ(run.status, c.status) << c.args;
        // For usage errors only the status is fixed; their message is not compared.
        if (c.status != 2) {
            EXPECT_EQ(run.err, c.err) << c.args;
        }
    }
}

// A scratch file name of this test process, removed at the end of its scope.
struct ScratchFile {
    std::string path;
    explicit ScratchFile(const char* suffix)
        : path((std::filesystem::temp_directory_path() /
                ("kovcli_flow_" + std::to_string(getpid()) + suffix))
                   .string()) {
        // Clears a leftover from an earlier process with the same id, which would otherwise break
        // the checks that no file was written.
        std::filesystem::remove(path);
    }
    ~ScratchFile() { std::filesystem::remove(path); }
};

TEST(KovcliFlow, WritesTheGeneratedSeriesAsNld) {
    ScratchFile file(".ts.nld");
    const CliRun run = RunKovcli("flow --size 300 -o '" + file.path + "'");
    ASSERT_EQ(run.status, 0);
    kov::HEADER header;
    header.FileName = file.path;
    const kov::BlockPtr loaded = kov::LoadNLD(header);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(header.Size, 300);
    EXPECT_EQ(header.ndim, 3);

    kov::DEQ deq;
    // Only the size is set, so the comparison also ties the defaults of the command to those of
    // DEQ. A change to one side alone fails here.
    deq.ndata = "300";
    kov::FlowEngine engine;
    const kov::FlowResult expected = kov::RungeKutta(deq, engine, {}, {});
    ASSERT_EQ(expected.status, kov::FlowStatus::Done);
    for (std::size_t i = 0; i < expected.series->size(); ++i) {
        ASSERT_EQ((*loaded)[i], (*expected.series)[i]) << i;
    }
}

TEST(KovcliFlow, AsciiTableFromGivenSystemAndStart) {
    ScratchFile file(".ts.ascii");
    const CliRun run = RunKovcli(
        "flow --x '-x' --y '0' --z '1' --size 4 --accuracy 1e-6 --dt 0.01 "
        "--start 2,-1,0.5 --ascii -o '" +
        file.path + "'");
    ASSERT_EQ(run.status, 0);
    kov::HEADER header;
    header.FileName = file.path;
    const kov::BlockPtr loaded = kov::LoadASCII(header);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(header.Size, 4);
    ASSERT_EQ(header.ndim, 3);
    EXPECT_EQ((*loaded)[0], 2.0);
    EXPECT_EQ((*loaded)[1], -1.0);
    EXPECT_EQ((*loaded)[2], 0.5);
    // Values lie row by row, three to a row, so 3 is x in the second row and 9 to 11 are the last
    // row. With x' = -x, y' = 0 and z' = 1, x falls, y stays at -1 and z grows from 0.5.
    EXPECT_LT((*loaded)[9], (*loaded)[3]);
    EXPECT_EQ((*loaded)[10], -1.0);
    EXPECT_GT((*loaded)[11], 0.5);
}

TEST(KovcliFlow, RefusesWhatTheInputCheckRefuses) {
    ScratchFile file(".ts.nld");
    const char* refused[] = {"--size 0",         "--size -5",    "--size abc",
                             "--accuracy 1e-50", "--accuracy 0", "--dt 0",
                             "--y ''",           "--z ''",       "--x '-(y+z'"};
    for (const char* args : refused) {
        const CliRun run = RunKovcli("flow " + std::string(args) + " -o '" + file.path + "'");
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_FALSE(std::filesystem::exists(file.path)) << args;
    }
    EXPECT_EQ(RunKovcli("flow --size 5").status, 2);
    EXPECT_EQ(RunKovcli("flow --start 1,2 -o '" + file.path + "'").status, 2);
    // Unlike "abc", a number followed by letters is accepted. This run succeeds, so it has to come
    // after the checks that no file exists.
    EXPECT_EQ(RunKovcli("flow --size 12abc -o '" + file.path + "'").status, 0);
}

// A flow that leaves the finite numbers is no series: the run stops there and writes nothing.
TEST(KovcliFlow, StopsAtTheFirstStateThatIsNotFinite) {
    ScratchFile file(".ts.nld");
    // These reach infinity or NaN in different ways: growth, division by zero, a logarithm outside
    // its domain, and overflow, as 1e308 squared is far beyond the largest double of about
    // 1.8e308.
    const char* blownUp[] = {"--x 'exp(x)'", "--x '1/0'", "--x 'ln(-1)'",
                             "--start 1e308,1e308,1e308", "--start 1e308,0,0 --x 'x*x'"};
    for (const char* args : blownUp) {
        // The order of the redirections matters: standard error goes to the pipe first, and only
        // then is standard output dropped. The other way round both would be lost.
        const std::string command = std::string(KOVCLI_PATH) + " flow " + args + " -o '" +
                                    file.path + "' 2>&1 >/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string err;
        char chunk[256];
        while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
            err += chunk;
        }
        // pclose returns a wait status, from which WEXITSTATUS takes the exit code.
        const int raw = pclose(pipe);
        EXPECT_EQ(WEXITSTATUS(raw), 1) << args;
        EXPECT_NE(err.find("is not a finite number"), std::string::npos) << args << ": " << err;
        EXPECT_FALSE(std::filesystem::exists(file.path)) << args;
    }
}

}  // namespace
