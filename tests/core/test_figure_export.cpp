// The size, unit, resolution and file rules of "Export Figure".
#include <gtest/gtest.h>

#include "FigureExportDialog.h"

namespace kov::test {
namespace {

TEST(FigureExportRules, UnitsConvertThroughMillimetresAndTheResolution) {
    // 85 / 25.4 * 300 is 1003.9 and 60 / 25.4 * 300 is 708.7, so the pixel counts are rounded to
    // the nearest whole number, not cut.
    FIGUREEXPORT f;  // 85 x 60 mm at 300 dpi
    FIGURESIZE s = FigureSizeOf(f);
    EXPECT_EQ(s.widthPx, 1004);
    EXPECT_EQ(s.heightPx, 709);
    ChangeFigureUnit(f, FigureUnit::Inch);
    EXPECT_NEAR(f.Width, 3.3465, 1e-4);
    ChangeFigureUnit(f, FigureUnit::Pixel);
    EXPECT_DOUBLE_EQ(f.Width, 1004);
    EXPECT_DOUBLE_EQ(f.Height, 709);
    // A new resolution keeps the physical size: more pixels.
    ChangeFigureDpi(f, 600);
    EXPECT_DOUBLE_EQ(f.Width, 2008);
    // The pixel width was rounded already, so the way back gives 2008 / 600 * 25.4 = 85.005 mm;
    // hence the tolerance.
    ChangeFigureUnit(f, FigureUnit::Mm);
    EXPECT_NEAR(f.Width, 85.0, 0.02);
    // Fields set directly are not converted. The resolution is still 600 from above, so 2.25
    // inches become 1350 pixels.
    f.Unit = FigureUnit::Inch;
    f.Width = 3.5;
    f.Height = 2.25;
    s = FigureSizeOf(f);
    EXPECT_DOUBLE_EQ(s.widthMm, 88.9);
    EXPECT_EQ(s.heightPx, 1350);
}

TEST(FigureExportRules, ChecksTheLimitsAndTheFileName) {
    const struct {
        FigureUnit unit;
        double width, dpi, font;
        const char* file;
        bool ok;
    } cases[] = {
        {FigureUnit::Mm, 85, 300, 8, "a.pdf", true},
        {FigureUnit::Mm, 9, 300, 8, "a.pdf", false},       // too narrow
        {FigureUnit::Inch, 40, 300, 8, "a.pdf", false},    // 1016 mm
        {FigureUnit::Pixel, 100, 300, 8, "a.png", false},  // 8.5 mm
        {FigureUnit::Mm, 85, 20, 8, "a.pdf", false},
        {FigureUnit::Mm, 85, 300, 2, "a.pdf", false},
        {FigureUnit::Mm, 85, 300, 8, "", false},
    };
    // Height keeps its default of 60, read in the row's unit. An empty answer from CheckFigure
    // means that the figure is accepted.
    for (const auto& c : cases) {
        FIGUREEXPORT f;
        f.Unit = c.unit;
        f.Width = c.width;
        f.Dpi = c.dpi;
        f.FontPt = c.font;
        f.FileName = c.file;
        EXPECT_EQ(CheckFigure(f).empty(), c.ok) << c.width << " " << c.dpi << " " << c.font;
    }
}

TEST(FigureExportRules, TheSuffixNamesTheFormat) {
    EXPECT_EQ(FigureFormatOf("/tmp/x.SVG", FigureFormat::Pdf), FigureFormat::Svg);
    EXPECT_EQ(FigureFormatOf("/tmp/x.png", FigureFormat::Pdf), FigureFormat::Png);
    // The only dot belongs to the folder, so the name has no suffix and the format passed in
    // stands. WithFigureSuffix appends for the same reason, but replaces a suffix that is there.
    EXPECT_EQ(FigureFormatOf("/tmp.d/x", FigureFormat::Png), FigureFormat::Png);
    EXPECT_EQ(WithFigureSuffix("/tmp.d/x", FigureFormat::Svg), "/tmp.d/x.svg");
    EXPECT_EQ(WithFigureSuffix("fig.pdf", FigureFormat::Png), "fig.png");
}

}  // namespace
}  // namespace kov::test
