/*
 * Checks the main window from its menu table to its closing: item texts, keys and marks, the ways
 * to open a series (file dialog, drop, recent list, start-up arguments), jobs with their
 * thread-control windows, and the placement kept in the settings file. The tests act through
 * actions, key events and drag events, then read the outcome from the widgets and from the records
 * that the window and its core share. Modal windows need their handler queued before the step that
 * opens them, and a running job needs idle() before its end can be checked. Placement tests
 * rebuild the fixture's program around a settings file of their own.
 */
#include <QAction>
#include <QPushButton>
#include <QScreen>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <fstream>

#include "HeadlessShell.h"
#include "MenuTable.h"
#include "Preferences.h"
#include "WindowFixture.h"
#include "kovdefs.h"

namespace kov::test {
namespace {

using MainWindowTest = WindowFixture;

TEST_F(MainWindowTest, MenuTableBuildsEveryItemWithItsIdTextAndKeys) {
    int items = 0;
    // A row is either a submenu or an action. Submenus are checked by title and id and then
    // skipped, so whatever reaches the code below must exist as an action.
    for (const MenuRow& row : MainMenuRows()) {
        const QString text = QString::fromStdString(MenuText(row.text));
        if (QMenu* menu = main().submenu(row.id)) {
            EXPECT_EQ(menu->title(), text) << row.id;
            EXPECT_EQ(menu->menuAction()->objectName().toInt(), row.id);
            continue;
        }
        QAction* action = main().action(row.id);
        ASSERT_NE(action, nullptr) << row.id;
        EXPECT_EQ(action->text(), text) << row.id;
        // The design's accelerator first; the desktop's standard keys may follow it.
        if (*row.accelerator != '\0') {
            // shortcut() returns the first of an action's keys, so further standard keys behind it
            // do not disturb this comparison.
            EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromUtf8(row.accelerator))) << row.id;
        }
        ++items;
    }
    // Without this floor an empty or badly shortened table would pass, since the loop checks only
    // the rows it is given.
    EXPECT_GT(items, 80);
    const QList<QAction*> bar = main().menuBar()->actions();
    ASSERT_EQ(bar.size(), 8);
    const char* titles[] = {"&File",    "&Edit",    "&Calculate",  "&Plot",
                            "&Options", "&Special", "Es&timators", "&Help"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(bar[i]->text(), titles[i]);
    }
    EXPECT_EQ(main().action(103)->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(main().action(107)->shortcut(), QKeySequence("Ctrl+P"));
    EXPECT_EQ(main().action(305)->shortcut(), QKeySequence("Alt+D"));
    EXPECT_EQ(main().action(307)->shortcut(), QKeySequence("Ctrl+Shift+P"));
    // The table marks the mnemonic with ~, which becomes Qt's &. A real & has to be doubled, or Qt
    // would take it for a mnemonic and not show it.
    EXPECT_EQ(MenuText("S~Q Autocorrelation"), "S&Q Autocorrelation");
    EXPECT_EQ(MenuText("a & b"), "a && b");
}

TEST_F(MainWindowTest, StartUpStateFieldsAndMarks) {
    // start() has not been called here, so this is the state that creating the shell and the
    // program leaves behind.
    EXPECT_EQ(main().windowTitle(), "Kovalin - None");
    EXPECT_FALSE(main().submenu(300)->menuAction()->isEnabled());
    EXPECT_FALSE(main().submenu(400)->menuAction()->isEnabled());
    EXPECT_FALSE(main().submenu(340)->menuAction()->isEnabled());
    for (int id : {103, 107, 202, 206, 504}) {
        EXPECT_FALSE(main().action(id)->isEnabled()) << id;
    }
    EXPECT_TRUE(main().action(102)->isEnabled());
    EXPECT_TRUE(main().action(603)->isChecked());
    EXPECT_TRUE(main().action(605)->isChecked());
    EXPECT_FALSE(main().action(602)->isChecked());
    EXPECT_FALSE(main().itemAvailable(307));  // its menu is disabled
    const char* texts[] = {"Clear Screen", "None", "None"};
    for (int i = 0; i < 3; ++i) {
        auto* field = Child<StatusField>(&main(), 4 + i);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), texts[i]);
        EXPECT_EQ(field->height(), 25);
    }
}

TEST_F(MainWindowTest, StatusFieldsShareTheWidthHalfQuarterQuarter) {
    program->start({});
    // The new width reaches the fields through layout events, hence settle(). Of 800 pixels the
    // fields get about 400, 200 and 200, with 3 pixels of tolerance.
    main().resize(800, 500);
    settle();
    const int w4 = Child<StatusField>(&main(), 4)->width();
    const int w5 = Child<StatusField>(&main(), 5)->width();
    const int w6 = Child<StatusField>(&main(), 6)->width();
    EXPECT_NEAR(w4, 400, 3);
    EXPECT_NEAR(w5, 200, 3);
    EXPECT_NEAR(w6, 200, 3);
    // The client's size reaches the plot settings.
    EXPECT_EQ(rec().PlotData.cxClient, main().clientWidget()->width());
    EXPECT_EQ(rec().PlotData.cyClient, main().clientWidget()->height());
    EXPECT_GT(rec().PlotData.cyClient, 300);
}

TEST_F(MainWindowTest, MarksShowOnlyWhatTheCoreSet) {
    main().action(603)->trigger();  // already on: Qt would clear it, the core keeps it
    EXPECT_TRUE(main().action(603)->isChecked());
    // 602 and 603 exclude each other, so setting one has to clear the other; 607 and 605 below
    // behave the same way.
    main().action(602)->trigger();
    EXPECT_TRUE(main().action(602)->isChecked());
    EXPECT_FALSE(main().action(603)->isChecked());
    EXPECT_EQ(rec().PlotData.RealTimeFlag, 1);
    main().action(607)->trigger();
    EXPECT_TRUE(main().action(607)->isChecked());
    EXPECT_FALSE(main().action(605)->isChecked());
}

TEST_F(MainWindowTest, OpenThroughTheFileDialog) {
    const std::string file = seriesFile(512, 3);
    program->start({});
    // The dialog has to open in this folder, which is compared with its directory below.
    rec().Pref.LoadingPath = dir.path().string();
    whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Open Time Series");
        EXPECT_EQ(dialog->directory().absolutePath(),
                  QString::fromStdString(dir.path().string()));
        // The handler can work the dialog only as Qt's own widget; a native one would be out of
        // its reach.
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        dialog->selectFile(QString::fromStdString(file));
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    main().action(102)->trigger();
    EXPECT_EQ(rec().Store.Header.Size, 512);
    EXPECT_TRUE(main().windowTitle().startsWith("Kovalin - /"));
    EXPECT_TRUE(main().submenu(300)->menuAction()->isEnabled());
    EXPECT_TRUE(main().action(103)->isEnabled());
}

TEST_F(MainWindowTest, StandardKeysSitBesideTheDesignsAccelerators) {
    using Keys = QList<QKeySequence>;
    // The platform may bind several keys to Open, so the whole list is compared and not just one
    // key.
    EXPECT_EQ(main().action(102)->shortcuts(), QKeySequence::keyBindings(QKeySequence::Open));
    EXPECT_EQ(main().action(109)->shortcuts(), Keys{QKeySequence("Ctrl+Q")});
    EXPECT_EQ(main().action(103)->shortcuts(), Keys{QKeySequence("Ctrl+S")});  // not twice
    EXPECT_EQ(main().action(107)->shortcuts(), Keys{QKeySequence("Ctrl+P")});
    EXPECT_EQ(main().action(701)->shortcuts(), Keys{});  // F1 stays the context help

    program->start({});
    main().activateWindow();
    // Shortcuts reach only an active window, so the test waits for activation before sending the
    // key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
    QString title;
    whenModal([&title](QWidget* w) {
        title = w->windowTitle();
        QMetaObject::invokeMethod(w, "reject");
    });
    // The key opens the dialog and returns after the handler has rejected it, so the title is
    // already filled in.
    QTest::keyClick(&main(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(title, "Open Time Series");
}

TEST_F(MainWindowTest, CtrlShiftPRunsThePredictionErrorAndAltPLeavesThePlotMenuItsKey) {
    program->start({});
    QTest::keyClick(&main(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shell->threadWindow(2000), nullptr);  // Calculate is disabled: nothing
    load(4096, 3);
    ASSERT_TRUE(main().itemAvailable(307));
    main().activateWindow();
    // Alt+P belongs to the mnemonic of the &Plot menu. It must not start the prediction error,
    // although that item is now available.
    QTest::keyClick(&main(), Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(shell->threadWindow(2000), nullptr);
    QTest::keyClick(&main(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ThreadWindow* window = shell->threadWindow(2000);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Prediction Error (Thread Control)");
    EXPECT_EQ(rec().Store.Threads.ThreadRunning, 1u);

    // Esc in the thread-control window is its Stop: the worker ends, no result is reported.
    QTest::keyClick(window, Qt::Key_Escape);
    // The worker ends in its own time after Esc, so its end is awaited before the window and the
    // count of running threads are read.
    EXPECT_TRUE(idle());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(rec().Store.Threads.ThreadRunning, 0u);
    EXPECT_NE(rec().Fnb.Crtl, 3);
}

// A drag of `urls` over the main window; true when it is accepted.
bool dragAccepted(MainWindow& w, const QList<QUrl>& urls) {
    // The mime data may live on the stack: the event only points to it, and sendEvent() returns
    // after the event has been handled.
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    return enter.isAccepted();
}

// A drag entering with `urls`, then the drop.
void drop(MainWindow& w, const QList<QUrl>& urls) {
    // The answer to the enter event is ignored, so the drop is sent even when the drag was
    // refused.
    dragAccepted(w, urls);
    QMimeData data;
    data.setUrls(urls);
    QDropEvent event(QPointF(10, 10), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

TEST_F(MainWindowTest, DropsLoadLocalFilesOnly) {
    program->start({});
    const std::string file = seriesFile(1000, 1);
    EXPECT_TRUE(dragAccepted(main(), {QUrl::fromLocalFile(QString::fromStdString(file))}));
    EXPECT_FALSE(dragAccepted(main(), {QUrl("https://example.org/x.nld")}));
    EXPECT_FALSE(dragAccepted(main(), {}));

    drop(main(), {QUrl::fromLocalFile(QString::fromStdString(file))});
    EXPECT_TRUE(waitFor([this] { return rec().Store.Header.Size > 0; }));
    // 512 is the largest power of two within the 1000 rows of the file.
    EXPECT_EQ(rec().Store.Header.Size, 512);  // shortened without a message
    EXPECT_EQ(rec().Store.Header.FileName, file);

    // A path longer than a file name may be is ignored, not cut.
    const std::string tooLong = "/" + std::string(300, 'a') + ".nld";
    drop(main(), {QUrl::fromLocalFile(QString::fromStdString(tooLong))});
    settle();
    EXPECT_EQ(rec().Store.Header.FileName, file);
}

TEST_F(MainWindowTest, ADropOfSeveralFilesOpensTheFirstAndSaysSo) {
    program->start({});
    const std::string first = seriesFile(600, 1);
    // The second path names no existing file; it still counts in the note's "2 dropped files", but
    // only the first is opened.
    drop(main(), {QUrl::fromLocalFile(QString::fromStdString(first)),
                  QUrl::fromLocalFile(QString::fromStdString(first + ".other"))});
    EXPECT_TRUE(waitFor([this] { return rec().Store.Header.Size > 0; }));
    EXPECT_EQ(rec().Store.Header.FileName, first);
    // The note does not block: the drop has returned while it is still open, so it is looked up by
    // name and not through whenModal.
    auto* note = main().findChild<QMessageBox*>("droppedFiles");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "Opened the first of 2 dropped files: sine.nld");
    note->accept();
}

TEST_F(MainWindowTest, RecentFilesReopenWhatTheUserOpened) {
    program->start({});
    const std::string first = seriesFile(512, 1, "first.nld");
    const std::string second = seriesFile(256, 1, "second.nld");
    drop(main(), {QUrl::fromLocalFile(QString::fromStdString(first))});
    // Waits for the exact size. A test for more than 0 would already hold at the second drop,
    // because of the first file.
    EXPECT_TRUE(waitFor([this] { return rec().Store.Header.Size == 512; }));
    drop(main(), {QUrl::fromLocalFile(QString::fromStdString(second))});
    EXPECT_TRUE(waitFor([this] { return rec().Store.Header.Size == 256; }));
    // No menu is popped up here, so the signal that comes before showing it is emitted by hand
    // before the recent entries are read.
    emit main().submenu(100)->aboutToShow();
    auto* recent = main().findChild<QMenu*>("recentFiles");
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(recent->menuAction()->isEnabled());
    const QList<QAction*> items = recent->actions();
    ASSERT_EQ(items.size(), 2);
    // The newest file comes first and carries the mnemonic 1, so items[1] is the older file.
    EXPECT_EQ(items[0]->text(), "&1 " + QString::fromStdString(second));
    items[1]->trigger();
    EXPECT_TRUE(waitFor([this] { return rec().Store.Header.Size == 512; }));
    EXPECT_EQ(rec().Store.Header.FileName, first);
    // Reopening the first file moves it to the front without entering it twice.
    EXPECT_EQ(RecentFiles(ini()), (std::vector<std::string>{first, second}));
}

TEST_F(MainWindowTest, DropWhileAJobRunsAsksToStopAndKeepsTheFileName) {
    load(65536, 1);
    const std::string loaded = rec().Store.Header.FileName;
    // Command 1001 takes its parameters from these fields. The values have to keep the job busy
    // until the drop arrives, and the ASSERT below confirms that it has started.
    rec().KovRexx.ipar_1 = 1;
    rec().KovRexx.ipar_2 = 4000;
    rec().KovRexx.ipar_3 = 30000;
    rec().KovRexx.ipar_4 = 30000;
    wb().command(1001);  // mutual information without its dialog
    ASSERT_EQ(rec().Store.Threads.ThreadRunning, 1u);
    std::string shown;
    // Queued before the drop, because the message box runs its loop while the drop is being
    // handled.
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        shown = box->text().toStdString();
        box->button(QMessageBox::Ok)->click();
    });
    const std::string other = seriesFile(256, 1, "other.nld");
    drop(main(), {QUrl::fromLocalFile(QString::fromStdString(other))});
    EXPECT_EQ(shown, "Please stop all running threads");
    EXPECT_EQ(rec().Store.Header.FileName, loaded);
    // Button 2 of the thread-control window is its Stop. The job is ended here and waited for, so
    // that none is running when the fixture tears down.
    shell->threadWindow(1252)->findChild<QPushButton*>("2")->click();
    EXPECT_TRUE(idle());
}

TEST_F(MainWindowTest, StartUpArguments) {
    const std::string file = seriesFile(512, 2);
    program->start({file, file});  // two arguments: nothing is loaded
    settle();
    EXPECT_EQ(rec().Store.Header.Size, 0);
    EXPECT_EQ(main().windowTitle(), "Kovalin - None");
    wb().startupArguments({"/" + std::string(300, 'b')});  // too long: silent
    EXPECT_EQ(rec().Store.Header.Size, 0);
    // Neither refusal may beep, so the list of sounds is still empty after both.
    EXPECT_TRUE(sounds().empty());
    // The same file loads once it is the only argument, which shows that the number of arguments
    // was the reason for the first refusal.
    wb().startupArguments({file});
    EXPECT_EQ(rec().Store.Header.Size, 512);
    EXPECT_TRUE(main().submenu(400)->menuAction()->isEnabled());
    EXPECT_FALSE(main().action(404)->isEnabled());  // two columns: no z(t)
}

// Replaces the whole file. The stream is a temporary, so the file is written out and closed when
// the statement ends, in time for the next create().
void writeIni(const std::filesystem::path& file, const std::string& body) {
    std::ofstream(file) << "[KOV]\n" << body;
}

TEST_F(MainWindowTest, PlacementRoundTripsThroughTheSettingsFile) {
    // SetUp has already built a program without these settings. It is taken down first, so that
    // the one created next starts with the file in place.
    destroy();
    writeIni(ini(), "XPOS=100\nYPOS=150\nXSIZE=640\nYSIZE=480\nCREATIONFLAGS=0\n");
    create();
    program->start({});
    settle();
    const int screenBottom = main().screen()->geometry().height();
    EXPECT_EQ(main().pos().x(), 100);
    // YPOS counts upwards from the bottom of the screen to the window's lower edge: with 150 and a
    // screen 800 high, that edge lies at 650.
    EXPECT_EQ(main().pos().y() + main().height(), screenBottom - 150);
    EXPECT_EQ(main().size(), QSize(640, 480));
    // Only x moves, so after the round trip XPOS alone may differ: 120 instead of 100.
    main().move(120, main().pos().y());
    settle();
    main().close();
    settle();
    destroy();

    // Reads the file into fresh preferences after the program is gone, so the values can only come
    // from what was saved.
    PREFERENCES pref;
    HeadlessShell quiet;
    LoadKovIni(pref, ini(), quiet);
    EXPECT_EQ(pref.xPos, 120);
    EXPECT_EQ(pref.yPos, 150);
    EXPECT_EQ(pref.cxClient, 640);
    EXPECT_EQ(pref.cyClient, 480);
    EXPECT_EQ(pref.SizeFlag, 0u);
    create();
}

TEST_F(MainWindowTest, FirstStartWithoutSettingsIsMaximised) {
    // Makes sure of the starting point: SetUp must not have left a settings file, or this would
    // not be a first start.
    ASSERT_FALSE(std::filesystem::exists(ini()));
    program->start({});
    settle();
    EXPECT_TRUE(main().windowState().testFlag(Qt::WindowMaximized));
    // Masks out the one flag, so other bits in SizeFlag do not matter.
    EXPECT_EQ(rec().Pref.SizeFlag & kSizeFlagMaximized, kSizeFlagMaximized);
}

TEST_F(MainWindowTest, PlacementOffEveryScreenFallsBack) {
    destroy();
    writeIni(ini(), "XPOS=90000\nYPOS=90000\nXSIZE=640\nYSIZE=480\nCREATIONFLAGS=0\n");
    create();
    program->start({});
    settle();
    // The fallback replaces the size as well as the position: 600 x 450, placed 10 from the left
    // and 10 above the bottom, although the stored 640 x 480 would have fitted.
    EXPECT_EQ(main().pos().x(), 10);
    EXPECT_EQ(main().pos().y() + main().height(), main().screen()->geometry().height() - 10);
    EXPECT_EQ(main().size(), QSize(600, 450));
}

TEST_F(MainWindowTest, CloseSavesTheSettingsAndReleasesTheSeries) {
    load(65536, 1);
    rec().KovRexx.ipar_1 = 1;
    rec().KovRexx.ipar_2 = 4000;
    rec().KovRexx.ipar_3 = 30000;
    rec().KovRexx.ipar_4 = 30000;
    // The job is left running on purpose, so that the exit below has to cope with a busy worker.
    // No handler is queued, which means that closing must not ask anything.
    wb().command(1001);
    main().action(109)->trigger();
    EXPECT_FALSE(main().isVisible());
    EXPECT_TRUE(std::filesystem::exists(ini()));
    // The matrix pointer has to be null after closing, not just freed, so that nothing can take
    // the old series for a loaded one.
    EXPECT_EQ(rec().Store.Pts.TSMatrix, nullptr);
}

}  // namespace
}  // namespace kov::test
