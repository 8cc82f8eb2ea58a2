#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "load.h"

namespace kov::test {
namespace {

namespace fs = std::filesystem;

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class KovcliCommands : public ::testing::Test {
protected:
    KovcliCommands() {
        dir = fs::temp_directory_path() /
              ("kovcli-commands-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~KovcliCommands() override { fs::remove_all(dir); }

    // Writes an NLD series of `rows` x `cols` (a sine per column).
    std::string series(const std::string& name, int rows, int cols) {
        std::vector<double> v(static_cast<std::size_t>(rows) * cols);
        for (int i = 0; i < rows; ++i) {
            for (int c = 0; c < cols; ++c) {
                v[static_cast<std::size_t>(i) * cols + c] = std::sin(0.25 * i * (c + 1));
            }
        }
        HEADER h;
        h.FileName = (dir / name).string();
        h.Size = rows;
        h.ndim = cols;
        h.t_sec = 1.0;
        EXPECT_EQ(SaveNLD(h, v), 0);
        return h.FileName;
    }

    CliRun run(const std::string& args) {
        const std::string out = (dir / "out.txt").string();
        const std::string err = (dir / "err.txt").string();
        const std::string cmd = "cd '" + dir.string() + "' && KOV_INI='" +
                                (dir / "KOV.INI").string() + "' " KOVCLI_PATH " commands " + args +
                                " >'" + out + "' 2>'" + err + "'";
        const int rc = std::system(cmd.c_str());
        return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out), slurp(err)};
    }

    fs::path dir;
};

TEST_F(KovcliCommands, RunsCommandsAndExports) {
    series("run1.ts.nld", 1000, 2);
    const CliRun r = run("--load run1.ts.nld 301 415 416 419 --save 131 res.ts.nld");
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
    EXPECT_EQ(slurp(dir / "a.acf.ascii").rfind("#Current Title :  Autocorrelation function", 0),
              0u);
    EXPECT_FALSE(fs::exists(dir / "a.TS.ASCII"));

    r = run("--load missing.nld 301");
    EXPECT_EQ(r.out, "301: refused\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(run("--save 9000 x.nld").status, 2);
    EXPECT_EQ(run("30x").status, 2);
    EXPECT_EQ(run("--ini " + (dir / "mine.ini").string() + " 203").out, "203: done\n");
    EXPECT_TRUE(fs::exists(dir / "mine.ini"));
}

}  // namespace
}  // namespace kov::test
