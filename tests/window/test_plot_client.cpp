// The plot library inside kov: plot commands paint the client view, the pop-ups, the plot
// dialogs from their menu items, the read-out drag, the trackball and the Poincare frames.
#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "PlotClient.h"
#include "PlotZoom.h"
#include "WindowFixture.h"

namespace kov::test {
namespace {

// Starts the program on one generated series with a main window of fixed size, so the pixel
// positions in the tests stay meaningful. The helpers choose menu items, count painted pixels and
// answer dialogs.
class PlotClientTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        program->start({WriteLorenzLike(dir / "lorenz.nld")});
        main().showNormal();
        main().resize(1000, 760);
        settle();
    }

    // A three-column series around a closed loop whose z oscillates about its mean, so a
    // plane through the mean is crossed once per turn.
    static std::string WriteLorenzLike(const std::filesystem::path& file) {
        // With a step of 0.02, 4096 rows cover about 82 time units, roughly 13 turns of length 2
        // pi. The values lie row by row: row i fills places 3i, 3i + 1 and 3i + 2.
        constexpr int rows = 4096;
        std::vector<double> v(static_cast<std::size_t>(rows) * 3);
        for (int i = 0; i < rows; ++i) {
            const double t = 0.02 * i;
            v[3 * i] = 10 * std::sin(t) + 2 * std::sin(3.1 * t);
            v[3 * i + 1] = 8 * std::cos(t) + std::sin(5.3 * t);
            v[3 * i + 2] = 25 + 9 * std::sin(2 * t + 0.3);
        }
        HEADER h;
        h.FileName = file.string();
        h.Size = rows;
        h.ndim = 3;
        // The sampling time in the header has to match the step used for t above.
        h.t_sec = 0.02;
        // The ASSERT macros return without a value, so a function that returns a string can only
        // use EXPECT here.
        EXPECT_EQ(SaveNLD(h, v), 0);
        return h.FileName;
    }

    PlotView& view() { return program->plots().view(); }

    // Chooses a menu item as the user does and waits until the client has drawn the result.
    void choose(int id) {
        QAction* a = main().action(id);
        ASSERT_NE(a, nullptr) << id;
        ASSERT_TRUE(main().itemAvailable(id)) << id;
        // The count is read before the trigger because the drawing may already happen inside it.
        // Waiting for the empty queue as well keeps a first render from being taken for the end
        // while messages are still pending.
        const int before = view().renders();
        a->trigger();
        ASSERT_TRUE(waitFor([&] { return view().renders() > before && wb().queue().empty(); }))
            << id;
        settle();
        shoot(id);
    }

    // Saves the main window for looking at when KOV_SCREENSHOTS names a folder.
    void shoot(int id) {
        // With the variable set to "out", item 402 is saved as out/kov-402.png. Without the
        // variable nothing is written.
        if (const char* folder = std::getenv("KOV_SCREENSHOTS")) {
            main().grab().save(QString("%1/kov-%2.png").arg(folder).arg(id));
        }
    }

    QString field(int id) { return Child<StatusField>(&main(), id)->text(); }

    // Pixels of the cache (in widget units) that differ from the background.
    int inkIn(const QRect& r) {
        const QImage& img = view().cache();
        // The cache is stored in device pixels. At a ratio of 2 the widget point (100, 50) is read
        // at (200, 100), so the count stays one sample per widget pixel at any screen scaling.
        const qreal dpr = img.devicePixelRatio();
        const QRgb bg = view().palette().color(QPalette::Window).rgb();
        int ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                ink += img.pixel(int(x * dpr), int(y * dpr)) != bg;
            }
        }
        return ink;
    }

    // The modal dialog that opens while `act` runs, closed with Cancel; its objectName.
    QString dialogOpenedBy(const std::function<void()>& act) {
        QString name;
        // The handler is set up before act runs, because a modal dialog keeps control until
        // something closes it. If no dialog appears the name stays empty and the caller's
        // comparison fails.
        whenModal([&](QWidget* top) {
            name = top->objectName();
            // Buttons carry their numeric id as object name, and "2" is Cancel. A window without
            // such a button is rejected instead, which requires it to be a QDialog.
            if (auto* cancel = top->findChild<QPushButton*>("2")) {
                cancel->click();
            } else {
                static_cast<QDialog*>(top)->reject();
            }
        });
        act();
        settle();
        return name;
    }
};

TEST_F(PlotClientTest, ThePlotViewIsTheClientAndTheStatusFieldsLieOverItsStrip) {
    EXPECT_EQ(main().clientWidget(), &view());
    EXPECT_EQ(rec().PlotData.cxClient, view().width());
    EXPECT_EQ(rec().PlotData.cyClient, view().height());
    for (int id : {4, 5, 6}) {
        auto* f = Child<StatusField>(&main(), id);
        // Going through global coordinates compares the positions without assuming that the field
        // is a child of the view.
        const QPoint topLeft = view().mapFromGlobal(f->mapToGlobal(QPoint(0, 0)));
        EXPECT_EQ(topLeft.y(), view().height() - 25) << id;
        EXPECT_EQ(f->height(), 25) << id;
    }
}

TEST_F(PlotClientTest, PlotCommandsPaintTheViewAndRefreshTheStatus) {
    for (int id : {402, 407, 411, 412}) {
        SCOPED_TRACE(id);
        choose(id);
        const int w = view().width();
        const int h = view().height();
        // The middle half of the view must hold a real drawing, while the lowest 25 pixel rows
        // must stay background because the status fields lie over them.
        EXPECT_GT(inkIn(QRect(w / 4, h / 4, w / 2, h / 2)), 200);
        EXPECT_EQ(inkIn(QRect(0, h - 25, w, 25)), 0);
    }
    choose(402);
    // Field 4 is compared with the text in the record, and the next check rules out that both are
    // merely empty.
    EXPECT_EQ(field(4).toStdString(), rec().CtrlText.ControlText);
    EXPECT_FALSE(field(4).isEmpty());
}

TEST_F(PlotClientTest, RightClickOpensThePopupOfTheMode) {
    const struct {
        int command;
        int menu;
    } cases[] = {{402, 800}, {407, 800}, {411, 800}, {412, 1100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        choose(c.command);
        // In a curve or phase plot the menu opens on the release: a right drag zooms.
        QTest::mouseClick(&view(), Qt::RightButton, {}, QPoint(200, 200));
        auto* menu = view().findChild<QMenu*>(QString::number(c.menu));
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        // The menu is hidden so that it is not still open when the next case chooses its plot.
        menu->hide();
    }
}

TEST_F(PlotClientTest, APopupChoiceRunsItsCommandAndTheMarkFollows) {
    choose(412);
    QMenu* menu = view().popups().menu(1100);
    ASSERT_FALSE(view().popups().isChecked(1100, 1103));
    // The action is triggered directly, without opening the pop-up, so the render count is what
    // shows that the command was carried out.
    const int before = view().renders();
    menu->findChild<QAction*>("1103")->trigger();  // "Shadows"
    ASSERT_TRUE(waitFor([&] { return view().renders() > before; }));
    EXPECT_TRUE(rec().Modell.Shadow);
    // The pop-up is opened again before its mark is read, so the test sees the state the user
    // would see.
    QTest::mouseClick(&view(), Qt::RightButton, {}, QPoint(200, 200));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(view().popups().isChecked(1100, 1103));
    menu->hide();
}

TEST_F(PlotClientTest, ShiftOrRightDragZoomsCtrlDragPansAndResetZoomShowsAllAgain) {
    choose(402);
    // A copy, not a reference: the zoom changes the record, and the original ranges are needed for
    // the comparisons at the end.
    const KOVMOUSE own = rec().KovMouse;
    auto drag = [&](Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint from, QPoint to) {
        // Each drag waits for its own render, so the next one starts from ranges that are already
        // in force. The move to the halfway point makes the gesture arrive in steps, as from a
        // real mouse.
        const int before = view().renders();
        QTest::mousePress(&view(), button, keys, from);
        QTest::mouseMove(&view(), (from + to) / 2);
        QTest::mouseMove(&view(), to);
        QTest::mouseRelease(&view(), button, keys, to);
        ASSERT_TRUE(waitFor([&] { return view().renders() > before; }));
    };
    drag(Qt::LeftButton, Qt::ShiftModifier, QPoint(300, 200), QPoint(400, 300));
    ASSERT_TRUE(rec().PlotData.View.Zoomed);
    const float zoomedWidth = rec().KovMouse.Max_x - rec().KovMouse.Min_x;
    // The box is 100 pixels wide in a window of 1000, so the range left after the zoom is well
    // below half of the original.
    EXPECT_LT(zoomedWidth, (own.Max_x - own.Min_x) / 2);
    EXPECT_GT(rec().KovMouse.Min_x, own.Min_x);
    EXPECT_FALSE(rec().KovMouse.MovingFlag);  // no read-out drag meanwhile
    drag(Qt::LeftButton, Qt::ControlModifier, QPoint(300, 200), QPoint(350, 200));
    // Panning shifts both ends by the same amount. The width is compared with a relative tolerance
    // because the ends are floats and their difference carries rounding.
    EXPECT_NEAR(rec().KovMouse.Max_x - rec().KovMouse.Min_x, zoomedWidth, zoomedWidth * 1e-4);
    const float panned = rec().KovMouse.Min_x;
    // The right drag starts from the panned range, so a changed left end shows that it zoomed once
    // more.
    drag(Qt::RightButton, {}, QPoint(250, 150), QPoint(450, 350));
    EXPECT_NE(rec().KovMouse.Min_x, panned);
    EXPECT_FALSE(view().popups().menu(800)->isVisible());  // a drag, not a click
    const int before = view().renders();
    main().action(kCmdResetZoom)->trigger();
    ASSERT_TRUE(waitFor([&] { return view().renders() > before; }));
    EXPECT_FALSE(rec().PlotData.View.Zoomed);
    EXPECT_FLOAT_EQ(rec().KovMouse.Min_x, own.Min_x);
    EXPECT_FLOAT_EQ(rec().KovMouse.Max_x, own.Max_x);
}

TEST_F(PlotClientTest, PlotDialogsOpenFromTheirMenuItems) {
    choose(411);
    const struct {
        int item;
        const char* dialog;
    } cases[] = {{501, "1161"}, {507, "1400"}, {502, "3201"}, {410, "1178"}};
    // Each item must open the dialog whose object name stands beside it. Cancel closes it again,
    // so no case changes the settings for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(dialogOpenedBy([&] { main().action(c.item)->trigger(); }), c.dialog);
    }
    // Item 803 sits in pop-up 800, which belongs to the curve plots, so the test leaves plot 411
    // first.
    choose(402);
    QAction* label = view().popups().menu(800)->findChild<QAction*>("803");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(dialogOpenedBy([&] { label->trigger(); }), "1900");
    for (int id : {1161, 1178, 1400, 1900, 3201}) {
        EXPECT_TRUE(shell->dialogs().has(id)) << id;
    }
}

TEST_F(PlotClientTest, PlotSettingsOkRepaintsWithTheNewGrid) {
    choose(402);
    const int before = view().renders();
    // The grid button is looked up inside group 1163 and not in the whole dialog. Button "1" is
    // clicked last, since it accepts the choice and closes the dialog.
    whenModal([](QWidget* top) {
        QWidget* grids = top->findChild<QWidget*>("1163");
        ASSERT_NE(grids, nullptr);
        grids->findChild<QAbstractButton*>("1024")->click();
        top->findChild<QPushButton*>("1")->click();
    });
    main().action(501)->trigger();
    ASSERT_TRUE(waitFor([&] { return view().renders() > before; }));
    EXPECT_EQ(rec().PlotData.grid, 1024);
}

TEST_F(PlotClientTest, LeftDragShowsTheReadOutInTheStatusFields) {
    choose(402);
    // The title and the render count are kept from before the press: the first must come back
    // after the release, the second must not change during the drag.
    const QString title = field(4);
    const int renders = view().renders();
    QTest::mousePress(&view(), Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseMove(&view(), QPoint(450, 300));
    settle();
    EXPECT_TRUE(field(4).startsWith("x = "));
    EXPECT_TRUE(field(4).contains("   y = "));
    EXPECT_TRUE(field(5).startsWith("Row = "));
    const QString first = field(4);
    QTest::mouseMove(&view(), QPoint(600, 300));
    settle();
    EXPECT_NE(field(4), first);
    // grab() paints the widget as the user sees it, with the hairline on top, while the cache
    // holds the bare plot. A difference at (600, 100) is therefore the hairline, and equality at
    // (600, 3) shows that it stops below the top edge.
    const QImage shown = view().grab().toImage();
    EXPECT_NE(shown.pixel(600, 100), view().cache().pixel(600, 100));  // the hairline
    EXPECT_EQ(shown.pixel(600, 3), view().cache().pixel(600, 3));      // only in the plot
    EXPECT_EQ(view().renders(), renders);
    QTest::mouseRelease(&view(), Qt::LeftButton, {}, QPoint(600, 300));
    settle();
    EXPECT_EQ(field(4), title);
}

TEST_F(PlotClientTest, TrackballRotatesTheViewAndDoubleClickOpensTheSurfaceDialog) {
    choose(411);
    main().action(503)->trigger();
    settle();
    ASSERT_TRUE(rec().TrackBallFlag);
    // The angle before the drag; the comparison at the end only asks that it has changed, not by
    // how much.
    const double phi = rec().Rgb.phi;
    const QPoint c = view().rect().center();
    QTest::mousePress(&view(), Qt::LeftButton, {}, c);
    QTest::mouseMove(&view(), c + QPoint(80, 0));
    // The count is read after the move and compared directly after the release, with no settle()
    // between, so a render that was only queued would not satisfy the check.
    const int renders = view().renders();
    QTest::mouseRelease(&view(), Qt::LeftButton, {}, c + QPoint(80, 0));
    EXPECT_GT(view().renders(), renders);  // the release draws the turned view at once
    settle();
    // The turn is kept when the trackball is switched off.
    main().action(503)->trigger();
    settle();
    EXPECT_FALSE(rec().TrackBallFlag);
    EXPECT_NE(rec().Rgb.phi, phi);
    EXPECT_EQ(dialogOpenedBy([&] { QTest::mouseDClick(&view(), Qt::LeftButton, {}, c); }),
              "3201");  // mode 3 with the trackball off
}

TEST_F(PlotClientTest, PoincareModeShowsTheFourFramesAndAnotherPlotHidesThem) {
    const char* frames[] = {"PM_3D", "PM_XZ", "PM_YZ", "PM_VIEW"};
    choose(312);
    // Starts empty and grows to the rectangle that encloses the four frames.
    QRect tiles;
    for (const char* name : frames) {
        QWidget* f = view().findChild<QWidget*>(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_TRUE(f->isVisible()) << name;
        EXPECT_GE(f->width(), view().width() / 2 - 1);
        tiles |= f->geometry();
    }
    // Halving and doubling drops an odd pixel: a view 700 high leaves 675 above the strip, and two
    // rows of 337 cover 674 of them.
    EXPECT_EQ(tiles, QRect(0, 0, view().width() / 2 * 2, (view().height() - 25) / 2 * 2));
    EXPECT_TRUE(rec().Poincare.CanDrawMap);
    main().resize(800, 600);  // a resize tiles the frames again
    settle();
    const QWidget* map = view().findChild<QWidget*>("PM_VIEW");
    // PM_VIEW is the upper right quarter, so its left edge is at half the width and its top at 0.
    EXPECT_EQ(map->geometry(),
              QRect(view().width() / 2, 0, view().width() / 2, (view().height() - 25) / 2));
    choose(402);
    for (const char* name : frames) {
        // The frames are hidden and not deleted, so they can still be found by name here.
        EXPECT_FALSE(view().findChild<QWidget*>(name)->isVisible()) << name;
    }
    EXPECT_FALSE(rec().Poincare.CanDrawMap);
}

}  // namespace
}  // namespace kov::test
