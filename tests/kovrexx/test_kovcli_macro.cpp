// kovcli macro end to end: real macros against the windowless workbench.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Kovcli.h"
#include "SeriesFiles.h"
#include "TempDir.h"
#include "load.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using kov::test::CliRun;
using kov::test::slurp;

class KovcliMacro : public ::testing::Test {
protected:
    KovcliMacro() : tmp("kovcli-macro"), dir(tmp.path()) {}

    // An NLD series of rows x cols, a sine per column.
    std::string series(const std::string& name, int rows, int cols) {
        return kov::test::WriteSineSeries(dir / name, rows, cols);
    }

    void macro(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
    }

    // Runs kovcli macro in the test folder with the given arguments and standard input.
    CliRun run(const std::string& args, const std::string& input = "") {
        std::ofstream(dir / "in.txt") << input;
        return kov::test::RunKovcliIn(dir, "macro " + args, "<in.txt");
    }

    kov::test::TempDir tmp;
    fs::path dir;
};

TEST_F(KovcliMacro, LoadsComputesAndSavesTheAutocorrelation) {
    series("s1.ts.nld", 1024, 2);
    macro("acf.cmd",
          "if LOADTS('s1.ts.nld') <> 0 then exit 10\n"
          "say GETTSLENGTH() GETTSDIM()\n"
          "say CALCAUTOCORRELATION() CALCAUTOCORRELATION()\n"
          "say GETACFMIN(3, 1)\n"
          "say SAVETS(1 + 2 + 128, 0, 'res.ts.nld')\n"
          "return 7\n");
    const CliRun r = run("acf.cmd");
    EXPECT_EQ(r.status, 7) << r.err;
    // The second request is refused: the autocorrelation is computed already.
    EXPECT_EQ(r.out, "1024 2\n0 1\n6\n0\n");
    for (const char* file : {"res.ts.nld", "res.acf.nld", "res.fft.nld"}) {
        EXPECT_TRUE(fs::exists(dir / file)) << file;
    }
    kov::HEADER h;
    h.FileName = (dir / "res.acf.nld").string();
    const kov::BlockPtr acf = kov::LoadNLD(h);
    ASSERT_TRUE(acf);
    EXPECT_EQ(h.ndim, 2);
    EXPECT_DOUBLE_EQ((*acf)[0], 1.0);
}

TEST_F(KovcliMacro, StartUpSeriesAndFunctionsNotBuiltYet) {
    series("s2.ts.nld", 512, 3);
    macro("m.cmd",
          "say GETTSLENGTH() GETTSDIM()\n"
          "say CALCLYAPUNOV() CALCKOLMOGOROV() GETLYAPUNOVEXPONENTS()\n"
          "say PLOT1D(1) PLOTFUNCTION(8) UPDATESCREEN()\n"
          "say SETVIEWPORT(30, 60) GETVIEWPORT(0) GETVIEWPORT(1)\n"
          "say SETTITLETEXT(copies('t', 80)) SETMAXDIMENSION(12) GETMAXDIMENSION()\n"
          "say SETTSLENGTH(256) SETTSOFFSET(256) GETTSLENGTH()\n"
          "say SETDELAY(0) SETEMBEDDINGDIM(3)\n"
          "'VISUALMODE ON'\n"
          "say 'rc' rc\n"
          "'VISUALMODE OFF'\n"
          "say SAVEOUTPUT()\n");
    const CliRun r = run("m.cmd s2.ts.nld");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "512 3\n"
              "1 1 0\n"
              "0 1 0\n"
              "0 30 60\n"
              "0 0 12\n"
              "0 0 256\n"
              "1 0\n"
              "rc 0\n"
              "1\n");
}

TEST_F(KovcliMacro, OffsetMovesTheStartOfTheSeries) {
    series("s3.ts.nld", 512, 1);
    macro("o.cmd",
          "say SETTSLENGTH(256) SETTSOFFSET(100) SETTSOFFSET(257)\n"
          "say SAVETS(1, 0, 'moved.ts.nld')\n");
    const CliRun r = run("o.cmd s3.ts.nld");
    EXPECT_EQ(r.status, 40) << r.err;
    kov::HEADER h;
    h.FileName = (dir / "moved.ts.nld").string();
    EXPECT_FALSE(kov::LoadNLD(h));
    macro("o2.cmd",
          "say SETTSLENGTH(256) SETTSOFFSET(100)\n"
          "say SAVETS(1, 0, 'moved.ts.nld')\n");
    const CliRun r2 = run("o2.cmd s3.ts.nld");
    EXPECT_EQ(r2.out, "0 0\n0\n") << r2.err;
    const kov::BlockPtr moved = kov::LoadNLD(h);
    ASSERT_TRUE(moved);
    EXPECT_EQ(h.Size, 256);
    EXPECT_NEAR((*moved)[0], std::sin(0.25 * 100), 1e-6);
    EXPECT_NEAR((*moved)[255], std::sin(0.25 * 355), 1e-6);
}

TEST_F(KovcliMacro, QueryReadsLinesFromStandardInput) {
    macro("q.cmd",
          "say '[' || QUERY('Delay?', 10) || ']'\n"
          "say '[' || QUERY('Delay?', 10) || ']'\n"
          "say '[' || QUERY('Name?') || ']'\n"
          "say '[' || QUERY('More?', 'x') || ']'\n");
    const CliRun r = run("q.cmd", "\n25\nkov\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // An empty line keeps the default; end of input cancels.
    EXPECT_EQ(r.out, "[10]\n[25]\n[kov]\n[]\n");
}

TEST_F(KovcliMacro, SayAndTraceGoToStandardOutput) {
    macro("t.cmd", "trace r\nx = 6 * 7\ntrace off\nsay 'x is' x\n");
    const CliRun r = run("t.cmd");
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("x = 6 * 7"));
    EXPECT_THAT(r.out, ::testing::EndsWith("x is 42\n"));
    EXPECT_EQ(r.err, "");
}

TEST_F(KovcliMacro, MacrosThatCannotRunFailWithTheInterpretersMessage) {
    macro("syntax.cmd", "say 'x' (\n");
    const CliRun syntax = run("syntax.cmd");
    EXPECT_NE(syntax.status, 0);
    EXPECT_THAT(syntax.err, HasSubstr("Error 36 running"));
    EXPECT_EQ(syntax.out, "");

    const CliRun missing = run("missing.cmd");
    EXPECT_NE(missing.status, 0);
    EXPECT_THAT(missing.err, HasSubstr("missing.cmd"));

    macro("call.cmd", "say 'before'\nsay GETTSLENGTH()\nsay 'after'\n");
    const CliRun incorrect = run("call.cmd");
    EXPECT_EQ(incorrect.status, 40);
    EXPECT_THAT(incorrect.err, HasSubstr("Incorrect call to routine"));
    EXPECT_THAT(incorrect.out, ::testing::StartsWith("before\n"));

    EXPECT_EQ(run("").status, 2);
}

TEST_F(KovcliMacro, ReturnCodeIsTheExitStatus) {
    macro("r.cmd", "exit 3\n");
    EXPECT_EQ(run("r.cmd").status, 3);
    macro("none.cmd", "say 'done'\n");
    EXPECT_EQ(run("none.cmd").status, 0);
    // Codes a process status cannot hold are reported as 255, never wrapped round to 0.
    macro("big.cmd", "exit 256\n");
    EXPECT_EQ(run("big.cmd").status, 255);
    macro("neg.cmd", "exit -1\n");
    EXPECT_EQ(run("neg.cmd").status, 255);
}

// Only a regular file is handed to the interpreter: a pipe would make it wait for ever, a device
// read for ever.
TEST_F(KovcliMacro, AMacroFileMustBeARegularFile) {
    ASSERT_EQ(mkfifo((dir / "fifo.cmd").c_str(), 0600), 0);
    fs::create_directories(dir / "folder.cmd");
    for (const std::string file : {"fifo.cmd", "folder.cmd", "/dev/zero", "missing.cmd"}) {
        const CliRun r = run(file);
        EXPECT_EQ(r.status, 2) << file;
        EXPECT_THAT(r.err, HasSubstr("cannot read the macro file")) << file;
    }
}

// The highest embedding dimension takes 1 … 30, the preferences' range; anything else is an
// incorrect call (REXX error 40) and leaves the setting.
TEST_F(KovcliMacro, MaxDimensionOutsideThePreferencesRangeIsAnIncorrectCall) {
    for (const int value : {0, -1, 31, 2147483647}) {
        macro("m.cmd", "call SETMAXDIMENSION " + std::to_string(value) + "\n");
        EXPECT_EQ(run("m.cmd").status, 40) << value;
    }
    macro("m.cmd", "say SETMAXDIMENSION(1) GETMAXDIMENSION() SETMAXDIMENSION(30) GETMAXDIMENSION()\n");
    const CliRun r = run("m.cmd");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0 1 0 30\n");
}

// A batch run keeps no record of its workbench calls: 100,000 requests need no more memory
// than a few (each used to stay in the headless shell's log).
TEST_F(KovcliMacro, ManyRequestsDoNotGrowTheProcess) {
    series("s.ts.nld", 1024, 1);
    macro("m.cmd", "do 100000\n  call SETTSOFFSET 0\nend\nsay GETTSLENGTH()\n");
    const CliRun r = run("m.cmd s.ts.nld");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1024\n");
    rusage children{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT(children.ru_maxrss, 256L * 1024) << "KB";  // the largest child so far
}

// 20,000 nested calls overflow a default thread's stack; the macro thread's own stack holds them.
TEST_F(KovcliMacro, DeepRecursionRunsToItsEnd) {
    macro("deep.cmd",
          "say depth(1)\nexit 4\n"
          "depth: procedure\n  parse arg n\n  if n >= 20000 then return n\n  return depth(n + 1)\n");
    const CliRun r = run("deep.cmd");
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_EQ(r.out, "20000\n");
}

TEST_F(KovcliMacro, ExampleMacroWritesItsResults) {
    const fs::path source = KOV_SOURCE_PATH;
    fs::create_directories(dir / "examples");
    const std::string generate =
        std::string(MAKEEXAMPLES_PATH " '") + (dir / "examples").string() + "' >/dev/null";
    ASSERT_EQ(std::system(generate.c_str()), 0);
    fs::copy_file(source / "examples" / "acf.cmd", dir / "examples" / "acf.cmd");
    const CliRun r = run("examples/acf.cmd");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("Loaded examples/henon.txt with 4096 rows of 2 columns"));
    for (const char* file : {"henon.ts.ascii", "henon.acf.ascii", "henon.fft.ascii"}) {
        EXPECT_TRUE(fs::exists(dir / "examples" / file)) << file;
    }
}

}  // namespace
