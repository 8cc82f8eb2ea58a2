// kovcli rqa: its keys in order at full precision, the window table, the histogram file, cross
// and joint inputs, and its usage and refusal statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Kovcli.h"
#include "SeriesFiles.h"
#include "TempDir.h"
#include "rqa.h"

namespace {

using kov::test::RunKovcli;

// "key: value" lines in order.
std::vector<std::pair<std::string, std::string>> Keys(const std::string& out) {
    // Splits a line at its first colon and space, so a value may hold another. A line without that
    // pair is outside what this helper handles.
    std::vector<std::pair<std::string, std::string>> keys;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t colon = line.find(": ");
        keys.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
    return keys;
}

// from_chars ignores the locale and rounds to the nearest double, which the exact comparisons
// below rely on. Text that is no number leaves v at 0.0.
double Number(const std::string& s) {
    double v = 0.0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

class RqaCli : public testing::Test {
protected:
    // Declared before series, whose initialiser already writes into this directory; members are
    // built in declaration order.
    kov::test::TempDir dir{"rqa"};
    // 1024 rows of sin(0.25 i (c + 1)), c = 0, 1.
    std::string series = kov::test::WriteSineSeries(dir / "sine.nld", 1024, 2);
    // Builds the argument text and runs nothing. Delay 3 and dimension 2 turn the 1024 rows into
    // 1024 - 3 = 1021 vectors.
    std::string run(const std::string& options) { return series + " --delay 3 --dim 2 " + options; }
};

TEST_F(RqaCli, PrintsTheMeasuresInOrderAtFullPrecision) {
    const kov::test::CliRun r = RunKovcli("rqa " + run("--rate 0.05 --norm euclid"));
    ASSERT_EQ(r.status, 0);
    const auto keys = Keys(r.out);
    const std::vector<std::string> names = {"radius", "RR",  "DET", "L",     "L_max", "DIV",
                                            "ENTR",   "LAM", "TT",  "V_max", "RTE",   "MRT"};
    // Fatal on a mismatch, because the loop and the checks below index keys up to 11.
    ASSERT_EQ(keys.size(), names.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
        EXPECT_EQ(keys[k].first, names[k]);
    }
    // Shortest round-trip text: the library's values to the bit.
    std::vector<double> x(1024);
    // Column 0 of the file, where c = 0 makes the formula sin(0.25 i); the command gets no
    // --column and must read this same column.
    for (int i = 0; i < 1024; ++i) {
        x[i] = std::sin(0.25 * i);
    }
    kov::RqaParams p;
    p.delay = 3;
    p.dim = 2;
    p.norm = kov::Norm::Euclidean;
    p.radiusMode = kov::RqaRadius::Rate;
    p.radius = 0.05;
    const std::optional<kov::RqaResult> want = kov::CalcRqa(x, {}, kov::RqaMatrix::Self, p, {}, {});
    EXPECT_EQ(Number(keys[0].second), want->radius[0]);
    EXPECT_EQ(Number(keys[2].second), want->measures.DET);
    EXPECT_EQ(Number(keys[11].second), want->measures.MRT);
    const double n2 = static_cast<double>(want->N) * static_cast<double>(want->N);
    // One cell of the N by N matrix weighs 1 / N², about 1e-6 for N = 1021, so the printed rate
    // may miss 0.05 by no more than one cell.
    EXPECT_LE(std::fabs(Number(keys[1].second) - 0.05), 1.0 / n2);
}

TEST_F(RqaCli, WindowsGiveOneRowEachAndTheHistogramsAFile) {
    const std::string table = dir.file("windows.txt");
    const kov::test::CliRun w =
        RunKovcli("rqa " + run("--radius 0.2 --window 200 --step 100 -o " + table));
    ASSERT_EQ(w.status, 0);
    // The table goes to the file while standard output still carries the key lines.
    EXPECT_EQ(Keys(w.out).at(0).first, "radius");
    const std::string text = kov::test::slurp(table);
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "centre_time\tRR\tDET\tL\tL_max\tDIV\tENTR\tLAM\tTT\tV_max\tRTE\tMRT");
    // 1021 vectors: windows start at 0, 100, ... 800; the first centre is 99.5 s.
    std::istringstream rows(text);
    std::string line;
    std::getline(rows, line);
    std::vector<std::string> lines;
    while (std::getline(rows, line)) {
        // Eleven tabs separate the twelve columns of the header row.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 11);
        lines.push_back(line);
    }
    // The window from 800 ends at vector 999; one from 900 would need vector 1099, past the last
    // one at 1020. The first centre is the mean of 0 and 199.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0].substr(0, lines[0].find('\t')), "99.5");

    const std::string histograms = dir.file("lines.txt");
    ASSERT_EQ(RunKovcli("rqa " + run("--radius 0.2 -o " + histograms)).status, 0);
    // Without --window the same -o option receives the line histograms. The header line is 31
    // characters long including its newline.
    EXPECT_EQ(kov::test::slurp(histograms).substr(0, 31), "length\tdiagonal\tvertical\twhite\n");
}

TEST_F(RqaCli, CrossAndJointTakeAColumnOrAFile) {
    const std::string other = kov::test::WriteSineSeries(dir / "other.nld", 1024, 2);
    // A number after --cross picks a column of the same file, here sin(0.5 i), while a path names
    // a second file.
    const std::string column = RunKovcli("rqa " + run("--radius 0.2 --cross 1")).out;
    EXPECT_NE(column, RunKovcli("rqa " + run("--radius 0.2")).out);
    // The same column of an identical file is the series itself.
    EXPECT_EQ(RunKovcli("rqa " + run("--radius 0.2 --theiler 0 --cross " + other)).out,
              RunKovcli("rqa " + run("--radius 0.2 --theiler 0")).out);
    const auto joint = Keys(RunKovcli("rqa " + run("--rate 0.1 --cross 1 --joint")).out);
    // The twelve keys of a plain run plus the second series' radius at the end.
    ASSERT_EQ(joint.size(), 13u);
    EXPECT_EQ(joint.back().first, "radius_y");
}

TEST_F(RqaCli, UsageAndRefusals) {
    // Status 2 is for a command line that is incomplete or contradictory: a missing delay, no
    // radius or two, --joint without --cross, --window without --step. These bypass run(), which
    // would supply the delay and dimension itself.
    for (const char* usage :
         {"--dim 2 --radius 0.1", "--delay 3 --dim 2", "--delay 3 --dim 2 --radius 1 --rate 0.1",
          "--delay 3 --dim 2 --radius 0.1 --norm taxi", "--delay 3 --dim 2 --radius 0.1 --joint",
          "--delay 3 --dim 2 --radius 0.1 --window 100", "--delay x --dim 2 --radius 0.1"}) {
        EXPECT_EQ(RunKovcli("rqa " + series + " " + usage).status, 2) << usage;
    }
    // Status 1 is for well-formed options that cannot be met: the two columns are 0 and 1, a rate
    // of 2 exceeds the whole matrix, and 5000 vectors exceed the 1021 present.
    for (const char* refused :
         {"--radius 0.1 --column 2", "--radius 0.1 --cross 5", "--rate 2",
          "--radius 0.1 --window 5000 --step 1", "--radius 0.1 --cross missing.nld"}) {
        EXPECT_EQ(RunKovcli("rqa " + run(refused)).status, 1) << refused;
    }
    const kov::test::CliRun help = RunKovcli("rqa --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Border rule"), std::string::npos);
}

}  // namespace
