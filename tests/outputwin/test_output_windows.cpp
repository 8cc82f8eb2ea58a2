/*
 * Drives the output dialogs, the Rexx output window and the help window as a user would, and
 * checks the records and counters they leave behind. Controls are found by object names that are
 * numbers written as text. The dialogs read a record when they are built and write it back on
 * accept; the Rexx windows share a REXXSTRUCT and an event semaphore with their caller, so each
 * step is checked by counting posts. A QApplication must exist before these tests run, and
 * painting, activation and clearing away need the event loop, which the QTest waits keep turning.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>
#include <cstdio>

#include "HelpBrowser.h"
#include "HelpPages.h"
#include "HelpTable.h"
#include "OutputDialogs.h"
#include "RexxWindows.h"
#include "TempDir.h"

namespace kov::test {
namespace {

// findChild looks through the whole tree below the parent and matches the type as well as the
// name. A miss is reported with the id, which a bare null pointer would not tell.
template <class W>
W* child(QWidget& parent, const char* id) {
    W* w = parent.findChild<W*>(QString::fromLatin1(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

class OutputWindows : public ::testing::Test {};

TEST_F(OutputWindows, PageSetupAppliesTheOffsetRule) {
    PLOTDATA pd;
    pd.PlotxSize = 6;
    pd.PlotySize = 4;
    pd.Printer_offset = 3;
    PageSetupDialog dialog(pd);
    // With these numbers each limit is a size plus the old offset: 6 + 3 = 9 and 4 + 3 = 7.
    EXPECT_EQ(child<QDoubleSpinBox>(dialog, "1801")->maximum(), 9);
    EXPECT_EQ(child<QDoubleSpinBox>(dialog, "1802")->maximum(), 7);
    // With fewer decimals the spin box would round 7.25 and 3.35 when they are set.
    EXPECT_EQ(child<QDoubleSpinBox>(dialog, "1802")->decimals(), 2);
    EXPECT_EQ(child<QWidget>(dialog, "1803")->size(), QSize(121, 166));
    child<QDoubleSpinBox>(dialog, "1801")->setValue(7.25);
    child<QDoubleSpinBox>(dialog, "1802")->setValue(3.35);
    dialog.accept();
    // Control 1801 is stored in PlotySize and 1802 in PlotxSize; two different values make a swap
    // visible.
    EXPECT_DOUBLE_EQ(pd.PlotySize, 7.25);
    EXPECT_DOUBLE_EQ(pd.PlotxSize, 3.35);
    // No control is set for the offset: accept works it out anew, and 3 becomes 1.
    EXPECT_EQ(pd.Printer_offset, 1);
}

TEST_F(OutputWindows, PrintScreenShowsTheDefaultAndTheCopies) {
    // Entry 1 is selected, counted from 0, so the list must open on "PDF file" and not on its
    // first name.
    PRINTDIALOG record{{"Laser", "PDF file"}, 1, 3};
    PrintScreenDialog dialog(record);
    EXPECT_EQ(child<QComboBox>(dialog, "3501")->currentText(), "PDF file");
    EXPECT_EQ(child<QSpinBox>(dialog, "3502")->maximum(), 256);
    child<QComboBox>(dialog, "3501")->setCurrentIndex(0);
    child<QSpinBox>(dialog, "3502")->setValue(5);
    dialog.accept();
    EXPECT_EQ(record.Selected, 0);
    EXPECT_EQ(record.CopiesNum, 5);
}

TEST_F(OutputWindows, RaytracerShowsTheLastNameAndKeeps79Characters) {
    RAYTRACEDIALOG record{"last.pov"};
    RaytracerDialog dialog(record);
    QLineEdit* file = child<QLineEdit>(dialog, "3801");
    EXPECT_EQ(file->text(), "last.pov");
    // 100 characters go in and the first 79 are kept; a longer name is cut on accept, not refused.
    file->setText(QString(100, 'a'));
    dialog.accept();
    EXPECT_EQ(record.FileName, std::string(79, 'a'));
}

TEST_F(OutputWindows, RexxOutputHandshakesAndEsc) {
    REXXSTRUCT rexx;
    EventSemaphore hevMle;
    RexxOutputSlot slot(rexx, hevMle);
    // The slot has to be open first, because the dialog is built on the window it holds.
    ASSERT_TRUE(slot.open({177, 10, 40, 14}, {}));
    RexxOutputDialog dialog(*slot.window());
    QSignalSpy gone(&dialog, &RexxOutputDialog::gone);
    EXPECT_FALSE(child<QPushButton>(dialog, "3102")->isEnabled());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Being exposed does not mean being painted. The short wait lets the paint happen, and with it
    // the single post that tells the waiting side the window is ready.
    QTest::qWait(20);
    EXPECT_EQ(hevMle.postCount(), 1u);

    // The append message carries no text; the dialog takes it from this shared buffer, which must
    // be filled before the message is handled.
    std::snprintf(rexx.MleText, kRexxTextSize, "%s", "hello\n");
    dialog.handle({kRexxOutputWindow, kRexxMsgAppend, 0, 0});
    EXPECT_EQ(child<QPlainTextEdit>(dialog, "3101")->toPlainText(), "hello\n");
    dialog.handle({kRexxOutputWindow, kRexxMsgEnded, 0, 0});
    EXPECT_TRUE(child<QPushButton>(dialog, "3102")->isEnabled());
    // Taken after the ended message, so the comparison below shows that Esc adds no post of its
    // own.
    const unsigned long posts = hevMle.postCount();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(gone.count(), 1);
    EXPECT_EQ(rexx.hwndRexx.load(), 0);
    EXPECT_EQ(hevMle.postCount(), posts);
    slot.deliver({kRexxOutputWindow, kRexxMsgAppend, 0, 0});  // a late SAY is answered
    // The window is gone, yet the slot still posts; a script waiting for its answer would
    // otherwise hang.
    EXPECT_EQ(hevMle.postCount(), posts + 1);
}

TEST_F(OutputWindows, HelpOpensThePanelsAnchorOrSaysItIsMissing) {
    TempDir tmp("kov-helpwin");
    // The pages lie beside "bin", under "share", and HelpConnection is given just the "bin" folder
    // to find them from.
    const auto folder = tmp.path() / "share" / "kovalin" / "help";
    std::string reason;
    ASSERT_TRUE(WriteHelpPages(folder, {}, reason));
    ::unsetenv("KOV_HELP");
    QWidget owner;
    HelpConnection help(tmp.path() / "bin", &owner);
    ASSERT_TRUE(help.available());
    help.showHelp(31004);
    ASSERT_NE(help.window(), nullptr);
    EXPECT_EQ(help.window()->windowTitle(), "Help of Kovalin");
    EXPECT_TRUE(help.window()->browser()->source().path().endsWith("general.html"));
    EXPECT_EQ(help.window()->browser()->source().fragment(), "31004");
    EXPECT_TRUE(help.window()->browser()->toPlainText().contains("Page Setup"));

    QWidget other;
    HelpConnection missing(tmp.path() / "a" / "b" / "c" / "d", &other);
    EXPECT_FALSE(missing.available());
    // The message box already exists before help is asked for, as a child of the owner.
    auto* box = other.findChild<QMessageBox*>("nohelp");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "No Module KOV.HLP");
    EXPECT_EQ(box->windowTitle(), "Kovalin");
    missing.showHelp(0);
    EXPECT_EQ(missing.window(), nullptr);
}

TEST_F(OutputWindows, HelpOverAModalDialogComesAboveItTakesKeysAndEscClosesIt) {
    TempDir tmp("kov-helpmodal");
    std::string reason;
    ASSERT_TRUE(WriteHelpPages(tmp.path() / "share" / "kovalin" / "help", {}, reason));
    ::unsetenv("KOV_HELP");
    QWidget owner;
    owner.show();
    HelpConnection help(tmp.path() / "bin", &owner);
    QDialog dialog(&owner);
    // Qt applies a change of modality when the window is shown, so this comes before show().
    // show() is used instead of exec(), which would not return until the dialog closed.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    help.showHelp(kHelpGeneral);
    HelpBrowser* window = help.window();
    ASSERT_NE(window, nullptr);
    // Qt blocks other windows while an application-modal dialog is open, but not the dialog's own
    // children, so the help must be parented to it.
    EXPECT_EQ(window->parentWidget(), &dialog);
    EXPECT_TRUE(window->isWindow());
    ASSERT_TRUE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // A key from the window system reaches the help window only when the dialog does not
    // block it; Esc closes the help and leaves the dialog open.
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(dialog.isVisible());
    // Without a modal dialog the help is the owner's window again.
    dialog.hide();
    // The same help moves back to its owner; left under the hidden dialog it would belong to a
    // window no longer in use.
    help.showHelp(kHelpIndex);
    EXPECT_EQ(help.window()->parentWidget(), &owner);
    ASSERT_TRUE(QTest::qWaitForWindowActive(help.window()));
    QTest::keyClick(help.window()->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(help.window()->isVisible());
}

}  // namespace
}  // namespace kov::test

namespace kov::test {
namespace {

TEST(RexxOutputWindowsTest, OpensRaisesAndReopensTheOneWindow) {
    REXXSTRUCT rexx;
    EventSemaphore hevMle;
    int references = 0;
    RexxOutputWindows windows(rexx, hevMle, [&] { ++references; });
    windows.open();
    ASSERT_NE(windows.dialog(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.dialog()));
    QTest::qWait(20);
    EXPECT_EQ(hevMle.postCount(), 1u);  // the first paint
    // The window is already open, so no first paint will come; the post must be made by open()
    // itself or the caller would wait for ever.
    windows.open();                     // VISUALMODE ON again
    EXPECT_EQ(hevMle.postCount(), 2u);
    QTest::mouseClick(child<QPushButton>(*windows.dialog(), "3104"), Qt::LeftButton);
    EXPECT_EQ(references, 1);

    // Closing by message posts once more, 2 to 3, and clears the window handle.
    windows.deliver({kRexxOutputWindow, kRexxWmCommand, kRexxWinClose, 0});  // VISUALMODE OFF
    EXPECT_EQ(hevMle.postCount(), 3u);
    EXPECT_EQ(rexx.hwndRexx.load(), 0);
    windows.open();  // at once, before the closed one was cleared away
    ASSERT_NE(windows.dialog(), nullptr);
    // The handle is set again before the event loop has run.
    EXPECT_EQ(rexx.hwndRexx.load(), kRexxOutputWindow);
    EXPECT_TRUE(windows.dialog()->isVisible());
    // Lets the closed window be cleared away; the new one must outlive that and is used on the
    // next line.
    QTest::qWait(20);
    EXPECT_EQ(windows.dialog()->findChild<QPlainTextEdit*>("3101")->toPlainText(), "");
}

}  // namespace
}  // namespace kov::test
