/*
 * Drives the program's dialogs as a user would: a menu action is triggered, the dialog runs its
 * own event loop, and a handler queued beforehand with whenModal types, clicks and checks from
 * inside that loop. trigger() comes back only once the dialog has closed, so the handler has to be
 * queued first and the records, sounds or written files are checked afterwards. Handlers may
 * therefore capture the test's locals by reference. Nested windows follow the same pattern one
 * level down, with the inner handler queued before the click that opens the window. Widgets are
 * found by their numeric objectName.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <fstream>
#include <iterator>

#include "FigureExportDialog.h"
#include "HelpTable.h"
#include "WindowFixture.h"
#include "kovdefs.h"

namespace kov::test {
namespace {

using DialogTest = WindowFixture;

// The ASSERT leaves only this helper, not the test or handler that called it; its failure message
// carries the id of the button that was not found.
void press(QWidget* dialog, int buttonId) {
    auto* button = Child<QPushButton>(dialog, buttonId);
    ASSERT_NE(button, nullptr) << buttonId;
    button->click();
}

// Sends real key events, so validators and edit signals take part as they do for a user;
// selectAll() makes the first key replace the old text. An empty `text` sends no key at all and
// leaves the field as it was.
void type(QWidget* dialog, int fieldId, const QString& text) {
    auto* edit = Child<QLineEdit>(dialog, fieldId);
    ASSERT_NE(edit, nullptr) << fieldId;
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Tries a line edit first and a label second, so callers need not know which kind shows a value. A
// missing widget gives a text such as "<missing 1614>", which makes the comparison fail with the
// id in its message.
QString textOf(QWidget* dialog, int id) {
    if (auto* edit = Child<QLineEdit>(dialog, id)) {
        return edit->text();
    }
    auto* label = Child<QLabel>(dialog, id);
    return label != nullptr ? label->text() : QString("<missing %1>").arg(id);
}

// The false answer has to come without any window: no handler is queued here, so a dialog that did
// open would hold the test in its event loop.
TEST_F(DialogTest, UnknownDialogAnswersCancel) {
    std::any record = 5;
    EXPECT_FALSE(shell->dialog(4242, record));
}

TEST_F(DialogTest, SaveBoxesShowThreeStatesAndBeepOnAnUnavailableResult) {
    load(512, 1);
    SAVESTRUCT& s = rec().Store.Saving;
    // The stored states appear as 1 checked, 0 unchecked and 2 partially checked, the last meaning
    // that there is no result to save.
    s.Ts = 1;
    s.Acf = 0;
    s.Wave = 2;
    // Cancel: nothing changes.
    whenModal([&](QWidget* d) {
        EXPECT_EQ(d->objectName(), "2400");
        EXPECT_EQ(Child<QCheckBox>(d, 2401)->checkState(), Qt::Checked);
        EXPECT_EQ(Child<QCheckBox>(d, 2411)->checkState(), Qt::Unchecked);
        EXPECT_EQ(Child<QCheckBox>(d, 2402)->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(Child<QCheckBox>(d, 2413)->checkState(), Qt::Unchecked);
        // A click on the unavailable box must neither change it nor pass silently; the beep is
        // checked after the dialog has closed.
        Child<QCheckBox>(d, 2402)->click();
        EXPECT_EQ(Child<QCheckBox>(d, 2402)->checkState(), Qt::PartiallyChecked);
        // This box does toggle, so the Acf of 0 checked after the dialog shows that Cancel dropped
        // a real change.
        Child<QCheckBox>(d, 2411)->click();
        EXPECT_EQ(Child<QCheckBox>(d, 2411)->checkState(), Qt::Checked);
        press(d, 2);
    });
    main().action(103)->trigger();
    EXPECT_TRUE(beeped("beep 400 100"));
    EXPECT_EQ(s.Acf, 0);

    // OK takes the boxes; a result finished while the dialog was up keeps its state. Space
    // toggles the focused box.
    whenModal([&](QWidget* d) {
        Child<QCheckBox>(d, 2411)->setFocus();
        QTest::keyClick(Child<QCheckBox>(d, 2411), Qt::Key_Space);
        Child<QCheckBox>(d, 2413)->click();
        // The box still shows the 2 from when the dialog opened. OK must not write that old state
        // over the new 1, or the finished result would count as unavailable again.
        s.Wave = 1;                                         // a completion meanwhile
        // Queued while this dialog is still the active one, so whenModal remembers it as the
        // window below and waits for a different one.
        whenModal([](QWidget* files) { files->close(); });  // the file dialog that follows
        press(d, 1);
    });
    main().action(103)->trigger();
    EXPECT_EQ(s.Acf, 1);
    EXPECT_EQ(s.Wave, 1);
    EXPECT_EQ(s.Format, 1);
}

TEST_F(DialogTest, PreferencesOkTakesThePagesCancelNothing) {
    program->start({});
    // 45 lies above the slider's top of 30. It has to survive both the Cancel and the later OK
    // that leaves the slider alone, so a clamped slider value must not find its way back into the
    // record.
    rec().Pref.Max_Dim_E = 45;
    rec().Pref.LoadingPath = "/before";
    whenModal([&](QWidget* d) {
        EXPECT_EQ(textOf(d, 1614), "45");  // filling the slider changed nothing
        type(d, 1603, "/changed");
        press(d, 2);
    });
    main().action(506)->trigger();
    EXPECT_EQ(rec().Pref.LoadingPath, "/before");

    whenModal([&](QWidget* d) {
        auto* tabs = Child<QTabWidget>(d, 1601);
        EXPECT_EQ(tabs->count(), 4);
        EXPECT_EQ(tabs->tabText(0), "Paths");
        EXPECT_EQ(tabs->tabText(3), "Results");
        type(d, 1603, "/changed");
        type(d, 1611, "vi");
        // OK may store only what the pages edit. Writing back a whole copy taken when the notebook
        // opened would undo this 333.
        rec().Pref.xPos = 333;  // a frame move while the notebook is open
        press(d, 1);
    });
    main().action(506)->trigger();
    EXPECT_EQ(rec().Pref.LoadingPath, "/changed");
    EXPECT_EQ(rec().Pref.Editor, "vi");
    EXPECT_EQ(rec().Pref.Max_Dim_E, 45);
    EXPECT_EQ(rec().Pref.xPos, 333);

    // The keys walk the slider through its steps: Home gives 0, PageUp adds 5, Right adds 1 to
    // make 6, End goes to 30, and PageDown takes 5 off. OK then stores 25.
    whenModal([&](QWidget* d) {
        auto* slider = Child<QSlider>(d, 1613);
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Home);
        EXPECT_EQ(textOf(d, 1614), "0");
        QTest::keyClick(slider, Qt::Key_PageUp);
        EXPECT_EQ(textOf(d, 1614), "5");
        QTest::keyClick(slider, Qt::Key_Right);
        EXPECT_EQ(textOf(d, 1614), "6");
        QTest::keyClick(slider, Qt::Key_End);
        EXPECT_EQ(textOf(d, 1614), "30");  // never beyond 30
        QTest::keyClick(slider, Qt::Key_PageDown);
        press(d, 1);
    });
    main().action(506)->trigger();
    EXPECT_EQ(rec().Pref.Max_Dim_E, 25);
}

TEST_F(DialogTest, MutualInformationRefusalKeepsTheDialogAndItsValues) {
    load(4096, 1);
    std::string refusal;
    whenModal([&](QWidget* d) {
        EXPECT_EQ(textOf(d, 1247), "409");
        // Field 1246 still holds 20; with it, a 30 here is refused and the 1 typed later is
        // accepted.
        type(d, 1245, "30");
        // The message box runs its loop inside the press of OK below, so its handler must already
        // be waiting; without it the press would not return.
        whenModal([&](QWidget* box) {
            refusal = qobject_cast<QMessageBox*>(box)->text().toStdString();
            qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
        });
        press(d, 1);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(textOf(d, 1245), "30");
        EXPECT_EQ(textOf(d, 1246), "20");
        type(d, 1245, "1");
        press(d, 1);
    });
    main().action(308)->trigger();
    EXPECT_EQ(refusal, "Delay time Error :");
    // The accepted OK has started a job with its own window. idle() lets that job finish before
    // the test ends and the program is torn down.
    ThreadWindow* window = shell->threadWindow(1252);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(idle());
    EXPECT_EQ(rec().Mutinf.start_delay, 1);
}

TEST_F(DialogTest, RecurrenceSettingsFollowTheLimitLive) {
    load(4096, 1);
    // The embedding values are written straight into the records instead of being computed, so the
    // menu is enabled by hand too. A disabled QAction ignores trigger(), and the handler would
    // then never run.
    rec().Store.Emb.Used_delay = 10;
    rec().Store.Emb.Used_dim_E = 3;
    wb().EnableMenuItem(204);
    whenModal([&](QWidget* d) {
        auto* x = Child<QSpinBox>(d, 2301);
        auto* y = Child<QSpinBox>(d, 2302);
        EXPECT_EQ(x->maximum(), 4056);
        EXPECT_EQ(x->value(), 2008);
        // Both spin boxes draw on one limit of 4056: with x at 3000, y may reach 4056 - 3000 =
        // 1056, and its value ends at that new maximum without any OK.
        x->setValue(3000);
        EXPECT_EQ(y->maximum(), 1056);
        EXPECT_EQ(y->value(), 1056);
        press(d, 2);
    });
    main().action(431)->trigger();
    EXPECT_EQ(rec().Recur.Crtl, 0);
}

TEST_F(DialogTest, SpinBoxRefusesAnOutOfLimitKeystrokeWithABeep) {
    load(512, 2);
    whenModal([&](QWidget* d) {
        auto* column = Child<QSpinBox>(d, 1209);
        // The digit has to be typed: setValue(7) would be clamped without a word, while a key
        // passes through the validation that refuses it and beeps. The value stays at 1.
        column->setFocus();
        column->selectAll();
        QTest::keyClicks(column, "7");  // the series has two columns
        EXPECT_EQ(column->value(), 1);
        press(d, 2);
    });
    main().action(310)->trigger();
    EXPECT_TRUE(beeped("beep 400 100"));
}

TEST_F(DialogTest, EquationRefusalShowsWhyAndKeepsTheTexts) {
    program->start({});
    std::string message;
    whenModal([&](QWidget* d) {
        type(d, 1302, "");
        // Typing an empty text sends no keys, so clear() is what empties the field.
        Child<QLineEdit>(d, 1302)->clear();
        whenModal([&](QWidget* box) {
            message = qobject_cast<QMessageBox*>(box)->text().toStdString();
            box->close();
        });
        press(d, 1);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(textOf(d, 1301), "-(y+z)");
        // With 1302 filled again the first refusal no longer applies, and OK gets as far as the
        // text in 1304. No handler is queued for this press, because the reason goes to a label
        // and not to a message box.
        type(d, 1302, "x+0.2*y");
        type(d, 1304, "abc");
        press(d, 1);  // only beeps; the reason shows in the dialog
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->findChild<QLabel*>("reason")->text().isEmpty());
        press(d, 2);
    });
    main().action(205)->trigger();
    EXPECT_EQ(message, "This version supports only 3 dim. flows - Sorry !!!");
    EXPECT_TRUE(beeped("beep 400 100"));
}

TEST_F(DialogTest, FlowProgressStopEndsTheGeneration) {
    program->start({});
    // Two million points keep the generation busy long enough for the 5 ms polling in whenModal to
    // catch the progress window.
    rec().Deq.ndata = "2000000";
    bool stopped = false;
    whenModal([&](QWidget* d) {
        // The name limits this wait to the progress window 1130, so that no other modal window
        // gets its Stop pressed.
        whenModal(
            [&](QWidget* progress) {
                EXPECT_EQ(textOf(progress, 1134), "2000000");
                press(progress, 2);
                stopped = true;
            },
            "1130");
        press(d, 1);
    });
    main().action(205)->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // On a fast machine the generation can end before the timer sees the progress window. The
    // handler then never ran, and there is no Stop whose effect could be checked.
    if (!stopped) {
        GTEST_SKIP() << "the generation ended before Stop could be pressed";
    }
    EXPECT_EQ(rec().DglMode.Status, 1);  // Stop ended it
}

TEST_F(DialogTest, InformationDialogsShowTheirRecords) {
    program->start({});
    whenModal([&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Product Information");
        EXPECT_NE(d->findChildren<QLabel*>().size(), 0);
        press(d, 1);
    });
    main().action(705)->trigger();
    QStringList about;
    whenModal([&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "About Kovalin");
        // The labels are joined into one text, so the check does not depend on which label holds
        // which part. The parts are mostly beginnings such as "Version 0." and "Built 20", which
        // stay true when the numbers behind them change.
        for (const QLabel* label : d->findChildren<QLabel*>()) {
            about << label->text();
        }
        press(d, 1);
    });
    main().action(110)->trigger();
    const QString shown = about.join('\n');
    for (const QString& part :
         {QStringLiteral("Kovalin"), QStringLiteral("Version 0."), QStringLiteral("Built 20"),
          QStringLiteral("Qt ") + qVersion(), QStringLiteral("Regina REXX 3."),
          QStringLiteral("GPL-3.0-or-later")}) {
        EXPECT_TRUE(shown.contains(part)) << part.toStdString() << " in " << shown.toStdString();
    }
    whenModal([&](QWidget* d) {
        EXPECT_EQ(textOf(d, 1501), "Not loaded");
        EXPECT_EQ(textOf(d, 1504), "0.0000 [sec]");
        press(d, 110);
    });
    main().action(108)->trigger();
    whenModal([&](QWidget* d) {
        EXPECT_EQ(textOf(d, 3401), "0");
        // Return goes to the dialog itself and not to a button, so closing it this way is part of
        // what is tested.
        QTest::keyClick(d, Qt::Key_Return);
    });
    main().action(614)->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace kov::test

namespace kov::test {
namespace {

TEST_F(DialogTest, ExportFigureWritesTheSizeInMmInchesOrPixelsWithAPreview) {
    load(4096, 1);
    // The export needs a figure, so a plot is opened and its events handled first.
    main().action(402)->trigger();
    settle();
    const std::string png = (dir / "fig.png").string();
    whenModal([&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Export Figure");
        auto* preview = Child<QLabel>(d, 1820);
        ASSERT_NE(preview, nullptr);
        EXPECT_FALSE(preview->pixmap().isNull());
        // 85 x 60 mm shows as 3.35 x 2.36 inches, 670 x 472 pixels at 200 dpi.
        Child<QComboBox>(d, 1812)->setCurrentIndex(1);
        // 85 / 25.4 is 3.346..., which the box holds as 3.35. The pixel size follows from that
        // rounded value: 3.35 x 200 = 670, where the unrounded width would give 669.
        EXPECT_NEAR(Child<QDoubleSpinBox>(d, 1813)->value(), 3.35, 1e-9);
        Child<QComboBox>(d, 1811)->setCurrentIndex(2);
        Child<QLineEdit>(d, 1817)->setText(QString::fromStdString(png));
        Child<QDoubleSpinBox>(d, 1815)->setValue(200);
        EXPECT_TRUE(Child<QLabel>(d, 1819)->text().contains("670 \u00d7 472"));
        press(d, 1);
    });
    main().action(kCmdExportFigure)->trigger();
    const QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(670, 472));
    // The image keeps its resolution in whole dots per metre, 7874 for 200 dpi, so the way back
    // through 0.0254 m per inch is only nearly exact.
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 200, 0.5);
    EXPECT_EQ(rec().FigureExport.Format, FigureFormat::Png);
    int ink = 0;
    // Samples every third pixel in both directions and counts the dark ones; a file of the right
    // size but with an empty page would fail here.
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 100);

    // The settings stay; a PDF at them has the page of the figure.
    const std::string pdf = (dir / "fig.pdf").string();
    whenModal([&](QWidget* d) {
        EXPECT_EQ(Child<QComboBox>(d, 1811)->currentIndex(), 2);
        Child<QComboBox>(d, 1811)->setCurrentIndex(0);
        // Changing the format also changes the file's ending, from the fig.png set in the first
        // export to fig.pdf.
        EXPECT_TRUE(Child<QLineEdit>(d, 1817)->text().endsWith("fig.pdf"));
        press(d, 1);
    });
    main().action(kCmdExportFigure)->trigger();
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0U);
    // PDF pages are measured in points of 1/72 inch: 3.35 x 72 = 241.2, of which only the whole
    // part is compared.
    EXPECT_NE(bytes.find("/MediaBox [0 0 241"), std::string::npos);
}

TEST_F(DialogTest, F1ShowsTheHelpTablesPanel) {
    load(4096, 1);
    std::vector<int> panels;
    // The handler records the panel numbers, so F1 can be checked without showing any help.
    shell->setHelpHandler([&panels](int panel) { panels.push_back(panel); });
    QTest::keyClick(&main(), Qt::Key_F1);
    whenModal([&](QWidget* d) {
        auto* field = Child<QLineEdit>(d, 1257);
        // The panel asked for depends on the field in focus, and focus arrives through events, so
        // it is waited for before F1 is sent.
        QApplication::setActiveWindow(d);
        field->setFocus();
        ASSERT_TRUE(waitFor([field] { return QApplication::focusWidget() == field; }));
        QTest::keyClick(field, Qt::Key_F1);
        press(d, 2);
    });
    main().action(309)->trigger();
    EXPECT_EQ(panels, (std::vector<int>{30000, 33008}));
    // Asks the table directly: 300 with item 305 has a panel of its own, 300 with item 0 gives
    // 33000, and the pair 3900 and 3901 ends at the general panel.
    EXPECT_EQ(HelpPanelForRequest(1214, 1213), 33004);
    EXPECT_EQ(HelpPanelForRequest(300, 305), 33005);
    EXPECT_EQ(HelpPanelForRequest(300, 0), 33000);
    EXPECT_EQ(HelpPanelForRequest(3900, 3901), kHelpGeneral);
}

}  // namespace
}  // namespace kov::test
