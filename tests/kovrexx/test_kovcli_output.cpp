// PRINTSCREEN and SAVEMETAFILE through kovcli macro: real files on Qt's offscreen platform.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Kovcli.h"
#include "SeriesFiles.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using kov::test::slurp;

TEST(KovcliOutput, PrintScreenAndSaveMetafileWriteTheirFiles) {
    kov::test::TempDir tmp("kovcli-output");
    const fs::path dir = tmp.path();
    kov::test::WriteSineSeries(dir / "s.nld", 256, 2);
    std::ofstream(dir / "out.cmd") << "/* output */\n"
                                      "a = PRINTSCREEN()\n"
                                      "b = SAVEMETAFILE('early.svg')\n"
                                      "call LOADTS 's.nld'\n"
                                      "call PLOT1D 1\n"
                                      "c = PRINTSCREEN()\n"
                                      "d = SAVEMETAFILE('plot.svg')\n"
                                      "e = SAVEMETAFILE('missing/plot.svg')\n"
                                      "say a b c d e\n";
    ::unsetenv("KOV_PRINT_PDF");
    const kov::test::CliRun r = kov::test::RunKovcliIn(dir, "macro out.cmd", "</dev/null");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 1 0 0 1\n");

    const std::string pdf = slurp(dir / "Time.pdf");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("/MediaBox [0 0 595"), std::string::npos);  // A4: 595 x 842 points
    const std::string svg = slurp(dir / "plot.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    EXPECT_NE(svg.find("viewBox=\"0 0 800 600\""), std::string::npos);
    // The plot library drew the picture: its title and axis labels are in the file.
    for (const char* text : {"1-dimensional Plot x(t)", "x(t) Values"}) {
        EXPECT_NE(svg.find(std::string(">") + text + "</text>"), std::string::npos) << text;
    }
    // The x axis says what it is: time, in seconds when the series has an interval.
    EXPECT_TRUE(svg.find(">Time t [s]</text>") != std::string::npos ||
                svg.find(">Time [samples]</text>") != std::string::npos);
    EXPECT_EQ(slurp(dir / "metafile.txt"), "800,600\n");
    EXPECT_FALSE(fs::exists(dir / "early.svg"));
}

}  // namespace
