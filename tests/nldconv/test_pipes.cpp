// Series through pipes and the programs' text outputs: "-" as standard input and output, one
// opening of an output, summaries beside a curve on standard output, --csv, --sample-time, every
// row for the estimator verbs and their refusal of values that are not finite.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "LoadTestFiles.h"

namespace kov {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

class Pipes : public ::testing::Test {
protected:
    // Runs a shell command line in the test's folder, "kovcli" and "nldconv" being the built
    // programs; returns the exit status of its last command.
    int run(const std::string& line) {
        const std::string command = "cd '" + dir.path().string() +
                                    "' && kovcli() { '" KOVCLI_PATH
                                    "' \"$@\"; } && nldconv() { '" NLDCONV_PATH "' \"$@\"; } && " +
                                    line;
        const int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::string read(const std::string& name) { return ReadFile(dir.file(name)); }

    // 500 rows of a noisy sine, as a text table.
    void writeTable(const std::string& name) {
        std::string s;
        for (int i = 0; i < 500; ++i) {
            s += std::to_string(std::sin(0.3 * i) + 0.01 * ((i * 7919) % 13)) + "\n";
        }
        WriteFile(dir.file(name), s);
    }

    TempDir dir;
};

TEST_F(Pipes, StandardInputAndOutputBothWays) {
    ASSERT_EQ(run("kovcli flow --size 1000 -o - | kovcli info - > info.txt"), 0);
    EXPECT_NE(read("info.txt").find("rows: 1000\ncolumns: 3\n"), std::string::npos)
        << read("info.txt");
    ASSERT_EQ(run("kovcli flow --size 20 --csv -o - | kovcli info - > csv.txt"), 0);
    EXPECT_NE(read("csv.txt").find("format: ascii\nrows_workbench: 16\nlabels: x\ty\tz\n"),
              std::string::npos)
        << read("csv.txt");
    ASSERT_EQ(run("kovcli flow --size 20 --csv -o - | nldconv - out.nld --format 64 > n.txt"), 0);
    ASSERT_EQ(run("kovcli info out.nld > x.txt"), 0);
    EXPECT_NE(read("x.txt").find("rows: 20\ncolumns: 3\n"), std::string::npos) << read("x.txt");

    // A curve on standard output puts the summary on standard error; "/dev/stdout" is the same
    // output and is never opened a second time.
    writeTable("t.txt");
    for (const char* output : {"-", "/dev/stdout"}) {
        ASSERT_EQ(run(std::string("kovcli mi - --max-delay 5 -o ") + output +
                      " < t.txt > curve.txt 2> summary.txt"),
                  0);
        EXPECT_EQ(read("curve.txt").rfind("delay\ttime\tI(nats)\n0\t0\t", 0), 0u) << output;
        EXPECT_EQ(read("curve.txt").find("first_minimum"), std::string::npos) << output;
        EXPECT_NE(read("summary.txt").find("first_minimum: "), std::string::npos) << output;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("-")));
}

TEST_F(Pipes, CsvSampleTimeAndEveryRow) {
    writeTable("t.txt");
    ASSERT_EQ(run("kovcli mi t.txt --max-delay 3 --sample-time 0.5 --csv -o curve.csv > s.txt"), 0);
    EXPECT_EQ(read("curve.csv").rfind("delay,time,I(nats)\n0,0,", 0), 0u) << read("curve.csv");
    EXPECT_NE(read("curve.csv").find("\n2,1,"), std::string::npos) << read("curve.csv");
    EXPECT_EQ(run("kovcli mi t.txt --sample-time 0 > s.txt 2>&1"), 2);

    // The divergence curve of a 500-row table pairs 499 rows at step 0; the workbench would use
    // 256 rows.
    run("kovcli lyapmax t.txt --delay 1 --dim 2 --steps 2 -o curve.txt > s.txt 2>&1");
    EXPECT_EQ(read("curve.txt").rfind("k\ttime\tS(k)\tpairs\n0\t0\t", 0), 0u);
    EXPECT_NE(read("curve.txt").find("\t499\n"), std::string::npos) << read("curve.txt");
    ASSERT_EQ(run("kovcli info t.txt --sample-time 2.2675736961451248e-05 > info.txt"), 0);
    EXPECT_NE(read("info.txt").find("t_sec: 2.2675736961451248e-05\n"), std::string::npos)
        << read("info.txt");
    EXPECT_NE(read("info.txt").find("rows_workbench: 256\n"), std::string::npos);

    // commands --save with --csv: a header row and full precision.
    WriteFile(dir.file("s.csv"), "a,b\n1e-7,2\n0.1,3\n");
    ASSERT_EQ(run("kovcli commands --load s.csv --save 1 out.ts.csv --csv > c.txt"), 0);
    EXPECT_EQ(read("out.ts.csv"), "a,b\n1e-07,2\n0.1,3\n");
}

TEST_F(Pipes, EstimatorVerbsRefuseValuesThatAreNotFinite) {
    writeTable("t.txt");
    std::string table = read("t.txt");
    table.replace(table.find('\n', table.find('\n') + 1) + 1, 0, "inf\n");  // row 3
    WriteFile(dir.file("bad.txt"), table);
    for (const char* verb :
         {"d2 bad.txt --delay 1 --dim-max 2", "lyapmax bad.txt --delay 1 --dim 2", "mi bad.txt",
          "fnn bad.txt --delay 1", "surrogate bad.txt --method phase --test 5 -o s.nld"}) {
        EXPECT_EQ(run(std::string("kovcli ") + verb + " > out.txt 2> err.txt"), 1) << verb;
        EXPECT_NE(read("err.txt").find("not finite. The first is in row 3, column 1."),
                  std::string::npos)
            << verb << ": " << read("err.txt");
        EXPECT_EQ(read("out.txt"), "") << verb;
    }
}

}  // namespace
}  // namespace kov
