/*
 * Runs the command line program's recur command in a shell and checks its exit status and the
 * files it writes. The fixture puts a two-column text file into a temporary directory, run()
 * passes it to the program with the given options, and bytes() reads an output back. A status of 0
 * means a picture was written, 1 a request the series cannot meet and 2 a missing option.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "TempDir.h"

namespace {

class RecurCli : public ::testing::Test {
protected:
    // The stream is closed at the end of this function, so the rows are on disk before run()
    // starts the program.
    void SetUp() override {
        std::ofstream f(m_dir / "sine.txt");
        for (int i = 0; i < 300; ++i) {
            f << std::sin(0.1 * i) << ' ' << std::cos(0.1 * i) << '\n';
        }
    }
    int run(const std::string& args, const std::string& out = "out.pgm") {
        const std::string cmd = std::string(KOVCLI_PATH) + " recur " +
                                (m_dir / "sine.txt").string() + " " + args + " -o " +
                                (m_dir / out).string() + " 2>/dev/null";
        // std::system returns a wait status, from which WEXITSTATUS takes the program's own exit
        // code.
        return WEXITSTATUS(std::system(cmd.c_str()));
    }
    std::string bytes(const std::string& name) {
        std::ifstream f(m_dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }

    kov::test::TempDir m_dir{"kov_recur_cli"};
};

TEST_F(RecurCli, WritesPlainPgmWithDefaultSizes) {
    // 300 rows are cut to 256; the suggested sizes are 128 - 2 * 4 = 120.
    ASSERT_EQ(run("--delay 2 --dim 3 --column 1 --plain"), 0);
    std::ifstream f(m_dir / "out.pgm");
    std::string magic;
    int x = 0, y = 0, maxval = 0;
    f >> magic >> x >> y >> maxval;
    EXPECT_EQ(magic, "P2");
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 120);
    EXPECT_EQ(maxval, 63);
    int count = 0, v = 0, darkest = 0;
    while (f >> v) {
        ++count;
        darkest = std::max(darkest, v);
    }
    EXPECT_EQ(count, 120 * 120);
    EXPECT_EQ(darkest, 63);
}

TEST_F(RecurCli, BinaryPgmAndPngHoldThePlainPicture) {
    ASSERT_EQ(run("--delay 2 --dim 3 --column 1 --plain", "plain.pgm"), 0);
    ASSERT_EQ(run("--delay 2 --dim 3 --column 1"), 0);
    std::istringstream plain(bytes("plain.pgm"));
    std::string magic;
    int x = 0, y = 0, maxval = 0;
    plain >> magic >> x >> y >> maxval;
    std::string expected = "P5\n120 120\n63\n";
    // The highest index is 63, so the binary form holds one byte per cell after its header, in the
    // order of the plain form.
    for (int v = 0; plain >> v;) {
        expected += static_cast<char>(v);
    }
    EXPECT_EQ(bytes("out.pgm"), expected);

    ASSERT_EQ(run("--delay 2 --dim 3 --column 1", "out.png"), 0);
    const std::string png = bytes("out.png");
    ASSERT_GT(png.size(), 60u);
    // A PNG starts with eight fixed bytes. The first chunk follows with four bytes of length, so
    // its type is at 12; the last chunk has no data and ends with its type and a four-byte
    // checksum, so its type is 8 from the end.
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

TEST_F(RecurCli, WidthAloneLowersTheDefaultHeightToFit) {
    // N - m(d + 1) = 248: with x-size 200 the height drops from 120 to 48, as in the dialog.
    ASSERT_EQ(run("--delay 2 --dim 3 --x-size 200"), 0);
    std::ifstream f(m_dir / "out.pgm");
    std::string magic;
    int x = 0, y = 0;
    f >> magic >> x >> y;
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 48);
    EXPECT_EQ(run("--delay 2 --dim 3 --x-size 248"), 1);  // no lag left
}

TEST_F(RecurCli, RefusesBadArguments) {
    // 200 + 100 is more than 248. An explicit height is refused, where a default one would be
    // lowered.
    EXPECT_EQ(run("--delay 2 --dim 3 --x-size 200 --y-size 100"), 1);  // beyond N - m(d + 1)
    // The file has columns 0 and 1.
    EXPECT_EQ(run("--delay 2 --dim 3 --column 2"), 1);
    EXPECT_EQ(run("--delay 2"), 2);
    // 100 * (3 + 1) = 400 is more than the 256 rows used.
    EXPECT_EQ(run("--delay 100 --dim 3"), 1);
}

}  // namespace
