/*
 * Carries out the core's Shell calls with Qt widgets on the main thread. A window id is looked up
 * among the thread-control windows first, then among the windows made by registered makers, and
 * then, where a call also serves dialogs, among those the factory has open. A repaint request sets
 * m_paintRequested; a queued paintDone clears it and calls the paint-ended handler, unless the
 * client view has its own repaint handler and is visible, in which case it draws and ends the
 * paint itself. Plot calls pass through m_plot, whose handlers may be unset. The macro thread's
 * shell ends the process on any call it refuses.
 */
#include "QtShell.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QThread>
#include <cstdio>
#include <cstdlib>

#include "TerminationSignals.h"

namespace kov {

namespace {

// False as well when no application object exists, so a guarded call made before it is built or
// after it is gone aborts too.
bool onMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Window operations belong to the main thread; a call from elsewhere is a fault of the caller.
void assertMainThread(const char* call) {
    if (!onMainThread()) {
        std::fprintf(stderr, "kov: Shell::%s called off the main thread\n", call);
        std::abort();
    }
}

// There is no default label, so a compiler can warn when MsgIcon gains a value; None and values
// outside the enum end at NoIcon.
QMessageBox::Icon boxIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Error:
            return QMessageBox::Critical;
        case MsgIcon::Warning:
            return QMessageBox::Warning;
        case MsgIcon::Information:
            return QMessageBox::Information;
        case MsgIcon::Question:
            return QMessageBox::Question;
        case MsgIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

struct BoxButton {
    MsgAnswer answer;
    QMessageBox::StandardButton button;
};

// The order matters: messageBox makes the first entry the default button, so Enter means Ok or
// Yes. The final return keeps the list non-empty for a value outside the enum, which front() in
// messageBox relies on.
std::vector<BoxButton> boxButtons(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
            return {{MsgAnswer::Ok, QMessageBox::Ok}};
        case MsgButtons::OkCancel:
            return {{MsgAnswer::Ok, QMessageBox::Ok}, {MsgAnswer::Cancel, QMessageBox::Cancel}};
        case MsgButtons::YesNo:
            return {{MsgAnswer::Yes, QMessageBox::Yes}, {MsgAnswer::No, QMessageBox::No}};
        case MsgButtons::YesNoCancel:
            return {{MsgAnswer::Yes, QMessageBox::Yes},
                    {MsgAnswer::No, QMessageBox::No},
                    {MsgAnswer::Cancel, QMessageBox::Cancel}};
    }
    return {{MsgAnswer::Ok, QMessageBox::Ok}};
}

// The directory of a file dialog's start: the pattern without its "*", home when it is missing.
QString startDirectory(const std::string& initialSpec) {
    std::string dir = initialSpec;
    if (!dir.empty() && dir.back() == '*') {
        dir.pop_back();
    }
    const QString path = QFile::decodeName(QByteArray::fromStdString(dir));
    // The empty test comes first because QDir takes an empty path as the working directory, which
    // would pass exists().
    return !path.isEmpty() && QDir(path).exists() ? path : QDir::homePath();
}

}  // namespace

// Ends a paint: after the client has drawn, the workbench hears of it.
class QtShell::PaintWatcher : public QObject {
public:
    explicit PaintWatcher(QtShell& shell) : m_shell(shell) {}
    // The filter sees the paint event before the client does, so paintDone is queued and runs from
    // the event loop after the drawing. With the main window as context, a pending call is dropped
    // when that window is destroyed. The base's result lets the event go on to the client.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            QMetaObject::invokeMethod(
                m_shell.m_main.get(), [this] { m_shell.paintDone(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QtShell& m_shell;
};

// The main window is a widget, so a QApplication must exist before the shell. The watcher is
// attached to nothing here; watchClient does that at the first repaint without a plot handler.
QtShell::QtShell(Beeper::Output sound)
    : m_beeper(sound), m_main(std::make_unique<MainWindow>()) {
    m_watcher = std::make_unique<PaintWatcher>(*this);
    RegisterWorkbenchDialogs(m_dialogs);
}

// The windows are deleted here because members go in reverse order, m_windowButton before m_main:
// children left to the main window would outlive the handler their button calls. A window already
// destroyed has a null QPointer, and deleting null does nothing.
QtShell::~QtShell() {
    if (m_watched) {
        m_watched->removeEventFilter(m_watcher.get());
    }
    for (auto& [id, window] : m_threadWindows) {
        delete window.data();
    }
    for (auto& [id, window] : m_windows) {
        delete window.data();
    }
}

// Null for an id never opened and also for a window destroyed since, as the map holds QPointers.
ThreadWindow* QtShell::threadWindow(int dialogId) const {
    const auto it = m_threadWindows.find(dialogId);
    return it == m_threadWindows.end() ? nullptr : it->second.data();
}

QWidget* QtShell::window(int dialogId) const {
    if (ThreadWindow* t = threadWindow(dialogId)) {
        return t;
    }
    const auto it = m_windows.find(dialogId);
    return it == m_windows.end() ? nullptr : it->second.data();
}

// A box opened while a modal dialog is up gets that dialog as parent and so stays above it;
// otherwise the main window is the parent.
QWidget* QtShell::dialogParent() const {
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr ? modal : m_main.get();
}

MsgAnswer QtShell::messageBox(const std::string& caption, const std::string& text,
                              MsgButtons buttons, MsgIcon icon) {
    assertMainThread("messageBox");
    QMessageBox box(boxIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, dialogParent());
    box.setWindowModality(Qt::ApplicationModal);
    const std::vector<BoxButton> shown = boxButtons(buttons);
    std::vector<std::pair<QAbstractButton*, MsgAnswer>> answers;
    QAbstractButton* escape = nullptr;
    for (const BoxButton& b : shown) {
        QPushButton* button = box.addButton(b.button);
        answers.emplace_back(button, b.answer);
        // Esc prefers Cancel over No. With Yes, No, Cancel, the No button is taken first and then
        // replaced by Cancel; with Yes, No it stays No. A lone Ok leaves escape null, and the
        // first button serves instead.
        if (b.answer == MsgAnswer::Cancel || (b.answer == MsgAnswer::No && escape == nullptr)) {
            escape = button;
        }
    }
    box.setDefaultButton(static_cast<QPushButton*>(answers.front().first));
    box.setEscapeButton(escape != nullptr ? escape : answers.front().first);
    box.exec();
    for (const auto& [button, answer] : answers) {
        if (box.clickedButton() == button) {
            return answer;
        }
    }
    // Reached when none of the listed buttons was clicked. A single-button box still gives its one
    // answer; the others give Cancel, even if they show no such button.
    return shown.size() == 1 ? shown.front().answer : MsgAnswer::Cancel;
}

void QtShell::beep(int frequencyHz, int durationMs) { m_beeper.beep(frequencyHz, durationMs); }

void QtShell::alarm(AlarmKind kind) { m_beeper.alarm(kind); }

bool QtShell::dialog(int dialogId, std::any& record) {
    assertMainThread("dialog");
    return m_dialogs.run(dialogId, dialogParent(), record, *this);
}

std::optional<bool> QtShell::checkedDialog(int dialogId, std::any& record,
                                           const DialogCheck& check) {
    assertMainThread("checkedDialog");
    return m_dialogs.run(dialogId, dialogParent(), record, *this, check);
}

// Gives nullopt on cancel or an empty selection. The path comes back in the file system's
// encoding, the reverse of the decodeName in startDirectory, not as the UTF-8 used for titles.
std::optional<std::string> QtShell::fileDialog(const std::string& title,
                                               const std::string& initialSpec, bool saving) {
    assertMainThread("fileDialog");
    QFileDialog dialog(dialogParent(), QString::fromStdString(title), startDirectory(initialSpec),
                       "*");
    dialog.setObjectName("fileDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet; opening insists on an existing file.
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}

// A registered maker wins over the layout table. An id known to neither prints a line and opens
// nothing.
void QtShell::openWindow(int dialogId, const std::string& title) {
    assertMainThread("openWindow");
    if (const auto maker = m_makers.find(dialogId); maker != m_makers.end()) {
        // The index makes a null entry on first use, and the pointer turns null again when the
        // window is destroyed, so the next call makes a new one. A maker that returns null is
        // asked again next time.
        QPointer<QWidget>& made = m_windows[dialogId];
        if (!made) {
            made = maker->second(m_main.get());
        }
        if (made) {
            if (!title.empty()) {
                made->setWindowTitle(QString::fromStdString(title));
            }
            made->show();
            made->raise();
            made->activateWindow();
        }
        return;
    }
    ThreadWindow* window = threadWindow(dialogId);
    if (window == nullptr) {
        const ThreadWindowLayout* entry = FindThreadWindowLayout(dialogId);
        if (entry == nullptr) {
            std::fprintf(stderr, "kov: no window %d\n", dialogId);
            return;
        }
        // The lambda reads m_windowButton at each press, so a handler set, replaced or cleared
        // after the window was opened takes effect at once.
        window = new ThreadWindow(*entry, m_main.get(), [this, dialogId](int button) {
            if (m_windowButton) {
                m_windowButton(dialogId, button);
            }
        });
        m_threadWindows[dialogId] = window;
    }
    window->present(title);
}

// A factory dialog is only raised and activated, without a show(); an id found nowhere is ignored.
void QtShell::showWindow(int dialogId) {
    assertMainThread("showWindow");
    if (QWidget* window = this->window(dialogId)) {
        window->show();
        window->raise();
        window->activateWindow();
    } else if (KovDialog* dialog = m_dialogs.open(dialogId)) {
        dialog->raise();
        dialog->activateWindow();
    }
}

// A window is hidden but kept with its texts, so openWindow or showWindow can bring it back; a
// factory dialog is ended instead.
void QtShell::hideWindow(int dialogId) {
    assertMainThread("hideWindow");
    if (QWidget* window = this->window(dialogId)) {
        window->hide();
    } else if (KovDialog* dialog = m_dialogs.open(dialogId)) {
        // A modal progress dialog (1130) ends when its logic hides it.
        dialog->done(QDialog::Accepted);
    }
}

// The item is searched by object name through all descendants, as a label first and then as an
// edit field. An unknown window or item is passed over silently.
void QtShell::setItemText(int dialogId, int itemId, const std::string& text) {
    assertMainThread("setItemText");
    QWidget* owner = window(dialogId);
    if (owner == nullptr) {
        owner = m_dialogs.open(dialogId);
    }
    if (owner == nullptr) {
        return;
    }
    const QString shown = QString::fromStdString(text);
    if (auto* label = owner->findChild<QLabel*>(IdName(itemId))) {
        label->setText(shown);
    } else if (auto* edit = owner->findChild<QLineEdit*>(IdName(itemId))) {
        edit->setText(shown);
    }
}

// Added windows are not looked up here, unlike in setItemText: only thread-control windows and
// open dialogs show progress.
void QtShell::setProgress(int dialogId, int percent) {
    assertMainThread("setProgress");
    if (ThreadWindow* window = threadWindow(dialogId)) {
        window->setProgress(percent);
    } else if (KovDialog* dialog = m_dialogs.open(dialogId)) {
        // The search gives no name, so it suits a dialog with a single slider.
        if (auto* slider = dialog->findChild<QSlider*>()) {
            slider->setValue(percent);
        }
    }
}

void QtShell::enableMenuItem(int itemId, bool enable) {
    assertMainThread("enableMenuItem");
    m_main->enableItem(itemId, enable);
}

void QtShell::checkMenuItem(int itemId, bool check) {
    assertMainThread("checkMenuItem");
    m_main->checkItem(itemId, check);
    // The pop-up menus hold their own marks, so the change is passed on to them once the client
    // view has set its handler.
    if (m_plot.checkItem) {
        m_plot.checkItem(itemId, check);
    }
}

void QtShell::setTitle(const std::string& title) {
    assertMainThread("setTitle");
    m_main->setWindowTitle(QString::fromStdString(title));
}

void QtShell::setStatusTexts(const std::string& controlText, const std::string& addText1,
                             const std::string& addText2) {
    assertMainThread("setStatusTexts");
    m_main->setStatusTexts(controlText, addText1, addText2);
}

// Installs the filter once per client: the same widget returns early, and a replaced one has the
// filter taken off before the new one gets it.
void QtShell::watchClient() {
    QWidget* client = m_main->clientWidget();
    if (client == m_watched) {
        return;
    }
    if (m_watched) {
        m_watched->removeEventFilter(m_watcher.get());
    }
    m_watched = client;
    client->installEventFilter(m_watcher.get());
}

void QtShell::repaint() {
    assertMainThread("repaint");
    QWidget* client = m_main->clientWidget();
    // Qt still counts a minimised window's widgets as visible, so the minimised state is tested
    // separately.
    const bool shown = client->isVisible() && !m_main->isMinimized();
    if (m_plot.repaint && shown) {
        m_plot.repaint();
        return;
    }
    if (!m_plot.repaint) {
        watchClient();
    }
    // Set before the paint is asked for, since paintDone ignores paints without it. Several
    // requests before the next paint share this one flag and end in a single notification.
    m_paintRequested = true;
    if (shown) {
        client->update();
    } else {
        // Nothing will be drawn while the client cannot be seen: the paint ends at once.
        QMetaObject::invokeMethod(m_main.get(), [this] { paintDone(); }, Qt::QueuedConnection);
    }
}

// Paint events also come from exposure or resizing; without the flag each would report an end
// nobody requested.
void QtShell::paintDone() {
    if (!m_paintRequested) {
        return;
    }
    // Cleared before the handler runs, so a repaint requested inside the handler is not lost.
    m_paintRequested = false;
    if (m_paintEnded) {
        m_paintEnded();
    }
}

void QtShell::showHelp(int panel) {
    assertMainThread("showHelp");
    if (m_help) {
        m_help(panel);
    } else {
        std::fprintf(stderr, "kov: help panel %d is not available\n", panel);
    }
}

// The arguments go as a list with no command shell between, so spaces inside one need no quoting.
// True means the program was started; it then runs detached and its exit status is not seen.
bool QtShell::startProgram(const std::string& program, const std::vector<std::string>& arguments) {
    assertMainThread("startProgram");
    QStringList args;
    for (const std::string& a : arguments) {
        args << QFile::decodeName(QByteArray::fromStdString(a));
    }
    const QString name = QFile::decodeName(QByteArray::fromStdString(program));
    return WithTerminationSignalsOpen([&] { return QProcess::startDetached(name, args); });
}

// abort ends the whole process, not just the macro thread. The return statements after refuse in
// the callers are never reached and only satisfy their return types.
void MacroThreadShell::refuse(const char* call) {
    std::fprintf(stderr, "kov: the macro thread called Shell::%s\n", call);
    std::abort();
}

MsgAnswer MacroThreadShell::messageBox(const std::string&, const std::string&, MsgButtons,
                                       MsgIcon) {
    refuse("messageBox");
    return MsgAnswer::Cancel;
}

bool MacroThreadShell::dialog(int, std::any&) {
    refuse("dialog");
    return false;
}

std::optional<std::string> MacroThreadShell::fileDialog(const std::string&, const std::string&,
                                                        bool) {
    refuse("fileDialog");
    return std::nullopt;
}

bool MacroThreadShell::startProgram(const std::string&, const std::vector<std::string>&) {
    refuse("startProgram");
    return false;
}

// Without a handler the answer is true and plotData stays untouched; the three calls below then
// simply do nothing.
bool QtShell::GetPointMemory(PLOTDATA& plotData) {
    return !m_plot.getPointMemory || m_plot.getPointMemory(plotData);
}

void QtShell::Init3DPlot(const double* data, PLOTDATA& plotData) {
    if (m_plot.init3DPlot) {
        m_plot.init3DPlot(data, plotData);
    }
}

void QtShell::Poincare_init(POINCARE& poincare) {
    if (m_plot.poincareInit) {
        m_plot.poincareInit(poincare);
    }
}

void QtShell::KillPoincare(POINCARE& poincare) {
    if (m_plot.killPoincare) {
        m_plot.killPoincare(poincare);
    }
}

}  // namespace kov
