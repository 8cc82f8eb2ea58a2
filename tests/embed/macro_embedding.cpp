// The embedding's macro functions against the windowless workbench, through kovcli macro, on
// the example Henon series (4096 rows, 2 columns) that makeexamples writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Kovcli.h"
#include "TempDir.h"
#include "load.h"

namespace kov::test {
namespace {

namespace fs = std::filesystem;

class EmbeddingMacro : public ::testing::Test {
protected:
    EmbeddingMacro() {
        fs::create_directories(dir / "examples");
        const std::string generate =
            std::string(MAKEEXAMPLES_PATH " '") + (dir / "examples").string() + "' >/dev/null";
        EXPECT_EQ(std::system(generate.c_str()), 0);
    }

    void macro(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
    }

    // kovcli macro in the test folder, with a settings file of its own (none yet: defaults).
    CliRun run(const std::string& macroFile) {
        return RunKovcliIn(dir.path(), "macro " + macroFile, "</dev/null");
    }

    HEADER load(const std::string& name, BlockPtr& block) {
        HEADER h;
        h.FileName = (dir / name).string();
        block = LoadNLD(h);
        return h;
    }

    TempDir dir{"kov-embed-macro"};
};

TEST_F(EmbeddingMacro, ExampleMacroPrintsTheRecommendedEmbedding) {
    const fs::path source = KOV_SOURCE_PATH;
    fs::copy_file(source / "examples" / "embedding.rex", dir / "examples" / "embedding.rex");
    const CliRun r = run("examples/embedding.rex");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The Henon map's x component: delay 1 and dimension 2, the map's own.
    EXPECT_EQ(r.out.rfind("Recommended delay: 1\n"
                          "Recommended embedding dimension: 2\n"
                          "Embedding in use: delay 1 dimension 2\n",
                          0),
              0u)
        << r.out;
    for (const char* file : {"henon.ff.ascii", "henon.pe.ascii"}) {
        EXPECT_TRUE(fs::exists(dir / "examples" / file)) << file;
    }
}

TEST_F(EmbeddingMacro, FunctionsReportAsTheirRequestsEnd) {
    macro("e.rex",
          "if LOADTS('examples/henon.txt') <> 0 then exit 10\n"
          "say PLOTFUNCTION(8) PLOTFUNCTION(16)\n"
          "say CALCFILLFACTOR(1, 3, 100) CALCFILLFACTOR(2, 4, 50) CALCFILLFACTOR()\n"
          "say PLOTFUNCTION(8)\n"
          "say SETDELAY(0) SETEMBEDDINGDIM(3) GETEMBEDDINGDIM(0)\n"
          "say CALCPREDICTIONERROR() CALCPREDICTIONERROR()\n"
          "say GETDELAY(1) GETEMBEDDINGDIM(1) GETDELAY(0) GETEMBEDDINGDIM(0) PLOTFUNCTION(16)\n"
          "say SAVETS(8 + 16, 0, 'res.ts.nld')\n"
          "say RANKTS(7, -1)\n"
          "say SAVETS(1, 0, 'ranked.ts.nld')\n");
    const CliRun r = run("e.rex");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Plots fail before their results exist; an already calculated fill factor succeeds at
    // once, the prediction error does not run twice.
    EXPECT_EQ(r.out,
              "1 1\n"
              "0 0 0\n"
              "0\n"
              "1 0 3\n"
              "0 1\n"
              "1 2 1 2 0\n"
              "0\n"
              "0\n"
              "0\n");

    BlockPtr ff;
    const HEADER ffHeader = load("res.ff.nld", ff);
    ASSERT_TRUE(ff);
    EXPECT_EQ(ffHeader.Size, 4096 / (2 * 2 + 3 + 1));  // the first run's parameters
    EXPECT_EQ(ffHeader.ndim, 3);
    BlockPtr pe;
    const HEADER peHeader = load("res.pe.nld", pe);
    ASSERT_TRUE(pe);
    EXPECT_EQ(peHeader.Size, 10);  // the preference's highest dimension
    EXPECT_EQ(peHeader.ndim, 1);

    // Each column ranked 0 .. N-1.
    BlockPtr ranked;
    const HEADER rh = load("ranked.ts.nld", ranked);
    ASSERT_TRUE(ranked);
    ASSERT_EQ(rh.Size, 4096);
    ASSERT_EQ(rh.ndim, 2);
    for (int c = 0; c < 2; ++c) {
        std::vector<double> column;
        for (int i = 0; i < 4096; ++i)
            column.push_back((*ranked)[static_cast<std::size_t>(i) * 2 + c]);
        std::sort(column.begin(), column.end());
        for (int i = 0; i < 4096; ++i) ASSERT_EQ(column[i], i) << c;
    }
}

TEST_F(EmbeddingMacro, AutocorrelationLagsByTheThreeMethods) {
    macro("a.rex",
          "if LOADTS('examples/lorenz.txt') <> 0 then exit 10\n"
          "say CALCPREDICTIONERROR()\n"
          "say GETACFMIN(1, 1) GETACFMIN(2, 1) GETACFMIN(3, 1) GETACFMIN(2, 0)\n"
          "say GETDELAY(1)\n"
          "say SAVETS(2, 0, 'lorenz.ts.nld')\n");
    const CliRun r = run("a.rex");
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // The lags GETACFMIN finds, from the autocorrelation the prediction error computed.
    BlockPtr acf;
    const HEADER acfHeader = load("lorenz.acf.nld", acf);
    ASSERT_TRUE(acf);
    const auto a = [&](int i) { return (*acf)[static_cast<std::size_t>(i) * acfHeader.ndim]; };
    const auto firstLag = [&](auto criterion) {
        for (int i = 1; i < acfHeader.Size - 2; ++i) {
            if (criterion(i)) return i;
        }
        return 0;
    };
    const int minimum = firstLag([&](int i) { return a(i - 1) > a(i) && a(i + 1) > a(i); });
    const int belowInvE = firstLag([&](int i) { return a(i) < 1.0 / std::exp(1.0); });
    const int crossing = firstLag([&](int i) { return a(i) == 0.0 || a(i) * a(i + 1) < 0.0; });
    char acfLine[128];
    std::snprintf(acfLine, sizeof acfLine, "0\n%d %d %d %f\n", minimum, belowInvE, crossing,
                  a(belowInvE));

    // The Lorenz x component decays slowly: the three criteria meet at three different lags.
    EXPECT_NE(belowInvE, crossing);
    EXPECT_NE(crossing, minimum);
    EXPECT_NE(minimum, belowInvE);
    ASSERT_EQ(r.out.rfind(acfLine, 0), 0u) << r.out;
    // The prediction error's delay is at most the first lag any criterion meets.
    const int delay = std::atoi(r.out.c_str() + std::string(acfLine).size());
    EXPECT_GE(delay, 1);
    EXPECT_LE(delay, std::min({minimum, belowInvE, crossing}));
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "0\n");
}

TEST_F(EmbeddingMacro, FillFactorPercentOutsideItsRangeIsAnIncorrectCall) {
    for (const char* args : {"1, 10, 0", "1, 10, 101"}) {
        macro("p.rex", std::string("if LOADTS('examples/henon.txt') <> 0 then exit 10\n"
                                   "say CALCFILLFACTOR(") +
                           args + ")\n");
        const CliRun r = run("p.rex");
        EXPECT_EQ(r.status, 40) << args << r.out << r.err;
        EXPECT_NE(r.err.find("Incorrect call to routine"), std::string::npos) << args << r.err;
    }
}

}  // namespace
}  // namespace kov::test
