// The estimators' macro functions against the windowless workbench, through kovcli macro.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "HenonSeries.h"
#include "Kovcli.h"
#include "TempDir.h"
#include "load.h"

namespace kov::test {
namespace {

// The macro prints each result behind its own tag, so one kovcli run covers several functions and
// the checks pick their line out of the output by tag. The input is 8192 Henon values in one
// column.
TEST(EstimatorMacro, FunctionsRunTheJobsAndReadTheirResults) {
    TempDir dir{"kov-estim-macro"};
    HEADER h;
    h.FileName = (dir / "henon.nld").string();
    h.Size = 8192;
    h.ndim = 1;
    h.t_sec = 1.0;
    ASSERT_EQ(SaveNLD(h, HenonX(8192)), 0);
    // A failed load leaves with 10, so the status check below stops the test before any output is
    // parsed. The unnamed stream is destroyed at the end of this statement, which writes the file
    // out before kovcli reads it.
    std::ofstream(dir / "e.rex") << "if LOADTS('henon.nld') <> 0 then exit 10\n"
                                    "say 'lyap' CALCMAXLYAPUNOV(1, 2) GETMAXLYAPUNOV()\n"
                                    "say 'corr' CALCCORRSUM(1, 6) GETD2() GETK2()\n"
                                    "say 'fnn' CALCFNN(1, 5)\n"
                                    "say 'surr' MAKESURROGATE('IAAFT', 4, 'surr.nld')\n"
                                    "say 'bad' CALCFNN(2000, 5)\n";
    const CliRun r = RunKovcliIn(dir.path(), "macro e.rex", "</dev/null");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::smatch m;
    // The 0 after the tag is the status CALCMAXLYAPUNOV returns; the four numbers after it come
    // from GETMAXLYAPUNOV in the same say. The matches point into r.out, so it must outlive m.
    ASSERT_TRUE(
        std::regex_search(r.out, m, std::regex("lyap 0 ([0-9.]+) ([0-9.]+) ([0-9]+) ([0-9]+)\n")))
        << r.out;
    EXPECT_NEAR(std::stod(m[1]), 0.419, 0.03);
    // The same exponent in bits: 0.419 / ln 2 is about 0.604. Both numbers are read back from
    // printed text, hence the tolerance.
    EXPECT_NEAR(std::stod(m[2]), std::stod(m[1]) / std::log(2.0), 1e-5);
    // Only the first and last numbers are captured, so m[2] is now the last one; the two between
    // need only be present.
    ASSERT_TRUE(
        std::regex_search(r.out, m, std::regex("corr 0 ([0-9.]+) [0-9.]+ [0-9.]+ ([0-9.]+)\n")))
        << r.out;
    EXPECT_NEAR(std::stod(m[1]), 1.22, 0.05);
    EXPECT_GT(std::stod(m[2]), 0.3);
    EXPECT_NE(r.out.find("fnn 0 2 2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("surr 0\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "surr.nld"));
    // A refused run reports "1".
    EXPECT_NE(r.out.find("bad 1\n"), std::string::npos) << r.out;

    // An unknown method is an incorrect call: REXX error 40 ends the macro.
    std::ofstream(dir / "bad.rex") << "if LOADTS('henon.nld') <> 0 then exit 10\n"
                                      "say MAKESURROGATE('SHUFFLE', 1, 'x.nld')\n";
    EXPECT_EQ(RunKovcliIn(dir.path(), "macro bad.rex", "</dev/null").status, 40);
}

// The values of kovcli rqa's measure keys, blank-separated in their order (radius left out).
std::string RqaVerbMeasures(const std::filesystem::path& dir, const std::string& options) {
    // A failed run is recorded with EXPECT because ASSERT cannot be used in a function that
    // returns a value; the caller still gets a string and goes on.
    const CliRun r = RunKovcliIn(dir, "rqa henon.nld " + options, "</dev/null");
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::string line;
    std::string values;
    while (std::getline(in, line)) {
        if (line.rfind("radius: ", 0) != 0) {
            // Expects lines of the form "key: value" and keeps what follows the first ": ". The
            // blank goes only between values, so eleven values give ten blanks.
            values += (values.empty() ? "" : " ") + line.substr(line.find(": ") + 2);
        }
    }
    return values;
}

TEST(EstimatorMacro, RqaGivesTheNumbersOfTheVerb) {
    TempDir dir{"kov-rqa-macro"};
    HEADER h;
    h.FileName = (dir / "henon.nld").string();
    h.Size = 1024;  // a power of two: the workbench keeps every row
    h.ndim = 1;
    h.t_sec = 1.0;
    ASSERT_EQ(SaveNLD(h, HenonX(1024)), 0);
    // Call b passes its delay and radius in exponent form, equal to 1 and 0.25. Call c leaves its
    // fourth argument empty, so the macro's default there has to agree with the verb's.
    std::ofstream(dir / "q.rex") << "if LOADTS('henon.nld') <> 0 then exit 10\n"
                                    "say 'a' CALCRQA(1, 2, 0.25)\n"
                                    "say 'a' GETRQA()\n"
                                    "say 'b' CALCRQA('1E0', 3, '2.5E-1', 5, 3, 4)\n"
                                    "say 'b' GETRQA()\n"
                                    "say 'c' CALCRQA(2, 2, 0.5, , 3)\n"
                                    "say 'c' GETRQA()\n"
                                    "say 'bad' CALCRQA(1, 2, 0.25, 100000)\n";
    const CliRun r = RunKovcliIn(dir.path(), "macro q.rex", "</dev/null");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Each row repeats the macro call of the same tag as verb options: arguments four to six are
    // --theiler, --lmin and --vmin.
    const struct {
        const char* tag;
        const char* options;
    } cases[] = {
        {"a", "--delay 1 --dim 2 --radius 0.25"},
        {"b", "--delay 1 --dim 3 --radius 0.25 --theiler 5 --lmin 3 --vmin 4"},
        {"c", "--delay 2 --dim 2 --radius 0.5 --lmin 3"},
    };
    for (const auto& c : cases) {
        const std::string tag = c.tag;
        EXPECT_NE(r.out.find(tag + " 0\n"), std::string::npos) << tag << "\n" << r.out;
        const std::string measures = RqaVerbMeasures(dir.path(), c.options);
        // Guards the text search below: an empty or shortened verb output would be a weak pattern
        // to look for.
        EXPECT_EQ(std::count(measures.begin(), measures.end(), ' '), 10) << measures;
        // Compared as text, so the macro must match the verb in order and number format as well as
        // in value.
        EXPECT_NE(r.out.find(tag + " " + measures + "\n"), std::string::npos)
            << tag << ": " << measures << "\n" << r.out;
    }
    // A run the computation refuses (a Theiler window beyond the series) reports "1".
    EXPECT_NE(r.out.find("bad 1\n"), std::string::npos) << r.out;
}

TEST(EstimatorMacro, RqaIncorrectCalls) {
    TempDir dir{"kov-rqa-macro-bad"};
    HEADER h;
    h.FileName = (dir / "henon.nld").string();
    h.Size = 500;
    h.ndim = 1;
    h.t_sec = 1.0;
    ASSERT_EQ(SaveNLD(h, HenonX(500)), 0);
    // Each is an incorrect call: REXX error 40 ends the macro.
    for (const char* call : {"GETRQA()", "CALCRQA(1, 2)", "CALCRQA(0, 2, 0.1)",
                             "CALCRQA(1, 0, 0.1)", "CALCRQA(1, 2, 'abc')", "CALCRQA(1, 2, -0.1)",
                             "CALCRQA(1, 2, 0.1, 1, 2, 2, 7)", "CALCRQA(1, 2, 0.1, '1.5E0')"}) {
        // Opening the stream empties bad.rex, so each pass runs one call in a fresh kovcli
        // process; GETRQA() therefore has no earlier CALCRQA to read from. A failed load would
        // give 10, not 40. '1.5E0' fails as a fraction, while the test above accepts '1E0' for a
        // whole number.
        std::ofstream(dir / "bad.rex") << "if LOADTS('henon.nld') <> 0 then exit 10\n"
                                       << "say " << call << "\n";
        EXPECT_EQ(RunKovcliIn(dir.path(), "macro bad.rex", "</dev/null").status, 40) << call;
    }
}

}  // namespace
}  // namespace kov::test
