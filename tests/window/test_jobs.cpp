/*
 * Runs calculations as background jobs and checks their thread-control windows, the way they are
 * stopped and the marks and records they leave. A job starts from a menu entry or a direct
 * command, its window is looked up at once, and idle() then handles events until no job runs and
 * the queue is empty; results are read after that. Windows are hidden, not destroyed, when a job
 * ends, so a pointer taken earlier still serves. What the stop button does depends on the
 * calculation: it ends the worker, just hides the window, or asks first.
 */
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QPushButton>
#include <QSlider>

#include "WindowFixture.h"
#include "kovdefs.h"

namespace kov::test {
namespace {

using JobWindowTest = WindowFixture;

// The window must have its button "2", as the result of the search is not checked. The worker may
// still be running when click() returns, so callers wait with idle().
void pressStop(ThreadWindow* window) { window->findChild<QPushButton*>("2")->click(); }

TEST_F(JobWindowTest, AutocorrelationWindowProgressAndMarks) {
    load(16384, 1);
    main().action(301)->trigger();
    ThreadWindow* window = shell->threadWindow(1108);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Autocorrelation (Thread Control)");
    EXPECT_EQ(window->findChild<QPushButton*>("2")->text(), "Break");
    EXPECT_TRUE(idle());
    EXPECT_FALSE(window->isVisible());
    // One run sets the marks of both 301 and 303 and opens the submenu 413.
    EXPECT_TRUE(main().action(301)->isChecked());
    EXPECT_TRUE(main().action(303)->isChecked());
    EXPECT_TRUE(main().submenu(413)->menuAction()->isEnabled());
    EXPECT_TRUE(beeped("alarm note"));
    EXPECT_EQ(rec().AcfMode.Status, 2);
}

TEST_F(JobWindowTest, EveryThreadWindowOfTheTableHasButtonTwoAndItsSlider) {
    for (const ThreadWindowLayout& entry : ThreadWindowLayouts()) {
        shell->openWindow(entry.dialogId, "t");
        ThreadWindow* window = shell->threadWindow(entry.dialogId);
        ASSERT_NE(window, nullptr);
        EXPECT_NE(window->findChild<QPushButton*>("2"), nullptr) << entry.dialogId;
        // A sliderId of 0 stands for a window without a slider, so the progress checks are left
        // out.
        if (entry.sliderId != 0) {
            auto* slider = window->findChild<QSlider*>(QString::number(entry.sliderId));
            ASSERT_NE(slider, nullptr) << entry.dialogId;
            shell->setProgress(entry.dialogId, 42);
            EXPECT_EQ(slider->value(), 42);
            EXPECT_FALSE(slider->isEnabled());  // shows progress only
            EXPECT_EQ(slider->tickPosition() != QSlider::NoTicks, entry.ticks) << entry.dialogId;
        }
        shell->hideWindow(entry.dialogId);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(shell->threadWindow(entry.dialogId), window);  // hidden, not destroyed
    }
    // Several at once, each where its table puts it.
    shell->openWindow(1108, "a");
    shell->openWindow(1252, "b");
    EXPECT_TRUE(shell->threadWindow(1108)->isVisible());
    EXPECT_TRUE(shell->threadWindow(1252)->isVisible());
    const int bottom = main().screen()->geometry().height();
    EXPECT_EQ(shell->threadWindow(1108)->pos().x(), 200);
    EXPECT_EQ(shell->threadWindow(1252)->pos().x(), 300);
    // The table counts upwards from the screen's lower edge. QRect::bottom() is the last row
    // inside the rectangle, hence the + 1: on a screen 800 high the window ends at 500.
    EXPECT_EQ(shell->threadWindow(1252)->frameGeometry().bottom() + 1, bottom - 300);
}

// Starts the job with parameters from the KovRexx record, so no dialog has to be answered. They
// must be in place before the command, which starts the worker.
void startMutualInformation(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    r.KovRexx.ipar_1 = 1;
    r.KovRexx.ipar_2 = 4000;
    r.KovRexx.ipar_3 = 30000;
    r.KovRexx.ipar_4 = 30000;
    wb.command(1001);
}

TEST_F(JobWindowTest, MutualInformationBreakEndsTheWorker) {
    load(65536, 1);
    startMutualInformation(wb());
    ThreadWindow* window = shell->threadWindow(1252);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    pressStop(window);
    EXPECT_TRUE(idle());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(rec().Store.Threads.ThreadRunning, 0u);
    EXPECT_EQ(rec().Mutinf.Crtl, 0);
    // The title bar's close is Break too (never the worker's close).
    startMutualInformation(wb());
    window->close();
    EXPECT_TRUE(idle());
    EXPECT_EQ(rec().Mutinf.Crtl, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(JobWindowTest, SvdStopLeavesTheWorkerRunningAndItStillCompletes) {
    load(8192, 1);
    // Accepts the parameter dialog as it stands; armed first because trigger() does not return
    // while the dialog is open.
    whenModal([](QWidget* d) { d->findChild<QPushButton*>("1")->click(); });
    main().action(309)->trigger();
    ThreadWindow* window = shell->threadWindow(1260);
    ASSERT_NE(window, nullptr);
    // Here the button just hides the window. The job goes on, and idle() waits for its real end,
    // when Crtl becomes 2 and the entry gets its mark.
    pressStop(window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(idle());
    EXPECT_EQ(rec().SvdStruct.Crtl, 2);
    EXPECT_TRUE(main().action(309)->isChecked());
    pressStop(window);  // after completion: nothing changes
    EXPECT_EQ(rec().SvdStruct.Crtl, 2);
}

TEST_F(JobWindowTest, FillFactorBreakAsksAndLateBreakDoesNothing) {
    load(2048, 3);
    whenModal([](QWidget* d) { d->findChild<QPushButton*>("1")->click(); });
    main().action(310)->trigger();
    ThreadWindow* window = shell->threadWindow(1207);
    ASSERT_NE(window, nullptr);
    std::string question;
    // The question runs its loop inside pressStop(), so the answer has to be armed before the
    // press.
    whenModal([&](QWidget* box) {
        question = qobject_cast<QMessageBox*>(box)->text().toStdString();
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::Cancel)->click();
    });
    pressStop(window);
    EXPECT_EQ(question, "Are you sure to end the calculation");
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().Embedding.Status, 2);  // Cancel kept the run; it finished
    EXPECT_TRUE(main().action(310)->isChecked());
    pressStop(window);  // after completion: no question, the result stays
    // Gives a question that was wrongly queued the chance to appear before the test looks for one.
    settle();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(rec().Embedding.Status, 2);
}

}  // namespace
}  // namespace kov::test

namespace kov::test {
namespace {

TEST_F(JobWindowTest, AddedWindowsOpenOnceAndTakeItemTexts) {
    int made = 0;
    // The factory runs at the first opening. Hiding and opening again must bring back the same
    // widget, so `made` stays 1.
    shell->addWindow(3100, [&made](QWidget* parent) {
        ++made;
        auto* w = new QWidget(parent, Qt::Tool);
        auto* text = new QLabel(w);
        // setItemText() addresses an item by window and item number, so the label needs its number
        // as object name.
        text->setObjectName("3101");
        return w;
    });
    shell->openWindow(3100, "Kovalin REXX Output");
    shell->hideWindow(3100);
    shell->openWindow(3100, "Kovalin REXX Output");
    ASSERT_NE(shell->window(3100), nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(shell->window(3100)->isVisible());
    EXPECT_EQ(shell->window(3100)->windowTitle(), "Kovalin REXX Output");
    shell->setItemText(3100, 3101, "said");
    EXPECT_EQ(Child<QLabel>(shell->window(3100), 3101)->text(), "said");
    // Sent before this test opens window 1108, and it must do no harm then. The text checked below
    // is the one sent after opening.
    shell->setItemText(1108, 1110, "42");  // a thread-control window's text item
    shell->openWindow(1108, "Autocorrelation (Thread Control)");
    shell->setItemText(1108, 1110, "42");
    EXPECT_EQ(Child<QLabel>(shell->threadWindow(1108), 1110)->text(), "42");
}

}  // namespace
}  // namespace kov::test
