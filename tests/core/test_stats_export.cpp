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

// The data lines of a text export: every line that is neither a comment nor empty, split into
// its fields.
std::vector<std::vector<double>> dataRows(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::vector<double> row;
        double v = 0.0;
        while (fields >> v) {
            row.push_back(v);
        }
        rows.push_back(row);
    }
    return rows;
}

// The four statistical analyses headless, with the dialogs' defaults, saved as text: each file
// has the shape the export gives its result.
TEST(StatsExport, KovcliRunsTheAnalysesAndSavesTheirShapes) {
    TempDir tmp("stats-export");
    const fs::path dir = tmp.path();
    constexpr int kRows = 2048;
    constexpr int kCols = 2;
    std::vector<double> v(static_cast<std::size_t>(kRows) * kCols);
    for (int i = 0; i < kRows; ++i) {
        for (int c = 0; c < kCols; ++c) {
            v[static_cast<std::size_t>(i) * kCols + c] = std::sin(0.1 * i * (c + 1)) + 0.01 * c;
        }
    }
    HEADER h;
    h.FileName = (dir / "run.ts.nld").string();
    h.Size = kRows;
    h.ndim = kCols;
    h.t_sec = 1.0;
    ASSERT_EQ(SaveNLD(h, v), 0);

    // 1376 = 32 mutual information + 64 singular values + 256 wavelet + 1024 quadratic acf.
    const int rc = SystemKovcliIn(dir,
                                  "commands --load run.ts.nld 301 302 308 309 314 434 425 428 421 "
                                  "--save 1376 res.ts.ascii --ascii");
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0);
    const std::string printed = slurp(dir / "out.txt");
    EXPECT_EQ(printed,
              "301: done\n302: done\n308: done\n309: done\n314: done\n434: done\n425: done\n"
              "428: done\n421: done\n");

    struct Expected {
        const char* file;
        std::size_t rows;
        std::size_t columns;  // with the row number in front
    };
    for (const Expected& e :
         {Expected{"res.sqacf.ascii", kRows / 10, 11}, Expected{"res.mi.ascii", 20, 2},
          Expected{"res.svd.ascii", 20, 2}, Expected{"res.wave.ascii", kRows, kCols + 1}}) {
        const auto rows = dataRows(dir / e.file);
        ASSERT_EQ(rows.size(), e.rows) << e.file;
        for (const auto& row : rows) {
            ASSERT_EQ(row.size(), e.columns) << e.file;
        }
    }
    // The tenth column of the quadratic autocorrelation is 0, row 0 is 1 elsewhere.
    const auto sq = dataRows(dir / "res.sqacf.ascii");
    EXPECT_EQ(sq[0][1], 1.0);
    EXPECT_EQ(sq[0][9], 1.0);
    EXPECT_EQ(sq[5][10], 0.0);
    // The singular values descend; the last mutual information entry is 0.
    const auto sv = dataRows(dir / "res.svd.ascii");
    for (std::size_t i = 1; i < sv.size(); ++i) {
        EXPECT_LE(sv[i][1], sv[i - 1][1]);
    }
    EXPECT_EQ(dataRows(dir / "res.mi.ascii").back()[1], 0.0);
    EXPECT_FALSE(fs::exists(dir / "res.acf.ascii"));
}

}  // namespace
}  // namespace kov::test
