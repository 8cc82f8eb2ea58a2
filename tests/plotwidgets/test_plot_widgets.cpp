// The plot widgets offscreen: the client view, its pop-up menus, the dialogs by objectName and
// the Poincare frames.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>

#include "CoreFixture.h"
#include "PlotDialogWidgets.h"
#include "PlotView.h"
#include "OffscreenEnvironment.h"
#include "PoincareFrames.h"
#include "Preferences.h"
#include "kovKernel.h"
#include "EstimatorJobs.h"
#include "kovdefs.h"

namespace kov::test {
namespace {

// The initialiser runs before main, so the environment is registered before the first test and its
// QApplication can exist when widgets are built. GoogleTest takes ownership of the pointer and
// deletes it.
const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new OffscreenEnvironment<QApplication>("plotwidgets_tests"));

// Saves a picture of a widget for looking at when KOV_SCREENSHOTS names a folder.
void shoot(QWidget& w, const char* name) {
    if (const char* dir = std::getenv("KOV_SCREENSHOTS")) {
        w.grab().save(QString("%1/%2.png").arg(dir, name));
    }
}

class PlotWidgets : public CoreFixture {
protected:
    // PlotData.Header points into the workbench's store instead of holding a copy, so a series
    // loaded later in a test is seen through it. It has to be set before a test sends a plot
    // command or copies PlotData into a dialog record.
    void SetUp() override {
        PrefInit(rec().Pref);
        rec().PlotData.Header = &wb->store().Header;
    }
    // The fixed size matters to callers: the 800 pixel width and the 600 pixel height appear in
    // their expected mouse and client values. A failed ASSERT here leaves only this helper, not
    // the test that called it.
    void showView(PlotView& view) {
        view.resize(800, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QApplication::processEvents();
    }
};

TEST_F(PlotWidgets, PointerMovesDrawOverlaysWithoutRedrawingTheData) {
    loadSeries(1024, 3);
    PlotView view(*wb);
    ASSERT_NE(wb->command(402), CommandResult::Refused);
    showView(view);
    view.repaint();
    // The count is taken after a forced repaint, so the first drawing of the data is already in it
    // and a later rise can only come from the pointer moves.
    const int renders = view.renders();
    EXPECT_GE(renders, 1);
    EXPECT_EQ(rec().PlotData.cxClient, 800);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_TRUE(rec().KovMouse.MovingFlag);
    // Each move is followed by an immediate repaint. Without it Qt could merge the ten paint
    // requests into one, and a redraw of the data on a single move would be harder to notice.
    for (int x = 300; x < 400; x += 10) {
        QTest::mouseMove(&view, QPoint(x, 220));
        view.repaint();
    }
    EXPECT_EQ(view.renders(), renders);
    EXPECT_EQ(rec().KovMouse.Mousey, 600 - 220);  // y up
    // rfind with position 0 can match only at the start of the string, so this is a prefix test;
    // the row number after it is left open.
    EXPECT_EQ(shell.statusTexts()[1].rfind("Row = ", 0), 0u);
    shoot(view, "readout");
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(390, 220));
    EXPECT_FALSE(rec().KovMouse.MovingFlag);
    EXPECT_EQ(shell.statusTexts()[0], "1-dimensional Plot of Time Series");
}

TEST_F(PlotWidgets, RightClickShowsThePopupOfThePlotWithItsMarks) {
    loadSeries(1024, 3);
    PlotView view(*wb);
    ASSERT_NE(wb->command(412), CommandResult::Refused);
    // The flag is set before the right click, because the marks are read from the open menu: 1103
    // must then be checked and 1101 not.
    rec().Modell.Shadow = true;
    showView(view);
    QTest::mousePress(&view, Qt::RightButton, {}, QPoint(100, 100));
    QMenu* menu = view.popups().menu(1100);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "1100");
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(view.popups().isChecked(1100, 1103));
    EXPECT_FALSE(view.popups().isChecked(1100, 1101));
    QAction* copy = menu->findChild<QAction*>("202");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), "Copy as &Bitmap");
    menu->hide();
    int chosen = 0;
    // Menu actions carry their command number as object name, and the handler receives the same
    // number as an int: triggering "1102" must deliver 1102. The menu is found again by pointer
    // after hiding, so hiding must not destroy it.
    view.setCommandHandler([&](int id) { chosen = id; });
    menu->findChild<QAction*>("1102")->trigger();
    EXPECT_EQ(chosen, 1102);
    shoot(view, "model");
}

TEST_F(PlotWidgets, SettingsNotebookFindsControlsThroughTheirPage) {
    // The dialog works on a record wrapped in std::any. The type put in here must be the one taken
    // out at the end, as any_cast throws on a mismatch.
    std::any record = rec().PlotData;
    std::unique_ptr<QDialog> d(CreatePlotDialog(nullptr, DLG_PLOTSETTINGS, record, shell));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->objectName(), "1161");
    auto* book = d->findChild<QTabWidget*>("1162");
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->count(), 5);
    // Some object names occur more than once in the notebook, so the pages are fetched first and
    // the ambiguous controls are then searched inside their page. For "1191" the search from the
    // dialog gives the page, which is nearer than the button; the search from the page gives the
    // button, since findChild does not return the object it starts from.
    QWidget* colour = d->findChild<QWidget*>("1159");
    QWidget* grids = d->findChild<QWidget*>("1163");
    QWidget* lines = d->findChild<QWidget*>("1191");
    QWidget* rgb = d->findChild<QWidget*>("1194");
    ASSERT_TRUE(colour && grids && lines && rgb);
    colour->findChild<QRadioButton*>("1012")->click();
    grids->findChild<QRadioButton*>("1024")->click();  // "4 Grids", not the colour 1024
    lines->findChild<QRadioButton*>("1191")->click();  // "Alternate" on the page 1191
    d->findChild<QCheckBox*>("1119")->setChecked(false);
    EXPECT_TRUE(rgb->findChild<QToolButton*>("1195.3")->isChecked());  // 0x900000
    rgb->findChild<QToolButton*>("1196.5")->click();
    book->setCurrentIndex(4);
    d->show();
    shoot(*d, "settings-rgb");
    // The record is taken after accept, so it must hold the edits of several pages at once,
    // including those that were not in front when the dialog closed.
    d->accept();
    const PLOTDATA out = std::any_cast<PLOTDATA>(TakePlotDialogRecord(d.get()));
    EXPECT_EQ(out.color, 1012);
    EXPECT_EQ(out.grid, 1024);
    EXPECT_EQ(out.LineType, 1191);
    EXPECT_EQ(out.Lines, 0);
    EXPECT_EQ(out.GreenValue, 0xF000);
}

TEST_F(PlotWidgets, SmallDialogsCarryTheirIdsAndRules) {
    std::any rgb = RGBSETTINGS{};
    std::unique_ptr<QDialog> surface(CreatePlotDialog(nullptr, DLG_SURFACE, rgb, shell));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->findChild<QLabel*>("3209")->text(), "11");
    surface->findChild<QToolButton*>("3206")->click();
    EXPECT_EQ(surface->findChild<QLabel*>("3209")->text(), "12");
    surface->show();
    shoot(*surface, "surface");
    // The click has already moved the label from 11 to 12, yet after reject phi must still read
    // 0.2: a cancelled dialog may show an edit but must not hand it on.
    surface->reject();
    EXPECT_DOUBLE_EQ(std::any_cast<RGBSETTINGS>(TakePlotDialogRecord(surface.get())).phi, 0.2);

    std::unique_ptr<QDialog> viewport(CreatePlotDialog(nullptr, DLG_PERSPECTIVE, rgb, shell));
    EXPECT_EQ(viewport->findChild<QSlider*>("1405")->value(), 12);
    viewport->show();
    shoot(*viewport, "viewport");
    // No control is touched before accept, so 48 and 280 are what the dialog returns when the user
    // just confirms it.
    viewport->accept();
    const RGBSETTINGS v = std::any_cast<RGBSETTINGS>(TakePlotDialogRecord(viewport.get()));
    EXPECT_EQ(v.offset, 48);
    EXPECT_EQ(v.distance, 280);

    INFOPLOT info;
    // The two fields set here steer what is checked next: MenuID picks the wording of label 1179,
    // and Max becomes the upper limit of spin box 1172.
    info.MenuID = 405;
    info.Max = 3;
    std::any infoRecord = info;
    std::unique_ptr<QDialog> user(CreatePlotDialog(nullptr, DLG_USERPLOT, infoRecord, shell));
    EXPECT_EQ(user->findChild<QLabel*>("1179")->text(), "1-dimensional plot mode");
    EXPECT_EQ(user->findChild<QSpinBox*>("1172")->maximum(), 3);
    // Earlier shell calls are cleared so that the count below covers only the change of the spin
    // box to 2, which must beep exactly once.
    shell.clearCalls();
    user->findChild<QSpinBox*>("1168")->setValue(2);
    EXPECT_EQ(shell.callsOf("beep").size(), 1u);
    user->show();
    shoot(*user, "userplot");

    std::any label = rec().PlotData;
    std::unique_ptr<QDialog> labels(CreatePlotDialog(nullptr, DLG_LABEL, label, shell));
    EXPECT_EQ(labels->objectName(), "1900");
    labels->show();
    shoot(*labels, "labels");
    for (const char* id : {"1901", "1902", "1903"}) {
        EXPECT_NE(labels->findChild<QLineEdit*>(id), nullptr) << id;
    }
    // An unknown dialog number yields a null pointer, so callers have to test the result before
    // using it.
    EXPECT_EQ(CreatePlotDialog(nullptr, 2400, label, shell), nullptr);
}

TEST_F(PlotWidgets, PoincareFramesAreShownTiledAndHidden) {
    // The angle grows by 0.05 a row, so a turn takes 2 pi / 0.05, about 126 rows, and 4096 rows
    // hold about 32.6 turns. That is where the lower bound of 32 crossings comes from.
    loadSeries(4096, 3, [](int i, int c) {
        const double a = 0.05 * i;
        return c == 0 ? std::cos(a) : c == 1 ? std::sin(a) * 0.5 : std::sin(a);
    });
    QWidget client;
    client.resize(800, 625);
    client.show();
    PoincareFrames frames(&client, rec().Poincare);
    // The command has to report Done before the frames are initialised; the map and its CanDrawMap
    // flag are checked only after both steps.
    ASSERT_EQ(wb->command(312), CommandResult::Done);
    frames.Poincare_init();
    for (const char* name : {"PM_3D", "PM_XZ", "PM_YZ", "PM_VIEW"}) {
        QWidget* f = client.findChild<QWidget*>(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_TRUE(f->isVisible()) << name;
        EXPECT_EQ(f->size(), QSize(400, 300)) << name;
    }
    EXPECT_TRUE(rec().Poincare.CanDrawMap);
    ASSERT_TRUE(wb->store().Pts.PMMatrix);
    // One crossing a turn (4096 rows, 126 a turn), as 16-bit x, y pairs.
    const std::size_t crossings =
        PoincareCrossings(rec().Poincare, PoincareDataOf(rec().Poincare)).size();
    EXPECT_GE(crossings, 32u);
    EXPECT_EQ(wb->store().Pts.PMMatrix->size(), 2 * crossings);
    QApplication::processEvents();
    shoot(client, "poincare");
    // Closing hides the frames but keeps the widgets, as PM_VIEW is still found afterwards. The
    // map matrix is released and CanDrawMap cleared with it, so the flag never promises a matrix
    // that is gone.
    frames.KillPoincare();
    EXPECT_FALSE(client.findChild<QWidget*>("PM_VIEW")->isVisible());
    EXPECT_FALSE(wb->store().Pts.PMMatrix);
    EXPECT_FALSE(rec().Poincare.CanDrawMap);
}


// The estimators' results of a Henon series as their runs store them.
void runEstimators(Workbench& wb, KOVRECORDS& r) {
    REXXSTRUCT& x = r.KovRexx;
    x.ipar_1 = 1;
    x.ipar_2 = 2;
    x.ipar_3 = -1;
    x.ipar_4 = 40;
    ASSERT_EQ(wb.command(kRexxCmdMaxLyapDirect), CommandResult::Started);
    ASSERT_TRUE(wb.runUntilIdle(kJobWait));
    x.ipar_2 = 5;
    ASSERT_EQ(wb.command(kRexxCmdCorrSumDirect), CommandResult::Started);
    ASSERT_TRUE(wb.runUntilIdle(kJobWait));
    x.ipar_2 = 6;
    ASSERT_EQ(wb.command(kRexxCmdFnnDirect), CommandResult::Started);
    ASSERT_TRUE(wb.runUntilIdle(kJobWait));
    ASSERT_EQ(wb.command(kCmdMutualHist), CommandResult::Started);  // the window's defaults
    ASSERT_TRUE(wb.runUntilIdle(kJobWait));
}

TEST_F(PlotWidgets, DraggingTheFitRangeEdgeMovesTheRangeAndTheExponentFollows) {
    loadSeries(4096, 1, henonValue);
    runEstimators(*wb, rec());
    PlotView view(*wb);
    ASSERT_NE(wb->command(kCmdPlotDivergence), CommandResult::Refused);
    showView(view);
    view.repaint();
    // This is a reference into the stored result, so fitLast and lambdaNats read below are the
    // values after the drag. The old exponent is therefore copied into lambda before the mouse is
    // pressed.
    const MaxLyapResult& r = *rec().Estimators.MaxLyap.result;
    ASSERT_GE(r.fitLast, 0);
    const KOVMOUSE& m = rec().KovMouse;
    // Turns a step k of the curve into a widget pixel with the scales the plot left in KovMouse:
    // time k * t_sec, less the left edge Min_x, times xScale, plus the offset. The view must have
    // been painted before, or these scales are not those of this plot.
    auto widgetX = [&](double k) {
        return static_cast<int>(std::lround(m.x_offset + (k * r.t_sec - m.Min_x) * m.xScale));
    };
    const double lambda = r.lambdaNats;
    const int renders = view.renders();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(widgetX(r.fitLast), 300));
    EXPECT_FALSE(rec().KovMouse.MovingFlag);  // the range, not the read-out
    // The edge is dragged one step at a time, from where the fit ended up to step 30, as a hand
    // would move it.
    for (int k = r.fitLast; k <= 30; ++k) {
        QTest::mouseMove(&view, QPoint(widgetX(k), 300));
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(widgetX(30), 300));
    view.repaint();
    EXPECT_EQ(r.fitLast, 30);
    EXPECT_LT(r.lambdaNats, lambda);
    EXPECT_GT(view.renders(), renders);  // the plot follows the range
    char expected[64];
    // The status text must show the new exponent, rounded to four decimals, so the expected string
    // is built from the result after the drag.
    std::snprintf(expected, sizeof expected, "\u03bb1 = %.4f nats/unit", r.lambdaNats);
    EXPECT_EQ(shell.statusTexts()[1], expected);
    shoot(view, "estimator-dragged");
}

TEST_F(PlotWidgets, EveryEstimatorPlotInTheView) {
    loadSeries(4096, 1, henonValue);
    runEstimators(*wb, rec());
    PlotView view(*wb);
    showView(view);
    const std::pair<int, const char*> plots[] = {
        {kCmdPlotDivergence, "estimator-divergence"}, {kCmdPlotLocalSlopes, "estimator-slopes"},
        {kCmdPlotK2, "estimator-k2"},                 {kCmdPlotMutualHist, "estimator-mi"},
        {kCmdPlotFnn, "estimator-fnn"},               {kCmdPlotCao, "estimator-cao"}};
    for (const auto& [id, name] : plots) {
        ASSERT_NE(wb->command(id), CommandResult::Refused) << id;
        // The view is already visible when the plot is switched by command, unlike in the tests
        // that send the command first, so it is refreshed before each repaint.
        view.refresh();
        view.repaint();
        EXPECT_GT(rec().KovMouse.xScale, 0.0f) << id;  // the plot left its scales
        shoot(view, name);
    }
}

}  // namespace
}  // namespace kov::test
