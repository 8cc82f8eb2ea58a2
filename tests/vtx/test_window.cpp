/*
 * Drives the main window as a user would and checks the texts, button states, field values, tones
 * and exit status that follow. The fixture feeds a synthetic heartbeat through a FileSource into a
 * VtxWindow, and the tests reach its widgets by object name, mostly a decimal id. Input arrives as
 * mouse clicks, menu actions or direct command() calls, which have to leave the same state. A
 * capture reports from another thread, so tests that run one keep the event loop going until the
 * window closes itself.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>
#include <thread>

#include "FileSource.h"
#include "FlatText.h"
#include "Heartbeat.h"
#include "VtxWindow.h"
#include "vtxdefs.h"

namespace vtx {
namespace {

// Holds what a window needs to run. A test calls open() before it uses find(), field(), button()
// or runToTheEnd(), since m_window is null until then.
class VtxWindowTest : public testing::Test {
protected:
    // A window over a synthetic recording delivered as fast as it is handled.
    void open(double seconds = 20.0) {
        HEARTBEATPARAMS params;
        params.seconds = seconds;
        m_source = std::make_unique<FileSource>(SynthesizeHeartbeat(params).samples,
                                                FileSource::Pace::Fast);
        m_window = std::make_unique<VtxWindow>(*m_source, m_beeper);
        m_window->show();
    }

    template <typename T>
    T* find(const QString& name) {
        // A missing widget is reported by name and null is still returned: ASSERT_NE cannot be
        // used here, because its bare return does not fit a function with a result.
        T* widget = m_window->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QString field(int id) { return find<FlatText>(QString::number(id))->text(); }
    QPushButton* button(int id) { return find<QPushButton>(QString::number(id)); }

    // Runs the capture to its end; the window closes itself then.
    void runToTheEnd() {
        m_window->startCapture();
        // qWaitFor processes events while it waits, which lets the window handle the blocks. It
        // gives up after 20 seconds, so a run that never ends fails the test instead of hanging
        // it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_window->isVisible(); }, 20000));
    }

    // Members are destroyed in reverse order, so the window goes first, while the source and the
    // tone player it was built on still exist.
    TonePlayer m_beeper{TonePlayer::Output::Silent};
    std::unique_ptr<FileSource> m_source;
    std::unique_ptr<VtxWindow> m_window;
};

TEST_F(VtxWindowTest, NamesTextsAndStartStates) {
    open();
    EXPECT_EQ(m_window->windowTitle(), "Vitrix");
    for (const char* name : {"MAINFRAME", "SIGNAL", "STAT", "FNB", "FNBSTAT", "VIEW"}) {
        // The lookup is the whole check, as find() itself fails the test when the name is absent.
        find<QWidget>(name);
    }
    const std::vector<std::pair<int, QString>> labels = {
        {12000, "Heartbeat Signal"},
        {12002, "Statistics of RR Distance"},
        {12004, "Prediction Error"},
        {12008, "Prediction Error Statistics"},
        {12006, "3D View "},
        {12011, "Minimum RR :"},
        {12010, "Average RR :"},
        {12012, "Maximum RR :"},
        {12016, "Total Running Time in [sec] :"},
        {12018, "Actual used Delay Time :"},
        {12020, "Actual Filename :"},
    };
    // Texts are compared whole, so the space at the end of "3D View " counts, as does the one at
    // the start of " Delay" among the buttons below.
    for (const auto& [id, text] : labels) {
        EXPECT_EQ(find<QLabel>(QString::number(id))->text(), text) << id;
    }
    for (const int frame : {12001, 12003, 12005, 12007, 12009}) {
        find<QWidget>(QString::number(frame));
    }
    const std::vector<std::pair<int, QString>> buttons = {
        {IDB_CLEAR, "Clear All"},
        {IDB_DELAY_UP, "Delay\u25B2"},
        {IDB_DELAY_DOWN, " Delay\u25BC"},
        {IDB_POINCARE, "Poincare"},
        {IDB_SWAP, "Swap"},
        {IDB_MARK, "Mark QRS"},
    };
    for (const auto& [id, text] : buttons) {
        EXPECT_EQ(button(id)->text(), text) << id;
    }
    EXPECT_EQ(button(IDB_START)->iconSize(), QSize(15, 9));
    EXPECT_EQ(button(IDB_STOP)->iconSize(), QSize(7, 9));
    EXPECT_EQ(button(IDB_RECORD)->iconSize(), QSize(7, 9));
    for (const int id : {IDT_MIN_RR, IDT_AVG_RR, IDT_MAX_RR, IDT_RUNTIME, IDT_DELAY}) {
        EXPECT_EQ(field(id), "0") << id;
    }
    EXPECT_EQ(field(IDT_FILENAME), "None");
    EXPECT_FALSE(button(IDB_STOP)->isEnabled());
    EXPECT_TRUE(button(IDB_START)->isEnabled());

    const std::vector<std::tuple<int, QString, QString>> actions = {
        {IDM_EXIT, "E&xit", "Alt+F4"},
        {IDM_PREFIX, "Filename prefix...", ""},
    };
    for (const auto& [id, text, shortcut] : actions) {
        const QAction* action = find<QAction>(QString::number(id));
        EXPECT_EQ(action->text(), text);
        EXPECT_EQ(action->shortcut().toString(), shortcut);
    }
    // Every menu item does something: "QRS Complex" had nothing to do ("Mark QRS" switches the
    // marking) and is gone with its menu.
    EXPECT_EQ(m_window->findChild<QAction*>("301"), nullptr);
    for (const QAction* menu : m_window->menuBar()->actions()) {
        EXPECT_NE(menu->text(), "&Options");
    }
    EXPECT_EQ(m_window->font().pointSize(), 8);
}

TEST_F(VtxWindowTest, DelayButtonsStopAtTheirLimits) {
    open();
    // Counted from 2, the delay that the field shows once Start is pressed, seven steps up give 9
    // and the eight steps down further below give 1. The field's initial "0" is not the starting
    // point.
    for (int k = 0; k < 7; ++k) {
        QTest::mouseClick(button(IDB_DELAY_UP), Qt::LeftButton);
    }
    EXPECT_EQ(field(IDT_DELAY), "9");
    EXPECT_FALSE(button(IDB_DELAY_UP)->isEnabled());
    // A disabled button swallows clicks, but command() bypasses the button. The single tone
    // expected next shows that the refused step beeps and that the clicks before it did not.
    m_window->command(IDB_DELAY_UP);  // as a command still arrives at the limit
    EXPECT_EQ(m_beeper.tones(), (std::vector<std::pair<int, int>>{{100, 100}}));
    for (int k = 0; k < 8; ++k) {
        QTest::mouseClick(button(IDB_DELAY_DOWN), Qt::LeftButton);
    }
    EXPECT_EQ(field(IDT_DELAY), "1");
    EXPECT_FALSE(button(IDB_DELAY_DOWN)->isEnabled());
    EXPECT_TRUE(button(IDB_DELAY_UP)->isEnabled());
}

TEST_F(VtxWindowTest, RecordingShowsTheFileNameInRed) {
    open();
    const auto* name = find<FlatText>(QString::number(IDT_FILENAME));
    // Taken before recording starts, so the last check can show that the original colour comes
    // back, whatever the palette makes it.
    const QColor normal = name->textColor();
    QTest::mouseClick(button(IDB_RECORD), Qt::LeftButton);
    EXPECT_EQ(name->text(), "File0.qrs");
    EXPECT_EQ(name->textColor(), QColor(Qt::red));
    QTest::mouseClick(button(IDB_RECORD), Qt::LeftButton);
    EXPECT_EQ(name->text(), "None");
    EXPECT_EQ(name->textColor(), normal);
}

TEST_F(VtxWindowTest, OpensInsideTheScreenAndItsSwitchesShowTheirState) {
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    const QRect available = m_window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(m_window->frameGeometry()))
        << m_window->frameGeometry().height() << " in " << available.height();
    // Together with the containment check this pins the height from both sides: on a screen with
    // 800 usable rows the window must take 794 to 800 of them.
    EXPECT_GE(m_window->frameGeometry().height(), available.height() - 5 - 1);
    for (const int id : {IDB_RECORD, IDB_MARK, IDB_POINCARE, IDB_SWAP}) {
        QPushButton* b = button(id);
        ASSERT_TRUE(b->isCheckable()) << id;
        EXPECT_FALSE(b->isChecked()) << id;
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_TRUE(b->isChecked()) << id;
        // The click has switched the state on, so this command must switch it off again, and the
        // button has to follow although nobody pressed it.
        m_window->command(id);  // a command from elsewhere moves the button too
        EXPECT_FALSE(b->isChecked()) << id;
    }
    EXPECT_FALSE(button(IDB_CLEAR)->isCheckable());
}

TEST_F(VtxWindowTest, PrefixDialogStoresTheEntryOnOkOnly) {
    open();
    const auto answer = [](const QString& text, bool ok) {
        // The answer is queued before the dialog opens and runs inside the dialog's own event
        // loop. Made afterwards it would come too late, because opening the dialog returns only
        // once it is closed. The text and the choice are captured by value, as answer() has
        // returned by then.
        QTimer::singleShot(0, [text, ok] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), "12500");
            EXPECT_EQ(dialog->windowTitle(), "Change Filename Prefix");
            auto* entry = dialog->findChild<QLineEdit*>("12501");
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->maxLength(), 256);
            entry->setText(text);
            ok ? dialog->accept() : dialog->reject();
        });
    };
    answer("Beat", true);
    find<QAction>(QString::number(IDM_PREFIX))->trigger();
    EXPECT_EQ(m_window->monitor().filePrefix(), "Beat");
    answer("Other", false);
    // Opens the dialog through command() instead of the menu action. Rejecting it must keep "Beat"
    // from the first round, even though the entry already held "Other".
    m_window->command(IDM_PREFIX);
    EXPECT_EQ(m_window->monitor().filePrefix(), "Beat");
}

TEST_F(VtxWindowTest, AFastRunProcessesEveryBlockAndFillsTheFields) {
    open(60.0);
    QTest::mouseClick(button(IDB_START), Qt::LeftButton);
    EXPECT_TRUE(button(IDB_STOP)->isEnabled());
    EXPECT_EQ(field(IDT_DELAY), "2");
    // Both switches are set before the capture begins, so the whole run goes through with marking
    // and the Poincare view on.
    QTest::mouseClick(button(IDB_MARK), Qt::LeftButton);
    QTest::mouseClick(button(IDB_POINCARE), Qt::LeftButton);
    runToTheEnd();
    const Monitor& monitor = m_window->monitor();
    // No block may be lost or handled twice. At 4000 samples a second, 60 seconds make 240000
    // samples, which is 117 whole blocks of 2048; the shorter tail is dropped.
    EXPECT_EQ(monitor.processedBlocks(), static_cast<std::uint64_t>(m_source->blockCount()));
    EXPECT_EQ(m_source->ring().skipped(), 0u);
    const RRSTATS& stats = monitor.stats();
    EXPECT_GT(stats.count, 100);
    EXPECT_GE(stats.MinRR, 298.0f);
    EXPECT_LE(stats.MaxRR, 702.0f);
    // The extremes are shown cut to whole numbers and the average is not: 412.75 would read "412"
    // as a minimum but "412.75" as an average.
    EXPECT_EQ(field(IDT_MIN_RR), QString::number(static_cast<int>(stats.MinRR)));
    EXPECT_EQ(field(IDT_AVG_RR), QString::number(stats.AvgRR));
    EXPECT_EQ(field(IDT_MAX_RR), QString::number(static_cast<int>(stats.MaxRR)));
    EXPECT_EQ(m_window->exitStatus(), VtxWindow::kOk);
}

TEST_F(VtxWindowTest, RepaintsAndResizesAddNothingToTheHistory) {
    open(30.0);
    m_window->command(IDB_START);
    runToTheEnd();
    // The end of the run closed the window, so it is shown again before it is resized and painted.
    m_window->show();
    const int count = m_window->monitor().history().RRCount;
    // With an empty history the comparisons below would hold without proving anything.
    ASSERT_GT(count, 0);
    for (const QSize size : {QSize(900, 700), QSize(1300, 900), QSize(400, 300)}) {
        m_window->resize(size);
        m_window->grab();  // paints every panel
        QCoreApplication::processEvents();
    }
    m_window->grab();
    EXPECT_EQ(m_window->monitor().history().RRCount, count);
}

// A capture that fails at once on its own thread, as a lost device does.
class FailingSource : public BlockSource {
public:
    BlockRing& ring() override { return m_ring; }
    void start(BlockSink& sink) override {
        // The failure is reported from a second thread, so the window has to carry it over to its
        // own. The lambda keeps a reference to the sink, which must outlive the thread.
        m_thread = std::jthread([&sink] { sink.captureFailed("No such device"); });
    }
    void stop() override {
        // The check lets stop() be called before start() or a second time, since joining a thread
        // that is not joinable throws.
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    BlockRing m_ring;
    std::jthread m_thread;
};

TEST_F(VtxWindowTest, AFailedCaptureEndsWithTheRecordFailure) {
    // Declared before the window so that it is destroyed after it. This test leaves the fixture's
    // own window unopened and shares only its tone player.
    FailingSource source;
    VtxWindow window(source, m_beeper);
    window.show();
    // Capturing has to begin before the capture starts, or the message could be printed before
    // anything collects it.
    testing::internal::CaptureStdout();
    window.startCapture();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unable to perform the playlist for device 'Digital Audio'.\n");
    EXPECT_EQ(window.exitStatus(), VtxWindow::kFailed);
    EXPECT_EQ(m_beeper.tones(), (std::vector<std::pair<int, int>>{{100, 200}}));
}

TEST_F(VtxWindowTest, ExitClosesTheWindow) {
    open();
    find<QAction>(QString::number(IDM_EXIT))->trigger();
    // Checked without waiting for events: the window must already be hidden when the action's
    // trigger returns.
    EXPECT_FALSE(m_window->isVisible());
}

}  // namespace
}  // namespace vtx

// The one application of the window tests lives as long as they run, offscreen.
int main(int argc, char** argv) {
    // QApplication picks its platform while it is constructed, so the variable must be set before
    // that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
