// kovcli macro end to end: the example macro computes the correlation dimension and the entropy
// of the example Lorenz series and saves the results.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "Kovcli.h"
#include "TempDir.h"
#include "load.h"

namespace {

namespace fs = std::filesystem;

using kov::test::slurp;

// Data lines of an exported text table and the fields of its first one.
std::pair<int, int> tableShape(const fs::path& p) {
    std::ifstream in(p);
    int rows = 0;
    int fields = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (rows++ == 0) {
            std::istringstream s(line);
            for (std::string f; s >> f;) {
                ++fields;
            }
        }
    }
    return {rows, fields};
}

TEST(KovcliCorDimMacro, ExampleMacroPrintsTheDimensionOfTheLorenzSeries) {
    const kov::test::TempDir tmp("kovcli-cordim-macro");
    const fs::path dir = tmp.path();
    fs::create_directories(dir / "examples");
    const std::string generate =
        std::string(MAKEEXAMPLES_PATH " '") + (dir / "examples").string() + "' >/dev/null";
    ASSERT_EQ(std::system(generate.c_str()), 0);
    const fs::path source = KOV_SOURCE_PATH;
    fs::copy_file(source / "examples" / "cordim.rex", dir / "examples" / "cordim.rex");
    const int rc = kov::test::SystemKovcliIn(dir, "macro examples/cordim.rex");
    const std::string out = slurp(dir / "out.txt");
    ASSERT_TRUE(WIFEXITED(rc));
    ASSERT_EQ(WEXITSTATUS(rc), 0) << out << slurp(dir / "err.txt");

    std::smatch embedding;
    ASSERT_TRUE(std::regex_search(out, embedding,
                                  std::regex("Embedding in use: delay (\\d+) dimension (\\d+)")))
        << out;
    std::smatch d2;
    ASSERT_TRUE(std::regex_search(
        out, d2, std::regex("Correlation dimension D2 = ([0-9.]+) \\(rms fit error ([0-9.]+)\\)")))
        << out;

    // The printed dimension is the job's fit: the fit trace ends with the best line of the
    // highest dimension, 10.
    const std::string trace = slurp(dir / "cordim.txt");
    std::smatch last;
    ASSERT_TRUE(std::regex_search(
        trace, last, std::regex("D2\\(\\d+,9\\)\t= [-0-9.]+ \t ([-0-9.]+)\t[0-9.]+\n\n$")))
        << trace.substr(trace.size() > 200 ? trace.size() - 200 : 0);
    EXPECT_EQ(d2[1].str(), last[1].str());
    // What the method gives for this series lies near the attractor's known D2 of about 2.05.
    EXPECT_NEAR(std::stod(d2[1]), 2.0, 0.2);

    const int neps = tableShape(dir / "examples" / "lorenz.cordim.ascii").first;
    EXPECT_GT(neps, 20);
    EXPECT_LE(neps, 100);
    EXPECT_NE(out.find("Kolmogorov entropy per sampling step = 0."), std::string::npos) << out;
    for (const char* name :
         {"lorenz.corint.ascii", "lorenz.cordim.ascii", "lorenz.cordimT.ascii"}) {
        EXPECT_EQ(tableShape(dir / "examples" / name), std::make_pair(neps, 11)) << name;
    }
    EXPECT_EQ(tableShape(dir / "examples" / "lorenz.ke.ascii").second, 4);
    fs::remove_all(dir);
}

}  // namespace
