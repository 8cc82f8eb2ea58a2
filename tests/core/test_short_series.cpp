// An NLD file cut short of what its header claims still loads (the missing samples filled in),
// and says how many samples it holds of how many: in the status line of the workbench, on
// standard error in kovcli.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "HeadlessShell.h"
#include "Kovcli.h"
#include "SeriesFiles.h"
#include "TempDir.h"
#include "Workbench.h"

namespace kov::test {
namespace {

// A 16384 x 3 series cut to its header and 120 bytes of data: 15 samples.
std::filesystem::path ShortSeries(const TempDir& dir) {
    const std::filesystem::path file = dir / "short.nld";
    WriteSineSeries(file, 16384, 3);
    const std::string text = slurp(file);
    const std::string begin = "QMX_NLD_BEGIN\n";
    const std::size_t data = text.find(begin) + begin.size();
    std::filesystem::resize_file(file, data + 120);
    return file;
}

constexpr char kSays[] = "The file holds 15 of the 49152 samples its header gives";

TEST(ShortSeries, SaysHowManySamplesItHoldsOfHowMany) {
    const TempDir dir("short-series");
    const std::filesystem::path file = ShortSeries(dir);
    HeadlessShell shell;
    Workbench wb(shell);
    wb.startupArguments({file.string()});
    EXPECT_EQ(wb.store().Header.Size, 16384);
    EXPECT_NE(shell.statusTexts()[2].find(kSays), std::string::npos) << shell.statusTexts()[2];

    const CliRun r = RunKovcliIn(dir.path(), "info short.nld");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(kSays), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kov::test
