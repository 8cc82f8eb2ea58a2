/*
 * Runs the command line program in its "commands" mode and checks three things: the answer line
 * for a command, the exit status and the files left behind. The fixture writes sine series into a
 * temporary folder and run() works in that same folder, so the tests pass bare file names and look
 * for results under dir.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Kovcli.h"
#include "SeriesFiles.h"
#include "TempDir.h"
#include "load.h"

namespace kov::test {
namespace {

namespace fs = std::filesystem;

class KovcliCommands : public ::testing::Test {
protected:
    KovcliCommands() : tmp("kovcli-commands"), dir(tmp.path()) {}

    // Writes an NLD series of `rows` x `cols` (a sine per column).
    std::string series(const std::string& name, int rows, int cols) {
        return WriteSineSeries(dir / name, rows, cols);
    }

    CliRun run(const std::string& args) { return RunKovcliIn(dir, "commands " + args); }

    // Must stay declared before dir: members are initialised in declaration order, and dir takes
    // its path from tmp.
    TempDir tmp;
    fs::path dir;
};

TEST_F(KovcliCommands, RunsCommandsAndExports) {
    series("run1.ts.nld", 1000, 2);
    // The number after --save is a sum of bits: 131 = 128 + 2 + 1 yields the three files checked
    // below.
    const CliRun r = run("--load run1.ts.nld 301 415 416 419 --save 131 res.ts.nld");
    // The refused 416 does not stop 419 from running, but it turns the exit status into 1.
    EXPECT_EQ(r.out, "301: done\n415: done\n416: refused\n419: done\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Kovalin: The Length of time series isn't power of 2! Resizing it."),
              std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "res.ts.nld"));
    EXPECT_TRUE(fs::exists(dir / "res.acf.nld"));
    EXPECT_TRUE(fs::exists(dir / "res.fft.nld"));
    HEADER h;
    h.FileName = (dir / "res.acf.nld").string();
    BlockPtr acf = LoadNLD(h);
    ASSERT_TRUE(acf);
    EXPECT_EQ(h.Size, 512);
    EXPECT_EQ(h.ndim, 2);
    EXPECT_DOUBLE_EQ((*acf)[0], 1.0);
    EXPECT_FALSE(fs::exists(dir / "KOV.INI"));
}

TEST_F(KovcliCommands, ExitStatusAndTextExport) {
    series("a.ts.nld", 256, 1);
    CliRun r = run("--load a.ts.nld 402 301 414 --save 2 a.TS.ASCII --ascii");
    EXPECT_EQ(r.out, "402: done\n301: done\n414: done\n");
    EXPECT_EQ(r.status, 0);
    // Searching backwards from position 0 can match at the start only, so 0 means the file begins
    // with this text.
    EXPECT_EQ(slurp(dir / "a.acf.ascii").rfind("#Current Title :  Autocorrelation function", 0),
              0u);
    EXPECT_FALSE(fs::exists(dir / "a.TS.ASCII"));

    r = run("--load missing.nld 301");
    EXPECT_EQ(r.out, "301: refused\n");
    EXPECT_EQ(r.status, 1);
    // Arguments that cannot be used end with 2, unlike a refused command, which ends with 1.
    EXPECT_EQ(run("--save 9000 x.nld").status, 2);
    EXPECT_EQ(run("30x").status, 2);
    EXPECT_EQ(run("--ini " + (dir / "mine.ini").string() + " 203").out, "203: done\n");
    EXPECT_TRUE(fs::exists(dir / "mine.ini"));
}

}  // namespace
}  // namespace kov::test
