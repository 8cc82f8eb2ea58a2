/*
 * Lets the user pick or drop a source file, edit the size, sample time and format, and convert it;
 * a form object holds the state and this dialog shows it. A job the form returns goes to a worker
 * thread, which leaves a finishing closure in a mutex-guarded slot. A timer on the window's thread
 * collects that closure and runs it, so the form and the widgets are touched only there. The
 * form's busy state keeps it to one job at a time. Without a display, the entry function beeps and
 * prints a hint instead.
 */
#include "ConverterWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

#include "DesktopApplication.h"

namespace kov {

namespace {

constexpr const char* kCommandLineForm =
    "nldconv SOURCE [DESTINATION] [--size N] [--sample-time S] [--format 8|64]";
// Steps of the progress bar over the whole source.
constexpr int kProgressSteps = 1000;
// How often the window looks at the worker while it runs: progress and the finished result.
constexpr int kPollMs = 20;

// Reads the bytes as UTF-8, the counterpart of the toStdString() calls that hand paths and typed
// texts to the form.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Qt's dialogs report a cancel as an empty name, which becomes nullopt here so that callers need
// not test for it.
std::optional<QString> AskWithDialog(QWidget* parent, const QString& title, const QString& folder,
                                     bool save) {
    const QString filter = QStringLiteral("All files (*)");
    const QString name = save ? QFileDialog::getSaveFileName(parent, title, folder, filter)
                              : QFileDialog::getOpenFileName(parent, title, folder, filter);
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

// The first local file among the dragged URLs, if any.
std::optional<QString> FirstLocalFile(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) {
        return std::nullopt;
    }
    // Web links are passed over. A dragged folder has a file URL too, so it is returned like a
    // file.
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) {
            return url.toLocalFile();
        }
    }
    return std::nullopt;
}

// Made without a parent, like the other widgets of these helpers; the layout it is added to hands
// it to the widget that owns the layout, which then deletes it.
QLineEdit* Entry(const char* id, bool readOnly) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(id));
    e->setReadOnly(readOnly);
    return e;
}

QPushButton* FolderButton(QStyle* style, const char* id, const QString& tip) {
    auto* b = new QPushButton;
    b->setObjectName(QString::fromLatin1(id));
    b->setIcon(style->standardIcon(QStyle::SP_DirOpenIcon));
    b->setToolTip(tip);
    return b;
}

QGroupBox* FileGroup(const char* id, const QString& title, QLineEdit* entry, QPushButton* button) {
    auto* group = new QGroupBox(title);
    group->setObjectName(QString::fromLatin1(id));
    auto* row = new QHBoxLayout(group);
    row->addWidget(entry, 1);
    row->addWidget(button);
    return group;
}

QLabel* Label(const char* id, const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(id));
    l->setBuddy(buddy);
    return l;
}

}  // namespace

ConverterWindow::ConverterWindow(QWidget* parent)
    : QDialog(parent),
      m_chooser([this](const QString& title, const QString& folder, bool save) {
          return AskWithDialog(this, title, folder, save);
      }),
      m_sounder([this](int hertz, int ms) {
          // Zero hertz selects the desktop's own alert. m_tones is declared after m_sounder and
          // does not exist yet when this lambda is made; that works because the lambda only keeps
          // `this` and is called later.
          if (hertz > 0) {
              m_tones.beep(hertz, ms);
          } else {
              QApplication::beep();
          }
      }) {
    // The widget pointers are null until build() has run, and both calls after it dereference
    // them.
    build();
    showLoadedFields();
    render();
}

// The worker reaches the fraction, the mutex and the slot through `this`, so it has to end before
// any member is destroyed.
ConverterWindow::~ConverterWindow() { stopWork(); }

void ConverterWindow::build() {
    setObjectName(QStringLiteral("1"));
    setWindowTitle(QStringLiteral("ASCII to NLD Converter"));
    setAcceptDrops(true);
    QStyle* s = style();
    const QIcon programIcon = s->standardIcon(QStyle::SP_FileDialogContentsView);
    setWindowIcon(programIcon);

    m_source = Entry("2000", true);
    m_destination = Entry("2001", true);
    m_chooseSource = FolderButton(s, "2002", QStringLiteral("Choose the source file"));
    m_chooseDestination = FolderButton(s, "2003", QStringLiteral("Choose the destination file"));
    m_size = Entry("2004", false);
    m_interval = Entry("2005", false);
    m_format = new QComboBox;
    m_format->setObjectName(QStringLiteral("2006"));
    // convert() passes the form the index of the chosen item, not its text, so the items must stay
    // in the order of FormatText.
    for (std::string_view name : FormatText) {
        m_format->addItem(QString::fromLatin1(name.data(), static_cast<int>(name.size())));
    }
    m_format->setCurrentIndex(0);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, kProgressSteps);
    m_progress->setTextVisible(false);
    m_progress->setVisible(false);

    auto* info = new QGroupBox(QStringLiteral("Information"));
    info->setObjectName(QStringLiteral("103"));
    auto* grid = new QGridLayout(info);
    grid->addWidget(Label("104", QStringLiteral("Size :"), m_size), 0, 0);
    grid->addWidget(m_size, 0, 1);
    grid->addWidget(Label("105", QStringLiteral("Sample time :"), m_interval), 1, 0);
    grid->addWidget(m_interval, 1, 1);
    grid->addWidget(Label("106", QStringLiteral("Format :"), m_format), 2, 0);
    grid->addWidget(m_format, 2, 1);
    grid->addWidget(m_progress, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("108"));
    icon->setPixmap(programIcon.pixmap(32, 32));
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_convert = new QPushButton(QStringLiteral("Convert"));
    m_convert->setObjectName(QStringLiteral("1"));
    // Enter in one of the editable fields presses this button.
    m_convert->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(icon);
    bottom->addWidget(m_message, 1);
    bottom->addWidget(m_convert);

    auto* column = new QVBoxLayout(this);
    column->addWidget(FileGroup("101", QStringLiteral("Source File"), m_source, m_chooseSource));
    column->addWidget(
        FileGroup("102", QStringLiteral("Destination File"), m_destination, m_chooseDestination));
    column->addWidget(info);
    column->addLayout(bottom);
    setMinimumWidth(480);

    // Only created here: runWorker() starts it, and render() stops it once the form is idle.
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kPollMs);
    connect(m_progressTimer, &QTimer::timeout, this, &ConverterWindow::poll);
    connect(m_chooseSource, &QPushButton::clicked, this, &ConverterWindow::chooseSource);
    connect(m_chooseDestination, &QPushButton::clicked, this, &ConverterWindow::chooseDestination);
    connect(m_convert, &QPushButton::clicked, this, &ConverterWindow::convert);
}

void ConverterWindow::showLoadedFields() {
    m_size->setText(Q(m_form.fields().size));
    m_interval->setText(Q(m_form.fields().interval));
}

void ConverterWindow::render() {
    const FormFields& f = m_form.fields();
    m_source->setText(Q(f.source));
    m_destination->setText(Q(f.destination));
    m_message->setText(Q(f.message));
    const bool idle = !m_form.busy();
    // The two path fields are left out because they are read-only at all times.
    for (QWidget* w : std::initializer_list<QWidget*>{m_chooseSource, m_chooseDestination, m_size,
                                                      m_interval, m_format, m_convert}) {
        w->setEnabled(idle);
    }
    m_progress->setVisible(!idle);
    if (idle) {
        m_progressTimer->stop();
    }
}

// Called on the worker thread. The slot holds a single step, which is enough because the next job
// starts only after the form has left its busy state.
void ConverterWindow::handBack(std::function<void()> finish) {
    const std::lock_guard lock(m_doneMutex);
    m_done = std::move(finish);
}

void ConverterWindow::poll() {
    // A maximum of 0 marks the busy display that convert() sets, which has no position to update.
    // Otherwise a fraction of 0.25 gives step 250 of 1000.
    if (m_progress->maximum() > 0) {
        m_progress->setValue(static_cast<int>(m_fraction.load() * kProgressSteps));
    }
    std::function<void()> finish;
    {
        const std::lock_guard lock(m_doneMutex);
        // Emptying the slot makes each step run once. It runs after the lock is released, so
        // redrawing or sounding a tone never holds the mutex.
        finish = std::exchange(m_done, nullptr);
    }
    if (finish) {
        finish();
    }
}

void ConverterWindow::runWorker(std::function<std::function<void()>(std::stop_token)> work) {
    m_progressTimer->start();
    render();
    // Assigning to a jthread that still has a thread requests its stop and joins it. The previous
    // worker has handed back its step by then, so the wait is short.
    m_worker = std::jthread([this, work = std::move(work)](std::stop_token stop) {
        std::function<void()> finish = work(stop);
        // A stop is requested when the window closes, so the result is dropped rather than shown.
        if (!stop.stop_requested()) {
            handBack(std::move(finish));
        }
    });
}

// Beep is 100 Hz for 100 ms; Note passes 0 hertz, which the default sounder turns into the desktop
// alert. Any other value stays silent.
void ConverterWindow::sound(FormSound s) {
    if (s == FormSound::Beep) {
        m_sounder(100, 100);
    } else if (s == FormSound::Note) {
        m_sounder(0, 0);
    }
}

void ConverterWindow::chooseSource() {
    if (m_form.busy()) {
        return;
    }
    const std::optional<QString> chosen =
        m_chooser(QStringLiteral("Open Time Series"), Q(m_form.startFolder()), false);
    // A cancelled dialog is passed on as nullopt, and the form decides what it means; without a
    // job, startLoad() only redraws.
    startLoad(m_form.sourceChosen(chosen ? std::optional<std::string>(chosen->toStdString())
                                         : std::nullopt));
}

void ConverterWindow::chooseDestination() {
    if (m_form.busy()) {
        return;
    }
    const std::optional<QString> chosen =
        m_chooser(QStringLiteral("Save Time Series as"), Q(m_form.startFolder()), true);
    m_form.destinationChosen(chosen ? std::optional<std::string>(chosen->toStdString())
                                    : std::nullopt);
    render();
}

void ConverterWindow::startLoad(std::optional<CONVERTER> job) {
    if (!job) {
        render();
        return;
    }
    // std::function needs copyable closures, so the job sits behind a shared pointer: the worker
    // and the finishing step use the same object, and copying a closure copies only the pointer.
    auto conv = std::make_shared<CONVERTER>(std::move(*job));
    // Cleared before the worker starts, else the first poll could show the fraction of the
    // previous load. The range is set again because a conversion leaves it at 0 to 0.
    m_fraction.store(0.0);
    m_progress->setRange(0, kProgressSteps);
    m_progress->setValue(0);
    runWorker([this, conv](std::stop_token stop) -> std::function<void()> {
        // Written by the worker and read only in the finishing step. That step passes through the
        // mutex, which orders the two accesses, so the string needs no lock of its own.
        auto refusal = std::make_shared<std::string>();
        READEROPTIONS options = ConverterReaderOptions();
        options.Refusal = [refusal](const std::string& why) { *refusal = why; };
        options.Progress = [this](double f) { m_fraction.store(f); };
        options.Stop = stop;
        const bool read = LoadSource(*conv, options);
        return [this, conv, read, refusal] {
            m_form.loadFinished(std::move(*conv), read, *refusal);
            showLoadedFields();
            render();
        };
    });
}

void ConverterWindow::convert() {
    std::optional<CONVERTER> job = m_form.convertRequested(
        m_size->text().toStdString(), m_interval->text().toStdString(), m_format->currentIndex());
    if (!job) {
        return;
    }
    auto conv = std::make_shared<CONVERTER>(std::move(*job));
    m_progress->setRange(0, 0);  // writing: busy, no fraction
    // The stop token is not used, so closing the window during a conversion waits until Convert()
    // returns.
    runWorker([this, conv](std::stop_token) -> std::function<void()> {
        const ConvertResult result = Convert(*conv);
        return [this, conv, result] {
            const FormSound s = m_form.convertFinished(std::move(*conv), result);
            render();
            sound(s);
        };
    });
}

void ConverterWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!m_form.busy() && FirstLocalFile(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ConverterWindow::dropEvent(QDropEvent* event) {
    const std::optional<QString> file = FirstLocalFile(event->mimeData());
    // Checked again although dragEnterEvent() did so, because a job may have started while the
    // drag was over the window.
    if (!file || m_form.busy()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    startLoad(m_form.dropped(file->toStdString()));
}

void ConverterWindow::openSource(const QString& path) {
    if (!m_form.busy()) {
        startLoad(m_form.dropped(path.toStdString()));
    }
}

// Blocks the window's thread until the worker ends. After the join the thread is no longer
// joinable, so the second call, from the destructor after reject(), does nothing.
void ConverterWindow::stopWork() {
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

// Escape and the title bar's close button both arrive here, so the worker has ended before the
// dialog closes.
void ConverterWindow::reject() {
    stopWork();
    QDialog::reject();
}

int RunConverterWindow(int argc, char** argv, const std::optional<QString>& source) {
    // Tested before QApplication is constructed, since Qt ends the process when it cannot connect
    // to a display.
    if (!DisplayAvailable()) {
        {
            // The tone has ended (the player is gone) before the message is written.
            TonePlayer tone(TonePlayer::Output::Sound, TonePlayer::Bell::Terminal);
            tone.beep(100, 100);
        }
        const int refused = RefuseWithoutDisplay("nldconv");
        std::fprintf(stderr, "nldconv: or convert from the command line: %s\n", kCommandLineForm);
        return refused;
    }
    QApplication app(argc, argv);
    IdentifyDesktopProgram(app, "nldconv");
    // Qt hands the user's locale to the C library; numbers written to files and shown in texts
    // keep the decimal point whatever the locale.
    std::setlocale(LC_NUMERIC, "C");
    // Declared after the application object and so destroyed before it, as Qt requires of widgets.
    ConverterWindow window;
    // The load starts at once, but its result appears only when exec() runs the event loop and the
    // timer fires.
    if (source) {
        window.openSource(*source);
    }
    window.exec();
    return 0;
}

}  // namespace kov
