// The rules of the plot dialogs without windows.
#include <gtest/gtest.h>

#include "HeadlessShell.h"
#include "PlotDialogs.h"
#include "Preferences.h"

namespace kov::test {
namespace {

// Drives the logic classes behind the plot dialogs directly, with a headless shell that records
// beeps in place of a user interface. A test builds the logic from a settings record, feeds it
// clicks, selections or row changes, and reads the record that accept or cancel hands back. The
// settings start from the preferences that PrefInit fills in.
PLOTDATA startPlot() {
    KOVRECORDS rec;
    PrefInit(rec.Pref);
    PLOTDATA pd = rec.PlotData;
    // The record set ends with this function, so the returned copy must not carry these pointers
    // out of it.
    pd.Header = nullptr;
    pd.Rgb = nullptr;
    return pd;
}

TEST(PlotSettingsLogic, ClicksStoreTheButtonOfTheirPageAndOkTakesTheLinesBox) {
    PltSetLogic logic(startPlot());
    logic.click(1159, 1012);
    logic.click(1160, 1046);
    logic.click(1163, 1025);
    logic.click(1191, 1191);  // "Alternate": a button of the page 1191
    logic.click(1191, 1193);
    // The page 1163 ignores the foreign button, so its earlier choice 1025 is what accept()
    // returns and checked() still reports.
    logic.click(1163, 1012);  // not a grid button
    logic.setLines(false);
    const PLOTDATA out = logic.accept();
    EXPECT_EQ(out.color, 1012);
    EXPECT_EQ(out.markerstyle, 1046);
    EXPECT_EQ(out.grid, 1025);
    EXPECT_EQ(out.LineType, 1191);
    EXPECT_EQ(out.LineWidth, 1193);
    EXPECT_EQ(out.Lines, 0);
    EXPECT_EQ(logic.checked(1163), 1025);
}

TEST(PlotSettingsLogic, RgbPagePreselectsTheCurrentColumnsAndShowsTheSum) {
    PltSetLogic logic(startPlot());
    // Columns step by 0x30: column 3 is 0x90, column 5 is 0xF0 and column 1 is 0x30, each shifted
    // to the place of its colour.
    EXPECT_EQ(logic.redColumn(), 3);    // 0x900000
    EXPECT_EQ(logic.greenColumn(), 3);  // 0x9000
    logic.selectValue(1195, 5);
    EXPECT_EQ(logic.sample(1197), 0xF00000);
    EXPECT_EQ(logic.sample(1198), 0x9000);
    EXPECT_EQ(logic.sample(1199), 0xF09000);
    logic.selectValue(1196, 1);
    EXPECT_EQ(logic.accept().GreenValue, 0x3000);
    EXPECT_EQ(logic.accept().RedValue, 0xF00000);
}

TEST(LabelDialogLogic, OkKeepsAtMost63Characters) {
    PLOTDATA pd = startPlot();
    LabelLogic::accept(pd, std::string(80, 'x'), "y", "T");
    EXPECT_EQ(pd.PlotxLabel, std::string(63, 'x'));
    EXPECT_EQ(pd.PlotyLabel, "y");
    EXPECT_EQ(pd.PlotTitle, "T");
}

TEST(UserPlotLogic, OneDimensionalXRowBeepsAndOkGivesZeroBasedRows) {
    HeadlessShell shell;
    INFOPLOT info;
    info.MenuID = 405;
    info.Max = 3;
    UserDlgLogic one(info, shell);
    EXPECT_EQ(one.modeText(), "1-dimensional plot mode");
    one.rowsChanged(1, 3);
    EXPECT_TRUE(shell.callsOf("beep").empty());
    // Row 2 on the x side of the 1-dimensional mode is answered with a beep; row 1 before it was
    // not.
    one.rowsChanged(2, 3);
    ASSERT_EQ(shell.callsOf("beep").size(), 1u);
    EXPECT_EQ(shell.callsOf("beep")[0].a, 400);
    const INFOPLOT out = one.accept(std::string(60, 'a'), "b", "c");
    // Rows are counted from 1 in the dialog and from 0 in the result, so y row 3 becomes 2.
    EXPECT_EQ(out.rc_y, 2);
    EXPECT_EQ(out.Text_x.size(), 49u);

    info.MenuID = 410;
    info.Max = 2;  // three columns: rows 1 and 2
    UserDlgLogic two(info, shell);
    EXPECT_EQ(two.rowMax(), 2);
    two.rowsChanged(2, 1);
    // Both dialogs share the shell, so an unchanged count of one means that the 2-dimensional
    // dialog did not beep.
    EXPECT_EQ(shell.callsOf("beep").size(), 1u);
    EXPECT_EQ(two.accept("", "", "").rc_x, 1);
}

TEST(SurfaceLogic, CancelAfterClicksRestoresTheOpeningAngles) {
    HeadlessShell shell;
    RGBSETTINGS rgb;
    SurfaceLogic logic(rgb, shell);
    EXPECT_EQ(logic.phiText(), "11");
    EXPECT_EQ(logic.thetaText(), "-11");
    for (int b : {3205, 3205, 3207, 3208, 3208, 3208}) logic.click(b);
    EXPECT_NE(logic.record().phi, rgb.phi);
    const RGBSETTINGS back = logic.cancel();
    EXPECT_DOUBLE_EQ(back.phi, rgb.phi);
    EXPECT_DOUBLE_EQ(back.theta, rgb.theta);
    rgb.phi = 3.1415 * 2;
    SurfaceLogic top(rgb, shell);
    top.click(3206);
    EXPECT_DOUBLE_EQ(top.record().phi, rgb.phi);
    // The shell is shared with the first logic, so the single beep also shows that the six clicks
    // above were silent.
    EXPECT_EQ(shell.callsOf("beep").size(), 1u);
}

TEST(ViewportLogic, OkWithoutMovingTurns50And300Into48And280) {
    RGBSETTINGS rgb;
    // The arm positions are derived from the settings and passed straight back, so the change from
    // 50 to 48 and from 300 to 280 comes from the coarser steps of the arms alone.
    ViewportLogic::accept(rgb, ViewportLogic::offsetArm(rgb), ViewportLogic::distanceArm(rgb));
    EXPECT_EQ(rgb.offset, 48);
    EXPECT_EQ(rgb.distance, 280);
}

}  // namespace
}  // namespace kov::test
