// `kovcli plot`: the commands' lines and status, then the file of the current plot.
#include <gmock/gmock.h>

#include <QImage>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "GuiEnvironment.h"
#include "Kovcli.h"
#include "SeriesFiles.h"
#include "TempDir.h"

namespace kov::test {
namespace {

TEST(KovcliPlot, WritesPngAtTheRatioSvgAndPdf) {
    TempDir dir("kov-plot");
    WriteSineSeries(dir / "s.nld", 1024, 3);
    CliRun run = RunKovcliIn(dir.path(), "plot --load s.nld 402 -o a.png --size 640x480 --ratio 2");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "402: done\n");
    EXPECT_EQ(run.err, "");
    const QImage png(QString::fromStdString((dir / "a.png").string()));
    // The ratio multiplies the requested size: 640 x 480 at 2 gives 1280 x 960 pixels.
    EXPECT_EQ(png.size(), QSize(1280, 960));

    run = RunKovcliIn(dir.path(), "plot --load s.nld 407 -o b.svg");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string svg = slurp(dir / "b.svg");
    EXPECT_NE(svg.find("viewBox=\"0 0 800 600\""), std::string::npos);
    EXPECT_NE(svg.find("2-dimensional Plot x(t),y(t)"), std::string::npos);

    run = RunKovcliIn(dir.path(), "plot --load s.nld 412 -o c.pdf");
    ASSERT_EQ(run.status, 0) << run.err;
    // A backward search from position 0 can match only at the very start, so this checks the
    // file's leading bytes without scanning the rest.
    EXPECT_EQ(slurp(dir / "c.pdf").rfind("%PDF", 0), 0u);

    run = RunKovcliIn(dir.path(), "plot --load s.nld 312 -o d.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "d.png"));
}

TEST(KovcliPlot, AFigureTakesItsSizeInMillimetresAndItsDpi) {
    TempDir dir("kov-plot");
    WriteSineSeries(dir / "s.nld", 1024, 1);
    CliRun run = RunKovcliIn(
        dir.path(),
        "plot --load s.nld 402 -o a.png --width-mm 85 --height-mm 60 --dpi 600 --font-pt 8");
    ASSERT_EQ(run.status, 0) << run.err;
    const QImage png(QString::fromStdString((dir / "a.png").string()));
    EXPECT_EQ(png.size(), QSize(2008, 1417));
    // QImage keeps its resolution in whole dots per metre, about 23622 for 600 dpi, hence the
    // factor 0.0254 and a tolerance.
    EXPECT_NEAR(png.dotsPerMeterX() * 0.0254, 600, 1);
    // The bottom rows belong to the figure: no status strip is left blank.
    bool ink = false;
    // Looks through the bottom tenth, rows 1275 to 1416, where one pixel that is not white is
    // enough.
    for (int y = png.height() * 9 / 10; y < png.height(); ++y) {
        for (int x = 0; x < png.width(); ++x) ink = ink || png.pixel(x, y) != qRgb(255, 255, 255);
    }
    EXPECT_TRUE(ink);

    run = RunKovcliIn(dir.path(), "plot --load s.nld 402 -o b.svg --width-mm 85");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string svg = slurp(dir / "b.svg");
    EXPECT_NE(svg.find("width=\"85"), std::string::npos);
    // Only the leading digits are compared, as 85 * 3 / 4 is 63.75.
    EXPECT_NE(svg.find("height=\"63"), std::string::npos);  // 3/4 of the width

    run = RunKovcliIn(dir.path(), "plot --load s.nld 402 -o c.pdf --width-mm 85 --font-pt 7");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(slurp(dir / "c.pdf").rfind("%PDF", 0), 0u);

    // Status 2 is expected for a width that is too small, a height without a width, a zero
    // resolution and a text size that is not a number.
    for (const char* bad :
         {"--width-mm 2", "--height-mm 50", "--width-mm 85 --dpi 0", "--width-mm 85 --font-pt x"}) {
        EXPECT_EQ(
            RunKovcliIn(dir.path(), std::string("plot --load s.nld 402 -o d.png ") + bad).status, 2)
            << bad;
    }
}

// A plot that is refused ends with status 1 and a message on the error stream, while arguments
// that cannot be used, here a .gif name and a zero width, end with status 2.
TEST(KovcliPlot, NothingPlottedWritesNoFile) {
    TempDir dir("kov-plot");
    WriteSineSeries(dir / "s.nld", 256, 1);
    const CliRun run = RunKovcliIn(dir.path(), "plot --load s.nld 403 -o a.png");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "403: refused\n");
    EXPECT_EQ(run.err, "kovcli: nothing is plotted\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.png"));
    EXPECT_EQ(RunKovcliIn(dir.path(), "plot --load s.nld 402 -o a.gif").status, 2);
    EXPECT_EQ(RunKovcliIn(dir.path(), "plot --load s.nld 402 -o a.png --size 0x5").status, 2);
}

// The texts of an SVG file, in order.
std::vector<std::string> SvgTexts(const std::string& svg) {
    std::vector<std::string> texts;
    // The capture holds what stands between the tags. An element with another tag inside it does
    // not match, because the text part stops at the first "<". The regex needs a name of its own,
    // as the iterator keeps a pointer to it.
    const std::regex text(R"(<text[^>]*>([^<]*)</text>)");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text);
         it != std::sregex_iterator(); ++it) {
        texts.push_back((*it)[1]);
    }
    return texts;
}

// A locale whose decimal separator is a comma, made in `folder` for LOCPATH; false when this
// machine has no locale sources to make it from.
bool MakeDecimalCommaLocale(const std::filesystem::path& folder) {
    const std::string make =
        "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    return std::system(make.c_str()) == 0;
}

TEST(KovcliPlot, NumbersKeepTheDecimalPointInADecimalCommaLocale) {
    TempDir dir("kov-plot");
    if (!MakeDecimalCommaLocale(dir.path())) {
        GTEST_SKIP() << "no locale sources to make de_DE.UTF-8 from";
    }
    WriteSineSeries(dir / "s.nld", 1024, 1);
    // The reference figure is made before the locale variables are set, so it shows the numbers as
    // this process's own environment gives them.
    ASSERT_EQ(RunKovcliIn(dir.path(), "plot --load s.nld 301 414 -o c.svg").status, 0);
    setenv("LOCPATH", dir.path().c_str(), 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    const int status = RunKovcliIn(dir.path(), "plot --load s.nld 301 414 -o de.svg").status;
    // The variables are removed before the status is asserted: a failing ASSERT leaves the test at
    // once and would otherwise pass the comma locale on to later tests.
    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
    ASSERT_EQ(status, 0);
    const std::vector<std::string> texts = SvgTexts(slurp(dir / "c.svg"));
    // At least one label must contain a point, or the comparison below could succeed on whole
    // numbers alone and prove nothing about the separator.
    EXPECT_THAT(texts, ::testing::Contains(::testing::HasSubstr(".")));
    EXPECT_EQ(SvgTexts(slurp(dir / "de.svg")), texts);
}

}  // namespace
}  // namespace kov::test
