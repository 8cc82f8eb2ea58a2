#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Kovcli.h"
#include "TempDir.h"
#include "load.h"

namespace kov::test {
namespace {

namespace fs = std::filesystem;

// Number of data lines (neither comments nor empty) of a text export, and of their fields.
std::pair<std::size_t, std::size_t> tableShape(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::size_t rows = 0;
    std::size_t fields = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream s(line);
        std::size_t n = 0;
        for (double v = 0.0; s >> v;) {
            ++n;
        }
        fields = rows == 0 ? n : std::min(fields, n);
        ++rows;
    }
    return {rows, fields};
}

// A macro runs the statistical analyses through their macro functions, plots them with
// PLOTFUNCTION, saves them as text with SAVETS, then ranks the series and saves it.
TEST(StatsMacro, RunsPlotsAndSavesTheAnalyses) {
    TempDir tmp("stats-macro");
    const fs::path dir = tmp.path();
    std::vector<double> v(2048);
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[i] =
            std::sin(0.1 * static_cast<double>(i)) + 0.3 * std::sin(0.77 * static_cast<double>(i));
    }
    HEADER h;
    h.FileName = (dir / "s.ts.nld").string();
    h.Size = 2048;
    h.ndim = 1;
    h.t_sec = 1.0;
    ASSERT_EQ(SaveNLD(h, v), 0);
    std::ofstream(dir / "stats.cmd")
        << "if LOADTS('s.ts.nld') <> 0 then exit 10\n"
           "say CALCMUTUALINFORMATION(1, 200, 2000, 10) CALCMUTUALINFORMATION()"
           " CALCMUTUALINFORMATION(1, 20, 204, 204)\n"
           "say CALCSINGULARVALUES(1, 10, 200) CALCSINGULARVALUES()\n"
           "say CALCWAVELET() CALCWAVELET()\n"
           "say PLOTFUNCTION(32) PLOTFUNCTION(64) PLOTFUNCTION(256) PLOTFUNCTION(1024)\n"
           "say SAVETS(32 + 64 + 256 + 1024, 1, 'res.ts.ascii')\n"
           "say RANKTS(7, -1) SAVETS(1, 1, 'rank.ts.ascii')\n";
    const int rc = SystemKovcliIn(dir, "macro stats.cmd", "</dev/null");
    ASSERT_TRUE(WIFEXITED(rc));
    const std::string err = slurp(dir / "err.txt");
    if (err.find("built without the macro host") != std::string::npos) {
        GTEST_SKIP() << err;
    }
    EXPECT_EQ(WEXITSTATUS(rc), 0) << err;
    // Mutual information: refused for a series too short for 200 delays, then computed with
    // the dialog's defaults, then already there. The quadratic autocorrelation has no macro
    // function, so its plot is refused.
    EXPECT_EQ(slurp(dir / "out.txt"), "1 0 1\n0 1\n0 1\n0 0 0 1\n0\n0 0\n");
    EXPECT_NE(err.find("Mutual Information:: The series is too short"), std::string::npos) << err;
    EXPECT_EQ(err.find("already calculated"), std::string::npos) << err;

    EXPECT_EQ(tableShape(dir / "res.mi.ascii"), (std::pair<std::size_t, std::size_t>{20, 2}));
    EXPECT_EQ(tableShape(dir / "res.svd.ascii"), (std::pair<std::size_t, std::size_t>{10, 2}));
    EXPECT_EQ(tableShape(dir / "res.wave.ascii"), (std::pair<std::size_t, std::size_t>{2048, 2}));
    EXPECT_FALSE(fs::exists(dir / "res.sqacf.ascii"));
    EXPECT_FALSE(fs::exists(dir / "res.ts.ascii"));
    // The rank transform replaces the series, which then saves as the series.
    EXPECT_EQ(tableShape(dir / "rank.ts.ascii"), (std::pair<std::size_t, std::size_t>{2048, 1}));
}

}  // namespace
}  // namespace kov::test
