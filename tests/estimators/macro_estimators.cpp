// The estimators' macro functions against the windowless workbench, through kovcli macro.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "HenonSeries.h"
#include "Kovcli.h"
#include "TempDir.h"
#include "load.h"

namespace kov::test {
namespace {

// Writes a series and a macro into a temporary directory, runs kovcli there and reads the numbers
// back from its output. Each say line opens with a tag of its own, so a failing check points to
// one function.
TEST(EstimatorMacro, FunctionsRunTheJobsAndReadTheirResults) {
    TempDir dir{"kov-estim-macro"};
    HEADER h;
    h.FileName = (dir / "henon.nld").string();
    h.Size = 8192;
    h.ndim = 1;
    h.t_sec = 1.0;
    ASSERT_EQ(SaveNLD(h, HenonX(8192)), 0);
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before kovcli starts. The macro can name its files without a path because kovcli runs in
    // this directory.
    std::ofstream(dir / "e.rex") << "if LOADTS('henon.nld') <> 0 then exit 10\n"
                                    "say 'lyap' CALCMAXLYAPUNOV(1, 2) GETMAXLYAPUNOV()\n"
                                    "say 'corr' CALCCORRSUM(1, 6) GETD2() GETK2()\n"
                                    "say 'fnn' CALCFNN(1, 5)\n"
                                    "say 'surr' MAKESURROGATE('IAAFT', 4, 'surr.nld')\n"
                                    "say 'bad' CALCFNN(2000, 5)\n";
    const CliRun r = RunKovcliIn(dir.path(), "macro e.rex", "</dev/null");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::smatch m;
    // REXX joins the values of a say line with single blanks, so the pattern expects one blank
    // between them. The 0 after the tag is the status of the calculation.
    ASSERT_TRUE(
        std::regex_search(r.out, m, std::regex("lyap 0 ([0-9.]+) ([0-9.]+) ([0-9]+) ([0-9]+)\n")))
        << r.out;
    EXPECT_NEAR(std::stod(m[1]), 0.419, 0.03);
    // The same exponent in bits: 0.419 / ln 2 is about 0.604. The tolerance absorbs the rounding
    // of the printed digits.
    EXPECT_NEAR(std::stod(m[2]), std::stod(m[1]) / std::log(2.0), 1e-5);
    ASSERT_TRUE(
        std::regex_search(r.out, m, std::regex("corr 0 ([0-9.]+) [0-9.]+ [0-9.]+ ([0-9.]+)\n")))
        << r.out;
    EXPECT_NEAR(std::stod(m[1]), 1.22, 0.05);
    EXPECT_GT(std::stod(m[2]), 0.3);
    // Status 0, then the number 2 twice: the Henon map unfolds in two dimensions.
    EXPECT_NE(r.out.find("fnn 0 2 2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("surr 0\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "surr.nld"));
    // A refused run reports "1".
    EXPECT_NE(r.out.find("bad 1\n"), std::string::npos) << r.out;

    // An unknown method is an incorrect call: REXX error 40 ends the macro.
    std::ofstream(dir / "bad.rex") << "if LOADTS('henon.nld') <> 0 then exit 10\n"
                                      "say MAKESURROGATE('SHUFFLE', 1, 'x.nld')\n";
    // The series does load here: a failed LOADTS would exit with 10 instead.
    EXPECT_EQ(RunKovcliIn(dir.path(), "macro bad.rex", "</dev/null").status, 40);
}

}  // namespace
}  // namespace kov::test
