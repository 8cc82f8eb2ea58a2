// The dialog "ASCII to NLD Converter" offscreen: its controls, the scripted file dialogs, drops,
// refusals, the worker thread and its progress.
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ConverterWindow.h"
#include "LoadTestFiles.h"
#include "load.h"

namespace {

using kov::testing::ReadFile;
using kov::testing::WriteFile;

// One call of the file chooser as the window made it; save tells the destination dialog from the
// source dialog.
struct Asked {
    QString title;
    QString folder;
    bool save;
};

// Builds a comment line followed by one value per row, cycling from 0 to 50 in steps of 0.5. The
// comment does not count as a row: Table(4096) loads with size 4096.
std::string Table(int rows) {
    std::string s = "# rows\n";
    for (int i = 0; i < rows; ++i) {
        s += std::to_string(0.5 * (i % 101)) + "\n";
    }
    return s;
}

// Runs a program with arguments and no shell; returns its exit status.
int Run(const std::vector<std::string>& args) {
    // args[0] is the program, so args must not be empty; the arguments proper start at index 1.
    QProcess p;
    QStringList list;
    for (std::size_t i = 1; i < args.size(); ++i) {
        list << QString::fromStdString(args[i]);
    }
    p.start(QString::fromStdString(args[0]), list);
    p.waitForFinished(60000);
    return p.exitCode();
}

}  // namespace

// Drives a real ConverterWindow whose file dialogs and sounds are replaced by recorders. Qt Test
// runs each private slot as a test, with init before it and cleanup after it, so each test gets a
// new window and empty records. Controls are looked up by object name, mostly numeric ids.
class ConverterWindowTest : public QObject {
    Q_OBJECT

private:
    // Shared by all the tests of the class, so files stay from one test to the next. A test that
    // expects a destination to be absent relies on no earlier test having converted to that path.
    kov::testing::TempDir m_dir;
    std::vector<Asked> m_asked;
    // Scripted dialog answers, used from the front; nullopt stands for a cancelled dialog.
    std::vector<std::optional<QString>> m_answers;
    // The frequency of each sound in order: 100 for a refused conversion, 0 for the note alarm.
    std::vector<int> m_tones;
    // Declared last and so destroyed first: the callbacks installed in init write to the vectors
    // above.
    std::unique_ptr<kov::ConverterWindow> m_window;

    template <class T>
    T* control(const char* id) {
        // findChild returns null when no child has both this name and this type, and the helpers
        // dereference the result at once, so the id and T must match a real control. The window
        // itself is also named 1, but only its children are searched.
        return m_window->findChild<T*>(QString::fromLatin1(id));
    }
    QString text(const char* id) { return control<QLineEdit>(id)->text(); }
    QString message() { return control<QLabel>("message")->text(); }
    std::string file(const std::string& name) { return m_dir.file(name); }

    void answer(std::optional<QString> a) { m_answers.push_back(std::move(a)); }
    void click(const char* id) { QTest::mouseClick(control<QPushButton>(id), Qt::LeftButton); }
    // Keeps the event loop running while it polls, which lets the worker's completion reach the
    // window. If nothing was started it returns immediately, so it also suits refused actions.
    void waitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!m_window->busy(), 60000); }
    void chooseSource(const std::string& path) {
        // The answer has to be queued before the click, because the chooser is asked during the
        // click; otherwise the dialog would count as cancelled.
        answer(QString::fromStdString(path));
        click("2002");
        waitIdle();
    }
    // format is an index into the combo box: 0 for 8 bit integers, 1 for 64 bit floating point. A
    // refused conversion starts no work, and its message can be read as soon as this returns.
    void convertWith(const QString& size, const QString& interval, int format = 0) {
        control<QLineEdit>("2004")->setText(size);
        control<QLineEdit>("2005")->setText(interval);
        control<QComboBox>("2006")->setCurrentIndex(format);
        m_window->findChild<QPushButton*>(QStringLiteral("1"))->click();
        waitIdle();
    }

private slots:
    void init() {
        m_asked.clear();
        m_answers.clear();
        m_tones.clear();
        m_window = std::make_unique<kov::ConverterWindow>();
        // Stands in for the native dialogs, which would block the test. With no answer left it
        // behaves like a cancelled dialog.
        m_window->setFileChooser([this](const QString& title, const QString& folder, bool save) {
            m_asked.push_back({title, folder, save});
            // Copied before the erase below removes the front element.
            std::optional<QString> a = m_answers.empty() ? std::nullopt : m_answers.front();
            if (!m_answers.empty()) {
                m_answers.erase(m_answers.begin());
            }
            return a;
        });
        // Only the frequency is kept; the second argument is dropped.
        m_window->setSounder([this](int hertz, int) { m_tones.push_back(hertz); });
        m_window->show();
    }
    // Ends the window before the next test clears the records its callbacks write to.
    void cleanup() { m_window.reset(); }

    void everyControlHasItsId() {
        QCOMPARE(m_window->objectName(), QStringLiteral("1"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("ASCII to NLD Converter"));
        const struct {
            const char* id;
            const char* type;
            const char* text;
        } controls[] = {
            {"101", "QGroupBox", "Source File"},
            {"102", "QGroupBox", "Destination File"},
            {"103", "QGroupBox", "Information"},
            {"104", "QLabel", "Size :"},
            {"105", "QLabel", "Sample time :"},
            {"106", "QLabel", "Format :"},
            {"108", "QLabel", ""},
            {"2000", "QLineEdit", ""},
            {"2001", "QLineEdit", ""},
            {"2002", "QPushButton", ""},
            {"2003", "QPushButton", ""},
            {"2004", "QLineEdit", ""},
            {"2005", "QLineEdit", ""},
            {"2006", "QComboBox", ""},
            {"1", "QPushButton", "Convert"},
        };
        for (const auto& c : controls) {
            QWidget* w = nullptr;
            // Names alone do not settle the type, so all children with the name are looked through
            // and the one of the expected class is taken; inherits also accepts subclasses.
            for (QWidget* candidate : m_window->findChildren<QWidget*>(QString::fromLatin1(c.id))) {
                if (candidate->inherits(c.type)) {
                    w = candidate;
                }
            }
            QVERIFY2(w != nullptr, c.id);
            if (auto* g = qobject_cast<QGroupBox*>(w)) {
                QCOMPARE(g->title(), QString::fromLatin1(c.text));
            } else if (auto* l = qobject_cast<QLabel*>(w); l && *c.text) {
                // An empty text in the table means that the text is not compared. Label 108 is
                // such a row, as it shows a picture, which is checked after the loop.
                QCOMPARE(l->text(), QString::fromLatin1(c.text));
            } else if (auto* b = qobject_cast<QPushButton*>(w); b && *c.text) {
                QCOMPARE(b->text(), QString::fromLatin1(c.text));
            }
        }
        QVERIFY(control<QLineEdit>("2000")->isReadOnly());
        QVERIFY(control<QLineEdit>("2001")->isReadOnly());
        QVERIFY(!control<QLabel>("108")->pixmap().isNull());
        QComboBox* format = control<QComboBox>("2006");
        // The order of the entries matters, since convertWith picks the format by index.
        QCOMPARE(format->count(), 2);
        QCOMPARE(format->currentText(), QStringLiteral("8 Bit Integer"));
        QCOMPARE(format->itemText(1), QStringLiteral("64 Bit Floating point"));
    }

    void aChosenTableShowsItsFields() {
        const std::string source = file("heart.txt");
        WriteFile(source, Table(4096));
        chooseSource(source);
        QCOMPARE(m_asked.size(), std::size_t{1});
        QCOMPARE(m_asked[0].title, QStringLiteral("Open Time Series"));
        // With no source yet, the dialog starts in the current directory.
        QCOMPARE(m_asked[0].folder,
                 QString::fromStdString(std::filesystem::current_path().string()));
        QVERIFY(!m_asked[0].save);
        QCOMPARE(text("2000"), QString::fromStdString(source));
        QCOMPARE(text("2001"), QString::fromStdString(source + ".ts.nld"));
        QCOMPARE(text("2004"), QStringLiteral("4096"));
        QCOMPARE(text("2005"), QStringLiteral("1.000000"));
        QCOMPARE(message(), QString());

        // The next dialogs start in the source's folder; a cancelled source dialog reads the
        // current source again.
        control<QLineEdit>("2004")->setText(QStringLiteral("12"));
        answer(std::nullopt);
        click("2002");
        waitIdle();
        QCOMPARE(m_asked.back().folder, QString::fromStdString(m_dir.path().string()));
        // The 12 typed before the dialog is gone, which shows that the cancelled dialog really
        // loaded the file again.
        QCOMPARE(text("2004"), QStringLiteral("4096"));
        answer(QString::fromStdString(file("chosen.nld")));
        // No waitIdle is needed: choosing a destination only sets the field and starts no load.
        click("2003");
        QCOMPARE(m_asked.back().title, QStringLiteral("Save Time Series as"));
        QVERIFY(m_asked.back().save);
        QCOMPARE(text("2001"), QString::fromStdString(file("chosen.nld")));
    }

    void aCancelledFirstDialogDoesNothing() {
        answer(std::nullopt);
        click("2002");
        QVERIFY(!m_window->busy());
        QCOMPARE(text("2000"), QString());
        convertWith(QStringLiteral("1"), QStringLiteral("1"));
        QCOMPARE(message(), QStringLiteral("no series loaded"));
        // The single tone belongs to the refused conversion; the cancelled dialog made no sound.
        QCOMPARE(m_tones, std::vector<int>{100});
    }

    void aWavShowsItsInterval() {
        const std::string source = file("beat.wav");
        WriteFile(source, kov::testing::MakeWav(1, 8000, std::string(100, '\x40')));
        chooseSource(source);
        // One sample at 8000 per second lasts 1 / 8000 = 0.000125. The 100 data bytes give 100
        // rows, one byte each.
        QCOMPARE(text("2005"), QStringLiteral("0.000125"));
        QCOMPARE(text("2004"), QStringLiteral("100"));
    }

    // The desktop entry opens the window with the file in "Source File" and converts nothing until
    // "Convert"; an interval "%f" cannot hold is shown in full.
    void theDesktopEntryOpensTheWindowWithTheFile() {
        const QString entry =
            QStringLiteral(KOV_SOURCE_PATH "/resources/desktop/org.kovalin.nldconv.desktop");
        // The validator is optional: findExecutable returns an empty string where it is not
        // installed, and only the checks of the contents remain.
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (!validator.isEmpty()) {
            QCOMPARE(Run({validator.toStdString(), entry.toStdString()}), 0);
        }
        QFile desktop(entry);
        QVERIFY(desktop.open(QIODevice::ReadOnly));
        const QString contents = QString::fromUtf8(desktop.readAll());
        // The line breaks on both sides make this match the complete Exec line, not a part of a
        // longer one.
        QVERIFY(contents.contains(QStringLiteral("\nExec=nldconv --window %f\n")));
        QVERIFY(!contents.contains(QStringLiteral("text/plain")));

        const std::string source = file("beat.wav");
        WriteFile(source, kov::testing::MakeWav(1, 44100, std::string(100, '\x40')));
        m_window->openSource(QString::fromStdString(source));
        waitIdle();
        QCOMPARE(text("2000"), QString::fromStdString(source));
        // 1 / 44100 printed with six decimals would be 0.000023, which loses most of the digits,
        // so the field switches to the full form.
        QCOMPARE(text("2005"), QStringLiteral("2.2675736961451248e-05"));
        // Loading only proposes a destination; the file itself must not exist before a conversion.
        QVERIFY(!std::filesystem::exists(text("2001").toStdString()));
    }

    void anUnreadableSourceKeepsTheRowsAndSaysWhy() {
        WriteFile(file("a.txt"), Table(10));
        chooseSource(file("a.txt"));
        // The length is given explicitly and counts two control bytes and four letters.
        WriteFile(file("junk.bin"), std::string("\x01\x02junk", 6));
        chooseSource(file("junk.bin"));
        QCOMPARE(text("2004"), QStringLiteral("10"));
        QCOMPARE(text("2005"), QStringLiteral("1.000000"));
        QVERIFY(
            message().contains(QStringLiteral("Wrong file format or file seems to be damaged !!")));
        // The fields still show the 10 rows of the earlier table, but the failed load left no
        // series behind them, so even a size within that range is refused.
        convertWith(QStringLiteral("5"), QStringLiteral("1"));
        QCOMPARE(message(), QStringLiteral("no series loaded"));
        // One tone in total: the failed load shows its message silently and only the conversion
        // sounds.
        QCOMPARE(m_tones, std::vector<int>{100});
    }

    void dropsLoadTheFirstLocalFileAndRefuseTheRest() {
        const std::string source = file("drop.txt");
        WriteFile(source, Table(64));
        // As a drag does: the drop goes to the widget that accepted the drag's entry.
        auto drop = [this](QMimeData* mime) {
            // The events are built by hand and sent straight to the window, so no real drag or
            // pointer is involved.
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton,
                                  Qt::NoModifier);
            QCoreApplication::sendEvent(m_window.get(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent event(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(m_window.get(), &event);
            // A drop that is taken starts the worker; one that is refused leaves the window idle
            // and this returns at once.
            waitIdle();
        };
        QMimeData words;
        words.setText(QStringLiteral("not a file"));
        QDragEnterEvent enterText(QPoint(10, 10), Qt::CopyAction, &words, Qt::LeftButton,
                                  Qt::NoModifier);
        QCoreApplication::sendEvent(m_window.get(), &enterText);
        QVERIFY(!enterText.isAccepted());

        QMimeData files;
        // The remote address comes first on purpose: it must be skipped and the local file after
        // it loaded.
        files.setUrls({QUrl(QStringLiteral("https://example.org/x.txt")),
                       QUrl::fromLocalFile(QString::fromStdString(source))});
        drop(&files);
        QCOMPARE(text("2000"), QString::fromStdString(source));
        QCOMPARE(text("2004"), QStringLiteral("64"));

        // No such file is written; the path of 301 characters is refused for its length, and the
        // earlier source stays in its field.
        const std::string tooLong = "/" + std::string(300, 'x');
        QMimeData longName;
        longName.setUrls({QUrl::fromLocalFile(QString::fromStdString(tooLong))});
        drop(&longName);
        QCOMPARE(message(), QString::fromLatin1(kov::kFileNameTooLongText));
        QCOMPARE(text("2000"), QString::fromStdString(source));
    }

    void convertWritesOrRefuses() {
        const std::string source = file("heart.txt");
        WriteFile(source, Table(4096));
        chooseSource(source);
        const std::string dest = source + ".ts.nld";
        // One table of 4096 rows allows sizes from 1 to 4096. This refusal and the next one must
        // happen before the destination is created.
        convertWith(QStringLiteral("5000"), QStringLiteral("1"));
        QCOMPARE(message(), QStringLiteral("the size must be between 1 and 4096"));
        QVERIFY(!std::filesystem::exists(dest));
        convertWith(QStringLiteral("1000"), QStringLiteral("0"));
        QCOMPARE(message(), QStringLiteral("the sample time must be greater than 0"));
        QVERIFY(!std::filesystem::exists(dest));
        QCOMPARE(m_tones, (std::vector<int>{100, 100}));

        // Only the leading number of each field counts, so these read as 1000 and 0.000125.
        convertWith(QStringLiteral("1000 rows"), QStringLiteral("0.000125s"), 1);
        QCOMPARE(text("2004"), QStringLiteral("1000 rows"));  // a conversion keeps what was typed
        QCOMPARE(m_tones.back(), 0);                          // the note alarm
        QCOMPARE(message(),
                 QString::fromStdString(dest + ": 1000 rows x 1 columns, 64 Bit Floating point"));
        kov::HEADER h;
        h.FileName = dest;
        // LoadNLD takes the path from h and fills in the header, so the size and interval compared
        // next come from the file and not from the window.
        QVERIFY(kov::LoadNLD(h) != nullptr);
        QCOMPARE(h.Size, 1000);
        QCOMPARE(h.t_sec, 0.000125);

        // The same arguments on the command line write the same bytes.
        const std::string windowBytes = ReadFile(dest);
        const std::string cliDest = file("cli.nld");
        // Format 64 on the command line corresponds to index 1 of the combo box.
        QCOMPARE(Run({NLDCONV_PATH, source, cliDest, "--size", "1000", "--sample-time", "0.000125",
                      "--format", "64"}),
                 0);
        QVERIFY(windowBytes == ReadFile(cliDest));
        // All rows, an interval of 1 and format index 0 are what the command line uses without
        // options. This conversion replaces the file written above, whose bytes were already
        // compared.
        convertWith(QStringLiteral("4096"), QStringLiteral("1"), 0);
        QCOMPARE(Run({NLDCONV_PATH, source, cliDest}), 0);
        QVERIFY(ReadFile(dest) == ReadFile(cliDest));
    }

    void aSourceThatIsItsOwnDestinationIsRefused() {
        const std::string source = file("rts.nld");
        kov::HEADER h;
        h.FileName = source;
        h.Size = 3;
        h.ndim = 1;
        h.t_sec = 1.0;
        QCOMPARE(kov::SaveNLD(h, std::vector<double>{1.5, 2.5, 3.5}), 0);
        const std::string before = ReadFile(source);
        chooseSource(source);
        // For this file the proposed destination is the source path itself, with no ending added,
        // so converting would overwrite the data being read.
        QCOMPARE(text("2001"), QString::fromStdString(source));
        convertWith(QStringLiteral("3"), QStringLiteral("1"));
        QVERIFY(message().contains(QStringLiteral("is the source file")));
        QCOMPARE(m_tones, std::vector<int>{100});
        // The refusal must come before the file is opened for writing; comparing all bytes also
        // reveals a truncated file.
        QVERIFY(ReadFile(source) == before);
    }

    void aLongTableShowsProgressAndTheWindowResponds() {
        const std::string source = file("long.txt");
        std::string table;
        // Each row takes four bytes, so the table for 4194304 values is 16 MiB, large enough for
        // the load to be observed while it runs.
        table.reserve(4 * kov::kAsciiMaxValues);
        for (std::size_t i = 0; i < kov::kAsciiMaxValues; ++i) {
            table += "0.5\n";
        }
        WriteFile(source, table);
        int ticks = 0;
        QTimer ticker;
        // The ticks are counted on the window's own thread and only advance while its event loop
        // runs, so they show that the load does not block it.
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(5);
        answer(QString::fromStdString(source));
        click("2002");
        // The click has returned and the load is still going, which is why the disabled buttons
        // can be checked here.
        QVERIFY(m_window->busy());
        QVERIFY(!control<QPushButton>("2002")->isEnabled());
        QVERIFY(!m_window->findChild<QPushButton*>(QStringLiteral("1"))->isEnabled());
        QProgressBar* bar = control<QProgressBar>("progress");
        QVERIFY(bar->isVisible());
        int partial = 0;
        while (m_window->busy()) {
            // qWait handles events while it waits. The progress and the end of the load arrive
            // that way, so a plain sleep would leave busy() true for good.
            QTest::qWait(5);
            // Only values strictly between empty and full count as partial progress.
            if (bar->value() > 0 && bar->value() < bar->maximum()) {
                ++partial;
            }
        }
        QVERIFY(partial > 0);
        QVERIFY(ticks > 2);
        QCOMPARE(text("2004"), QStringLiteral("4194304"));
        QVERIFY(!bar->isVisible());
        QVERIFY(control<QPushButton>("2002")->isEnabled());
    }

    void closingStopsTheReader() {
        const std::string source = file("long.txt");
        std::string table;
        for (std::size_t i = 0; i < kov::kAsciiMaxValues; ++i) {
            table += "1.25\n";
        }
        WriteFile(source, table);
        answer(QString::fromStdString(source));
        click("2002");
        QVERIFY(m_window->busy());
        QElapsedTimer clock;
        clock.start();
        // Closes the window while the worker is still reading; it has to disappear at once.
        m_window->reject();
        QVERIFY(!m_window->isVisible());
        // Destroying the window has to end the reader too, and the clock includes that wait. The
        // later reset in cleanup finds an empty pointer and does nothing.
        m_window.reset();
        QVERIFY(clock.elapsed() < 5000);
    }
};

// Supplies main with a QApplication and runs the slots. The moc file has to be included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(ConverterWindowTest)
#include "test_converter_window.moc"
