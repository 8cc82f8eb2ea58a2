// The estimators in the window program: the menu, a parameter window that keeps a refused
// entry, the progress window and the plot entries enabled by the result.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cstdlib>

#include "EstimatorJobs.h"
#include "PlotClient.h"
#include "WindowFixture.h"

namespace kov::test {
namespace {

using EstimatorWindowTest = WindowFixture;

// Saves a picture of a window for looking at when KOV_SCREENSHOTS names a folder.
void shoot(QWidget* w, const char* name) {
    // The result of save() is not looked at, so a folder that cannot be written changes no test's
    // outcome.
    if (const char* dir = std::getenv("KOV_SCREENSHOTS")) {
        w->grab().save(QString("%1/%2.png").arg(dir, name));
    }
}

// Replaces the field's text through key events, so the dialog's own validation and signals see
// each character.
void typeInto(QWidget* dialog, int id, const QString& text) {
    auto* edit = Child<QLineEdit>(dialog, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

TEST_F(EstimatorWindowTest, EveryEntryOpensItsParameterWindowWithItsFields) {
    load(4096, 1);
    EXPECT_TRUE(main().submenu(MENU_ESTIMATORS)->menuAction()->isEnabled());
    // Lists only the line edits of each window. 5182 is left out of the last row because it is a
    // combo box, which is checked separately for window 5005.
    const std::pair<int, std::vector<int>> windows[] = {
        {kCmdMaxLyap, {5101, 5102, 5103, 5104, 5105, 5106, 5107}},
        {kCmdCorrSum, {5121, 5122, 5123, 5124, 5125, 5126}},
        {kCmdMutualHist, {5141, 5142, 5143}},
        {kCmdFnn, {5161, 5162, 5163, 5164, 5165, 5166}},
        {kCmdSurrogate, {5181, 5183, 5184, 5185}},
    };
    for (const auto& [command, fields] : windows) {
        // Shows that the handler ran. If an entry opened nothing, the checks inside the handler
        // would be passed over silently.
        bool seen = false;
        // `fields` is a structured binding, which a lambda cannot capture by name before C++20;
        // the init-capture gives the handler its own copy.
        whenModal([&, fields = fields](QWidget* d) {
            seen = true;
            for (int id : fields) {
                EXPECT_NE(Child<QLineEdit>(d, id), nullptr) << id;
            }
            if (d->objectName() == "5005") {
                EXPECT_NE(Child<QComboBox>(d, 5182), nullptr);
            }
            // The temporary byte array lives until the end of this statement, so the pointer stays
            // valid for the whole call.
            shoot(d, QString("dialog-%1").arg(d->objectName()).toUtf8().constData());
            Child<QPushButton>(d, 2)->click();
        });
        main().action(command)->trigger();
        EXPECT_TRUE(seen) << command;
    }
}

TEST_F(EstimatorWindowTest, ARefusedEntryKeepsTheWindowThenTheRunDeliversThePlots) {
    load(4096, 1);
    std::string refusal;
    whenModal([&](QWidget* d) {
        EXPECT_EQ(d->objectName(), "5004");
        typeInto(d, 5162, "x");  // no number: the core's rule refuses it
        // Must be waiting before OK is clicked, since the message box runs its loop inside that
        // click.
        whenModal([&](QWidget* box) {
            refusal = qobject_cast<QMessageBox*>(box)->text().toStdString();
            qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
        });
        Child<QPushButton>(d, 1)->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(Child<QLineEdit>(d, 5162)->text(), "x");
        // Only now are both entries valid: the 1 replaces the refused "x", and the 5 comes back
        // after the run as dimMax.
        typeInto(d, 5162, "1");
        typeInto(d, 5163, "5");
        Child<QPushButton>(d, 1)->click();
    });
    // Read before the run, so that the enabled state found afterwards can only come from the new
    // result.
    EXPECT_FALSE(main().action(kCmdPlotFnn)->isEnabled());
    main().action(kCmdFnn)->trigger();
    EXPECT_EQ(refusal, "The delay must be at least 1.");
    ThreadWindow* window = shell->threadWindow(DLG_FNN_THREAD);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "False Nearest Neighbours (Thread Control)");
    shoot(window, "progress-fnn");
    EXPECT_TRUE(idle());
    EXPECT_EQ(rec().Estimators.Fnn.params.dimMax, 5);
    // One run enables two plots, its own and the Cao plot, while the divergence plot stays off
    // because its estimator has not run.
    EXPECT_TRUE(main().action(kCmdPlotFnn)->isEnabled());
    EXPECT_TRUE(main().action(kCmdPlotCao)->isEnabled());
    EXPECT_FALSE(main().action(kCmdPlotDivergence)->isEnabled());
    main().action(kCmdPlotCao)->trigger();
    EXPECT_EQ(rec().PlotData.PlotFkt_ID, kPlotFktCao);

    // The result joins the Save dialog; the others stay unavailable.
    bool saveShown = false;
    whenModal([&](QWidget* d) {
        saveShown = true;
        EXPECT_EQ(Child<QCheckBox>(d, 2424)->checkState(), Qt::Checked);
        EXPECT_EQ(Child<QCheckBox>(d, 2421)->checkState(), Qt::PartiallyChecked);
        shoot(d, "save");
        Child<QPushButton>(d, 2)->click();
    });
    main().action(103)->trigger();
    EXPECT_TRUE(saveShown);
}

TEST_F(EstimatorWindowTest, RecurrenceQuantificationFromTheMenuToItsPlots) {
    load(2048, 1);
    QAction* item = main().action(kCmdRqa);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Recurrence &Quantification...");
    whenModal([&](QWidget* d) {
        EXPECT_EQ(d->objectName(), "5006");
        // 5204 and 5206 are missing from this list because they are combo boxes, checked just
        // below. The ASSERT there also guards the pointer that is used next.
        for (int id : {5201, 5202, 5203, 5205, 5207, 5208, 5209, 5210, 5211}) {
            EXPECT_NE(Child<QLineEdit>(d, id), nullptr) << id;
        }
        ASSERT_NE(Child<QComboBox>(d, 5204), nullptr);
        ASSERT_NE(Child<QComboBox>(d, 5206), nullptr);
        // Index 1 is the Euclidean norm, and the 256 typed into 5210 is the window length; both
        // are read back from the result's parameters.
        Child<QComboBox>(d, 5206)->setCurrentIndex(1);
        typeInto(d, 5210, "256");
        typeInto(d, 5211, "128");
        shoot(d, "dialog-5006");
        Child<QPushButton>(d, 1)->click();
    });
    item->trigger();
    ThreadWindow* window = shell->threadWindow(DLG_RQA_THREAD);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Recurrence Quantification (Thread Control)");
    EXPECT_TRUE(idle());
    const auto& slot = rec().Estimators.Rqa;
    // An ASSERT, so that the test stops before slot.result is dereferenced if the job ended in any
    // other state.
    ASSERT_EQ(slot.Crtl, 2);
    EXPECT_EQ(slot.params.norm, Norm::Euclidean);
    EXPECT_EQ(slot.params.window, 256);
    EXPECT_FALSE(slot.result->windows.centre.empty());

    // DET over time and the line lengths draw different pictures into the plot view.
    PlotView& view = program->plots().view();
    // Triggers a plot entry and returns the finished picture. The render count is taken before the
    // trigger, so an earlier drawing cannot pass for the new one, and the queue must be empty too.
    // copy() detaches the picture from the view's cache, which the next plot draws over.
    const auto drawn = [&](int id) {
        QAction* a = main().action(id);
        EXPECT_TRUE(a->isEnabled()) << id;
        const int before = view.renders();
        a->trigger();
        EXPECT_TRUE(waitFor([&] { return view.renders() > before && wb().queue().empty(); }));
        settle();
        shoot(&main(), QString("plot-%1").arg(id).toUtf8().constData());
        return view.cache().copy();
    };
    // The measures have consecutive command ids: the first one is compared further down, and the
    // one after it is DET.
    const QImage det = drawn(kCmdPlotRqaMeasure + 1);
    EXPECT_EQ(rec().PlotData.PlotFkt_ID, kPlotFktRqaWindows);
    EXPECT_EQ(rec().PlotData.PlotTitle, "DET over Time");
    const QImage lines = drawn(kCmdPlotRqaHistograms);
    EXPECT_EQ(rec().PlotData.PlotFkt_ID, kPlotFktRqaHistograms);
    EXPECT_NE(det, lines);
    const QImage rr = drawn(kCmdPlotRqaMeasure);
    EXPECT_NE(det, rr);
}

}  // namespace
}  // namespace kov::test
