// What the user sees of a result: the recurrence plot on screen, in the read-out and on the
// printed page, finished jobs, their values in the status fields, macro output and load errors.
#include <QCheckBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <fstream>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "OutputCommands.h"
#include "PlotClient.h"
#include "PlotMouse.h"
#include "QtOutput.h"
#include "RexxOutputWindow.h"
#include "EstimatorIds.h"
#include "WindowFixture.h"

namespace kov::test {
namespace {

// Prints into an image of the page instead of onto a printer.
class PageCapture : public Output {
public:
    // Keeps only a reference, so the wrapped output has to outlive this object.
    explicit PageCapture(QtOutput& output) : m_output(output) {}
    std::vector<PrinterQueue> queues() override { return m_output.queues(); }
    // Queues and forms come from the real output, so the job is laid out as it would be for
    // printing; only print() is replaced.
    std::optional<PageForm> firstForm(const PrinterQueue& q) override {
        return m_output.firstForm(q);
    }
    bool print(const PrintJob& job) override {
        m_job = job;
        // Renders the job at 50 dots per inch and reports success, so PrintOutput goes on as after
        // a real print.
        m_page = m_output.page(job, 50);
        return true;
    }
    SvgPicture svg(int cx, int cy) override { return m_output.svg(cx, cy); }
    bool copySvg(const std::string& bytes) override { return m_output.copySvg(bytes); }
    bool copyBitmap(int w, int h) override { return m_output.copyBitmap(w, h); }

    const QImage& page() const { return m_page; }
    const PrintJob& job() const { return m_job; }

private:
    QtOutput& m_output;
    QImage m_page;
    PrintJob m_job;
};

// Starts the program on a generated series of 1024 values. The tests trigger commands, wait for
// the jobs and compare the record with what the window shows.
class ResultsShown : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        program->start({seriesFile(1024, 1)});
        main().showNormal();
        main().resize(1000, 760);
        settle();
    }

    PlotView& view() { return program->plots().view(); }
    QString field(int id) { return Child<StatusField>(&main(), id)->text(); }

    // Chooses "Recurrence Plot..." and answers its settings with x_size by y_size.
    void recurrence(int x, int y) {
        // Delay and dimension are written straight into the record and item 204 is enabled by
        // hand, which spares the test the embedding dialog.
        rec().Store.Emb.Used_delay = 5;
        rec().Store.Emb.Used_dim_E = 3;
        wb().EnableMenuItem(204);
        bool asked = false;
        whenModal(
            [&](QWidget* d) {
                asked = true;
                Child<QSpinBox>(d, 2301)->setValue(x);
                Child<QSpinBox>(d, 2302)->setValue(y);
                Child<QPushButton>(d, 1)->click();
            },
            "2300");
        main().action(431)->trigger();
        // Without this check a command that skipped its dialog would go unnoticed, since the
        // handler would simply never run.
        ASSERT_TRUE(asked);
        ASSERT_TRUE(idle());
        // The end of the job is not yet the end of the drawing: the picture must be marked
        // finished and no paint may be outstanding before a test looks at the screen.
        ASSERT_TRUE(waitFor([&] { return rec().Recur.Crtl == 2 && !wb().paintPending(); }));
        settle();
    }

    // The read-out texts of a left press at `at` (widget units), released again.
    QString readOut(QPoint at) {
        // The text is taken while the button is still down, because the release brings the title
        // back. The move of one pixel makes the read-out follow the mouse, so the text belongs to
        // the point just right of the given one.
        QTest::mousePress(&view(), Qt::LeftButton, {}, at);
        QTest::mouseMove(&view(), at + QPoint(1, 0));
        settle();
        const QString text = field(4);
        QTest::mouseRelease(&view(), Qt::LeftButton, {}, at + QPoint(1, 0));
        settle();
        return text;
    }
};

TEST_F(ResultsShown, RecurrencePlotChosenAgainOffersItsSettings) {
    recurrence(400, 300);
    EXPECT_EQ(rec().PlotData.PlotFkt_ID, 9);
    // Other sizes the second time show that the dialog came up again and its new answer was used:
    // the image must hold 200 times 100, that is 20000 cells.
    recurrence(200, 100);
    EXPECT_EQ(rec().Recur.x_size, 200);
    EXPECT_EQ(rec().Recur.image.size(), 200u * 100u);
}

TEST_F(ResultsShown, ReadOutOverTheRecurrencePlotReadsItsOwnAxes) {
    main().action(402)->trigger();  // a curve first: its scales must not be taken over
    settle();
    recurrence(400, 300);
    // The ranges must be the size of the plot in cells, 0 to 400 and up to 300, and not the scales
    // left by the curve drawn before.
    const KOVMOUSE& m = rec().KovMouse;
    EXPECT_FLOAT_EQ(m.Min_x, 0);
    EXPECT_FLOAT_EQ(m.Max_x, 400);
    EXPECT_FLOAT_EQ(m.Max_y, 300);
    // The middle of the picture reads half of each size, its lower left corner about 0.
    const MousePlotRect r = PlotRectOf(m);
    const double dpr = view().devicePixelRatioF();
    // The record counts in device pixels from the bottom, Qt in widget pixels from the top. With a
    // client height of 700 and a ratio of 2, a height of 100 becomes (700 - 100) / 2 = 300.
    auto widget = [&](double xUp, double yUp) {
        // y-up client units to widget pixels
        return QPoint(static_cast<int>(std::lround(xUp / dpr)),
                      static_cast<int>(std::lround((rec().PlotData.cyClient - yUp) / dpr)));
    };
    double x = 0;
    double y = 0;
    const QString middle = readOut(widget(r.left + r.width / 2, r.bottom + r.height / 2));
    // A blank in the sscanf format matches a run of blanks of any length, so the wider gap before
    // "y" does no harm. The result 2 means that both numbers were read.
    ASSERT_EQ(std::sscanf(middle.toLatin1().constData(), "x = %lf y = %lf", &x, &y), 2)
        << middle.toStdString();
    // The tolerance of 4 cells takes up the rounding to whole pixels and the one pixel move made
    // by readOut().
    EXPECT_NEAR(x, 200, 4);
    EXPECT_NEAR(y, 150, 4);
    // One unit inside the corner, so that the press still falls into the plot.
    const QString corner = readOut(widget(r.left + 1, r.bottom + 1));
    ASSERT_EQ(std::sscanf(corner.toLatin1().constData(), "x = %lf y = %lf", &x, &y), 2);
    EXPECT_NEAR(x, 0, 4);
    EXPECT_NEAR(y, 0, 4);
}

TEST_F(ResultsShown, PrintedRecurrencePlotIsOnThePage) {
    recurrence(400, 300);
    // PageCapture needs page(), which it calls on a QtOutput, so the program's output has to be of
    // that type.
    auto* qt = dynamic_cast<QtOutput*>(wb().output());
    ASSERT_NE(qt, nullptr);
    PageCapture capture(*qt);
    const std::vector<PrinterQueue> queues = PrinterQueues(capture);
    PRINTERSTRUCT printer = rec().Printer;
    printer.PrinterNum = static_cast<int>(queues.size()) - 1;  // the PDF file entry
    ASSERT_TRUE(PrintOutput(rec().PlotData, capture, printer, queues, (dir / "r.pdf").string()));
    const QImage& page = capture.page();
    ASSERT_FALSE(page.isNull());
    // The plot's rectangle on the page (0.01 inch units at 50 dots per inch).
    const PrintJob& job = capture.job();
    // The first halving centres the plot, the second turns hundredths of an inch into pixels. A
    // page 850 wide with a plot of 650 leaves 200, so the margin is 100 hundredths or 50 pixels.
    const int left = (job.pageWidth - job.plotWidth) / 2 / 2;
    const int top = (job.pageHeight - job.plotHeight) / 2 / 2;
    const QRect plot(left, top, job.plotWidth / 2, job.plotHeight / 2);
    ASSERT_TRUE(page.rect().contains(plot));
    int ink = 0;
    for (int yy = plot.top(); yy <= plot.bottom(); ++yy) {
        for (int xx = plot.left(); xx <= plot.right(); ++xx) {
            ink += page.pixel(xx, yy) != qRgb(255, 255, 255);
        }
    }
    // The picture covers about half of the plot's rectangle.
    EXPECT_GT(ink, plot.width() * plot.height() / 4);
}

TEST_F(ResultsShown, FillFactorHighestDimensionIsTheLastOneComputed) {
    int shown = 0;
    whenModal(
        [&](QWidget* d) {
            auto* highest = Child<QSpinBox>(d, 1210);
            // Copied out because the dialog is closed by the time the value is checked.
            shown = highest->value();
            EXPECT_EQ(highest->minimum(), 2);
            highest->setValue(5);
            Child<QPushButton>(d, 1)->click();
        },
        "1214");
    // The handler answers the dialog within this call. It lowers the highest dimension from 6 to
    // 5, so four dimensions are computed.
    main().action(310)->trigger();
    ASSERT_TRUE(idle());
    EXPECT_EQ(shown, 6);  // the start value computes dimensions 2 ... 6
    EXPECT_EQ(rec().Embedding.Status, 2);
    EXPECT_EQ(rec().Embedding.dim_E, 4);  // dimensions 2, 3, 4 and 5
}

TEST_F(ResultsShown, FinishedJobsPlotTheirResultWithTheirValues) {
    rec().Store.Emb.Used_delay = 5;
    rec().Store.Emb.Used_dim_E = 3;
    wb().EnableMenuItem(204);
    struct Case {
        int command;
        int function;   // PlotFkt_ID of the plot shown
        const char* value;  // what a status field begins with
    };
    for (const Case& c : {Case{317, 8, "K = "}, Case{305, 13, "D(2) = "}}) {
        // Blanking first makes sure that the paint flag and the plot number come from this job and
        // not from the case before.
        main().action(203)->trigger();  // a blank screen first
        settle();
        main().action(c.command)->trigger();
        ASSERT_TRUE(idle()) << c.command;
        settle();
        EXPECT_EQ(rec().PaintFlag, 2) << c.command;
        EXPECT_EQ(rec().PlotData.PlotFkt_ID, c.function) << c.command;
        // The value may stand in either field, so both are accepted and both are printed on
        // failure.
        EXPECT_TRUE(field(5).startsWith(c.value) || field(6).startsWith(c.value))
            << c.command << ": " << field(5).toStdString() << " | " << field(6).toStdString();
    }
}

TEST_F(ResultsShown, TheWaveletSpectrumIsShownWhenItIsDone) {
    main().action(314)->trigger();
    settle();
    EXPECT_EQ(rec().WaveletMode.Status, 2);
    EXPECT_EQ(rec().PaintFlag, 1);
    // No plot command is given here: the plot number must have been set by the finished
    // calculation itself.
    EXPECT_EQ(rec().PlotData.PlotFkt_ID, 4);
    EXPECT_EQ(field(4), "Wavelet spectrum");
}

TEST_F(ResultsShown, ShowResultsOffLeavesTheScreenAsItWas) {
    EXPECT_TRUE(rec().Pref.ShowResults);  // the default
    bool toggled = false;
    whenModal(
        [&](QWidget* d) {
            auto* box = d->findChild<QCheckBox*>("1616");
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isChecked());
            box->setChecked(false);
            toggled = true;
            Child<QPushButton>(d, 1)->click();
        },
        "1600");
    wb().command(506);
    // Shows that the dialog really came up and was answered; otherwise the preference would be
    // unchanged for the wrong reason.
    ASSERT_TRUE(toggled);
    EXPECT_FALSE(rec().Pref.ShowResults);
    // The screen is blanked before the job, so a paint flag still at 0 afterwards means that the
    // result was computed but not drawn.
    main().action(203)->trigger();
    main().action(301)->trigger();
    ASSERT_TRUE(idle());
    settle();
    EXPECT_EQ(rec().PaintFlag, 0);
}

TEST_F(ResultsShown, ANewSeriesOrABlankScreenClearsTheStatusFields) {
    main().action(301)->trigger();
    ASSERT_TRUE(idle());
    settle();
    // A result has to be on screen first, or the cleared fields below would prove nothing.
    ASSERT_EQ(field(4), "Autocorrelation Function");
    // Loads a second series into the running program in the way file arguments are handled.
    wb().startupArguments({seriesFile(512, 1, "other.nld")});
    settle();
    EXPECT_EQ(field(4), "Clear Screen");
    EXPECT_EQ(field(5), "None");
    // The embedding dialog blanks the screen too.
    main().action(402)->trigger();
    settle();
    // Accepts the embedding dialog with the values it offers; confirming it is enough to blank the
    // screen.
    whenModal([&](QWidget* d) { Child<QPushButton>(d, 1)->click(); }, "2700");
    main().action(204)->trigger();
    settle();
    EXPECT_EQ(rec().PaintFlag, 0);
    EXPECT_EQ(field(4), "Clear Screen");
}

TEST_F(ResultsShown, NormalViewOfTheEmbeddedSeriesIsNamedSo) {
    whenModal(
        [&](QWidget* d) {
            // The two boxes get different values on purpose: the 3 in the title and in field 5 can
            // then only come from box 2704.
            Child<QSpinBox>(d, 2703)->setValue(4);
            Child<QSpinBox>(d, 2704)->setValue(3);
            Child<QPushButton>(d, 1)->click();
        },
        "2700");
    main().action(204)->trigger();
    settle();
    main().action(440)->trigger();
    settle();
    EXPECT_EQ(field(4), "3-dimensional Model of Attractor");
    EXPECT_EQ(field(5), "Dimension = 3");
}

TEST_F(ResultsShown, SurrogateTestShowsItsHistogramRankAndSignificance) {
    // 19 surrogates and the series itself make 20 values to rank, which is the "of 20" expected in
    // field 5.
    rec().Estimators.Surrogate.params.count = 19;
    whenModal([&](QWidget* d) { Child<QPushButton>(d, 1)->click(); },
              QString::number(DLG_SURROGATE));
    main().action(kCmdSurrogate)->trigger();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(waitFor([&] { return !wb().paintPending(); }));
    settle();
    // Both the result and the test inside it are optional, so they are checked before the
    // reference below is taken.
    ASSERT_TRUE(rec().Estimators.Surrogate.result && rec().Estimators.Surrogate.result->test);
    const SurrogateTest& t = *rec().Estimators.Surrogate.result->test;
    EXPECT_EQ(rec().PlotData.PlotFkt_ID, kPlotFktSurrogate);
    EXPECT_EQ(field(4), "Surrogate Test");
    // The rank is read from the record instead of being fixed here, so the check is that window
    // and record agree.
    EXPECT_EQ(field(5), QString("rank %1 of 20").arg(t.rank));
    EXPECT_TRUE(field(6).startsWith("significance p = ")) << field(6).toStdString();
    EXPECT_TRUE(main().action(kCmdPlotSurrogate)->isEnabled());
}

#ifdef KOV_HAVE_KOVREXX
TEST_F(ResultsShown, MacroSayLinesAndErrorsGoToTheOutputWindow) {
    const struct {
        const char* body;
        const char* shown;
    } cases[] = {{"say 'without visual mode'\nreturn 0\n", "without visual mode"},
                 {"x = (\n", "Error 36"}};
    for (const auto& c : cases) {
        const std::filesystem::path macro = dir / "m.rex";
        std::ofstream(macro) << "/* */\n" << c.body;
        ASSERT_TRUE(program->startMacro(macro.string())) << c.body;
        QString text;
        // The output window may not exist yet, so each round searches the top-level windows again.
        // A round that does not find it keeps the text seen before. The outcome is checked after
        // the wait, where the failure can show the text.
        waitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* edit = w->objectName() == QString::number(kRexxOutputWindow)
                                 ? Child<QPlainTextEdit>(w, 3101)
                                 : nullptr;
                text = edit != nullptr ? edit->toPlainText() : text;
            }
            return text.contains(c.shown);
        });
        EXPECT_TRUE(text.contains(c.shown)) << c.body << " -> " << text.toStdString();
        // The next case overwrites the same macro file and starts another macro, so this one has
        // to be finished first.
        ASSERT_TRUE(waitFor([this] { return rec().KovRexx.IsRunning == 0; }));
    }
}
#endif

using StartUpTest = WindowFixture;

TEST_F(StartUpTest, AFileThatCannotBeOpenedSaysSo) {
    QString text;
    // Set up before start(), because the message box appears while the program is starting and has
    // to be closed for the start to go on.
    whenModal([&](QWidget* box) {
        text = qobject_cast<QMessageBox*>(box)->text() + " " + box->windowTitle();
        box->close();
    });
    const std::string missing = (dir / "missing.txt").string();
    program->start({missing});
    settle();
    EXPECT_TRUE(text.contains(QString::fromStdString(missing))) << text.toStdString();
    EXPECT_TRUE(text.contains("No such file")) << text.toStdString();
    // The failed file leaves the program running with no series, and the title says so.
    EXPECT_EQ(main().windowTitle(), "Kovalin - None");
}

}  // namespace
}  // namespace kov::test
