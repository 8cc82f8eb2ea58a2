/*
 * Runs the command line program's lyaconv command on a Henon series in a temporary directory and
 * checks its exit status and the two files it writes, a table of values and a plain-text PGM
 * picture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Kovcli.h"
#include "LyaSeries.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

int RunKovcli(const std::string& arguments) { return kov::test::RunKovcli(arguments).status; }

// Splits at any white space, so the line layout of the picture file does not matter.
std::vector<std::string> Tokens(const fs::path& file) {
    std::ifstream in(file);
    return {std::istream_iterator<std::string>(in), {}};
}

class KovcliLyaconv : public ::testing::Test {
protected:
    // The stream closes at the end of this function, so the series is flushed to disk before the
    // program reads it.
    void SetUp() override {
        std::ofstream series(m_dir / "henon.txt");
        for (double v : kov::lyatest::HenonX(2048)) {
            series << v << '\n';
        }
    }
    std::string path(const char* name) const { return m_dir.file(name); }

    kov::test::TempDir m_dir{"lyaconv"};
};

TEST_F(KovcliLyaconv, WritesValueTableAndPlainPgm) {
    ASSERT_EQ(RunKovcli("lyaconv " + path("henon.txt") + " --delay 1 --dim 2 --values " +
                        path("v.txt") + " --raster " + path("r.pgm")),
              0);
    std::ifstream values(path("v.txt"));
    std::string line;
    int lines = 0;
    while (std::getline(values, line)) {
        std::istringstream row(line);
        EXPECT_EQ(std::distance(std::istream_iterator<std::string>(row),
                                std::istream_iterator<std::string>()),
                  640);
        ++lines;
    }
    EXPECT_EQ(lines, 50);
    const std::vector<std::string> pgm = Tokens(path("r.pgm"));
    // Four header tokens plus 640 * 60 pixels give 38404. Stopping here on a mismatch keeps the
    // indexing below in range.
    ASSERT_EQ(pgm.size(), 4u + 640u * 60u);
    EXPECT_EQ(pgm[0], "P2");
    EXPECT_EQ(pgm[1], "640");
    EXPECT_EQ(pgm[2], "60");
    EXPECT_EQ(pgm[3], "64");
    EXPECT_EQ(pgm[4 + 59 * 640], "64");      // row 59 is background
    // Column 10 of row 57, after the four header tokens.
    EXPECT_EQ(pgm[4 + 57 * 640 + 10], "1");  // legend box 1
}

// Status 2 stands for a command line that cannot be used, such as missing outputs or a delay that
// is no number; status 1 for a well-formed call that fails on its input or its dimension. Neither
// kind may leave a value file behind.
TEST_F(KovcliLyaconv, UsageAndInputErrors) {
    EXPECT_EQ(RunKovcli("lyaconv " + path("henon.txt") + " --delay 1 --dim 2"), 2);
    EXPECT_EQ(RunKovcli("lyaconv " + path("henon.txt") + " --delay x --dim 2 --values " +
                        path("v.txt") + " --raster " + path("r.pgm")),
              2);
    EXPECT_EQ(RunKovcli("lyaconv " + path("missing.txt") + " --delay 1 --dim 2 --values " +
                        path("v.txt") + " --raster " + path("r.pgm")),
              1);
    EXPECT_EQ(RunKovcli("lyaconv " + path("henon.txt") + " --delay 1 --dim 0 --values " +
                        path("v.txt") + " --raster " + path("r.pgm")),
              1);
    EXPECT_FALSE(fs::exists(path("v.txt")));
}

}  // namespace
