#include "WindowProgram.h"

#include <QApplication>
#include <QTimer>
#include <cstring>

#include "kovdefs.h"
#include "kovrexx.h"
#ifdef KOV_HAVE_OUTPUTWIN
#include "OutputConnections.h"
#include "Preferences.h"
#include "RexxWindows.h"
#endif

namespace kov {

#ifndef KOV_HAVE_OUTPUTWIN
// The class must be complete here even without output windows, because the destructor of the
// `unique_ptr` member deletes it.
class OutputConnections {};
#endif

int MacroExitStatus(bool started, long startRc, long returnCode) {
    if (!started) {
        return 2;
    }
    // A failed run is judged before the macro's own code: `startRc` -5 gives 5 and 3 gives 2,
    // whatever `returnCode` holds. With `startRc` 0, a return code of 300 or -1 gives 255.
    if (startRc != 0) {
        return startRc < 0 ? static_cast<int>(-startRc) : 2;
    }
    return returnCode >= 0 && returnCode <= 255 ? static_cast<int>(returnCode) : 255;
}

WindowProgram::WindowProgram(QtShell& shell, std::filesystem::path iniFile)
    : m_shell(shell),
      m_wb(std::make_unique<Workbench>(shell, std::move(iniFile))),
      m_macroShell(shell.beeper()) {
    m_plots = std::make_unique<PlotClient>(m_shell, *m_wb);
    m_host = std::make_unique<RexxHost>(
        *m_wb, [this](const std::string& prompt, const std::string& def) {
            return askMacroInput(prompt, def);
        });
    // The window program draws for real: a paint ends when the client has been drawn.
    m_host->setEndsPaintAtOnce(false);
    m_wb->queue().setWakeHook([this] { wake(); });
    m_wb->setMacroStarter([this](const std::string& path) {
        return m_macros && m_macros->launch(path) == MacroRunner::Launch::Started;
    });
    m_shell.setWindowButtonHandler(
        [this](int dialogId, int buttonId) { m_wb->windowButton(dialogId, buttonId); });
    m_shell.setPaintEndedHandler([this] { m_wb->paintEnded(); });
    registerMacroCommands();
    connectOutput();

    MainWindow& main = m_shell.mainWindow();
    main.setHooks({
        [this](int id) {
            if (id == 109) {
                m_shell.mainWindow().close();
            } else {
                m_wb->command(id);
            }
        },
        [this](int x, int y) { m_wb->frameMoved(x, y); },
        [this](int cx, int cy) { m_wb->frameSized(cx, cy); },
        [this](bool maximised) { m_wb->frameStateChanged(maximised ? kSizeFlagMaximized : 0); },
        [this](int cx, int cy) { m_wb->clientSized(cx, cy); },
        [this](const std::string& path) { m_wb->fileDropped(path); },
        [this] { closing(); },
        [this](int panel) { m_shell.showHelp(panel); },
        [this] { return RecentFiles(m_wb->iniFile()); },
    });
}

WindowProgram::~WindowProgram() {
    // The macro runner and the output connections go first, since they use the host and the
    // workbench. The handlers capture `this` and call the workbench, so they are cleared before it
    // goes.
    m_macros.reset();
    m_outputs.reset();
    m_shell.setWindowButtonHandler({});
    m_shell.setPaintEndedHandler({});
    m_host.reset();
    m_plots.reset();
    // Joins the workers while their wake-ups can still be posted; the mailbox drops them.
    m_wb.reset();
}

void WindowProgram::start(const std::vector<std::string>& arguments) {
    m_shell.mainWindow().placeAndShow(m_wb->records().Pref);
    m_wb->startupArguments(arguments);
}

void WindowProgram::wake() {
    // The first of several posts queues a drain; the others find the flag set and rely on that
    // one.
    if (!m_wakePending.exchange(true)) {
        m_mailbox.post([this] { drain(); });
    }
}

void WindowProgram::drain() {
    // Cleared before the queue is read: a message arriving after the last `tryTake` then posts a
    // new drain. Cleared afterwards, it could lie there unnoticed.
    m_wakePending = false;
    for (int i = 0; i < kDrainBatch; ++i) {
        const std::optional<Message> m = m_wb->queue().tryTake();
        if (!m) {
            return;
        }
        m_host->handleMessage(*m);
    }
    // Reached only after a full batch: of 513 messages, the last one is handled by the next drain.
    if (!m_wb->queue().empty()) {
        wake();
    }
}

std::optional<std::string> WindowProgram::askMacroInput(const std::string& prompt,
                                                        const std::string& def) {
#ifdef KOV_HAVE_OUTPUTWIN
    return RexxInputDialog(&m_shell.mainWindow(), prompt, def);
#else
    (void)prompt;
    (void)def;
    return std::nullopt;
#endif
}

void WindowProgram::registerMacroCommands() {
#ifdef KOV_HAVE_KOVREXX
    // 621 and 622 are the core's; 617 runs the interpreter on the macro thread's large stack. A
    // halt goes to the interpreter on that thread and also makes every further function call
    // fail, so that a macro trapping the halt cannot go on working the workbench.
    m_macros = std::make_unique<MacroRunner>(
        *m_wb,
        [this](const std::string& file) {
            return m_host->prepare(file, m_macroShell, RexxMleSemaphore());
        },
        [this](REXXSTRUCT* rexx) { runMacro(rexx); },
        [] {
            RexxHaltMacro();
            HaltMacro();
        });
    m_macros->attach(m_wb->registry());
#endif
}

void WindowProgram::connectOutput() {
#ifdef KOV_HAVE_OUTPUTWIN
    m_outputs = std::make_unique<OutputConnections>(
        m_shell, *m_wb, *m_host, m_mailbox,
        QCoreApplication::applicationDirPath().toLocal8Bit().toStdString());
    // A macro's SAY lines and errors go to its output window; the console only when asked.
    REXXSTRUCT& rexx = m_wb->records().KovRexx;
    rexx.OutputWindow = true;
    rexx.OutputConsole = false;
#endif
}

bool WindowProgram::startMacro(const std::string& path) { return m_wb->startMacro(path); }

// The body of the macro runner's thread.
void WindowProgram::runMacro(REXXSTRUCT* rexx) {
#ifdef KOV_HAVE_KOVREXX
    MacroResult result;
    {
        // The inner block destroys the interpreter object before the macro's end is posted.
        MacroThread interpreter(rexx);
        if (interpreter.started()) {
            result = interpreter.join();
        } else {
            m_macroShell.beep(1000, 1000);
        }
    }
    m_mailbox.post(
        [this, result] { macroEnded(result.Started, result.StartRc, result.ReturnCode); });
#else
    (void)rexx;
#endif
}

void WindowProgram::macroEnded(bool started, long startRc, long returnCode) {
    m_wb->records().KovRexx.IsRunning = 0;
    m_exitStatus = MacroExitStatus(started, startRc, returnCode);
    if (m_exitAfterMacro) {
        exitWhenIdle();
    }
}

void WindowProgram::exitWhenIdle() {
    if (m_wb->jobsRunning() || !m_wb->queue().empty()) {
        // Polling every 20 ms leaves the event loop free to drain the queue meanwhile. The timer
        // is bound to this object and does not fire once it is gone.
        QTimer::singleShot(20, this, [this] { exitWhenIdle(); });
        return;
    }
    m_shell.mainWindow().close();
}

void WindowProgram::endBySignal(int signal) {
    m_mailbox.post([this, signal] {
        m_exitStatus = 128 + signal;
        m_shell.mainWindow().close();
        closing();
    });
}

void WindowProgram::closing() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    // A running macro is halted, its request failed and its thread joined.
    if (m_macros) {
        m_macros->stop();
        m_wb->records().KovRexx.IsRunning = 0;
    }
    m_wb->command(109);
    // The jobs are asked to stop now; they are joined when the workbench goes.
    for (const ThreadWindowLayout& entry : ThreadWindowLayouts()) {
        m_wb->jobs().stop(entry.dialogId);
    }
    QCoreApplication::exit(m_exitStatus);
}

}  // namespace kov
