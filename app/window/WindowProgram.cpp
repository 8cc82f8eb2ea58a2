#include "WindowProgram.h"

#include <QApplication>
#include <QInputDialog>
#include <QTimer>
#include <cstring>

#include "kovdefs.h"
#include "kovrexx.h"

namespace kov {

int MacroExitStatus(bool started, long startRc, long returnCode) {
    if (!started) {
        return 2;
    }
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
    m_wb->setMacroStarter([this](const std::string& path) { return runMacroThread(path); });
    m_shell.setWindowButtonHandler(
        [this](int dialogId, int buttonId) { m_wb->windowButton(dialogId, buttonId); });
    m_shell.setPaintEndedHandler([this] { m_wb->paintEnded(); });
    registerMacroCommands();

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
    });
}

WindowProgram::~WindowProgram() {
    if (m_macroThread.joinable()) {
        // A macro still running when the program ends is left to the end of the process.
        m_macroThread.detach();
    }
    m_shell.setWindowButtonHandler({});
    m_shell.setPaintEndedHandler({});
    m_host.reset();
    m_plots.reset();
    // Joins the workers while their wake-ups can still be queued here; Qt drops the queued
    // calls of a deleted object.
    m_wb.reset();
}

void WindowProgram::start(const std::vector<std::string>& arguments) {
    m_shell.mainWindow().placeAndShow(m_wb->records().Pref);
    m_wb->startupArguments(arguments);
}

void WindowProgram::wake() {
    if (!m_wakePending.exchange(true)) {
        QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
    }
}

void WindowProgram::drain() {
    m_wakePending = false;
    for (int i = 0; i < kDrainBatch; ++i) {
        const std::optional<Message> m = m_wb->queue().tryTake();
        if (!m) {
            return;
        }
        m_host->handleMessage(*m);
    }
    if (!m_wb->queue().empty()) {
        wake();
    }
}

std::optional<std::string> WindowProgram::askMacroInput(const std::string& prompt,
                                                        const std::string& def) {
    bool ok = false;
    const QString text = QInputDialog::getText(
        &m_shell.mainWindow(), "Rexx Function Input", QString::fromStdString(prompt),
        QLineEdit::Normal, QString::fromStdString(def), &ok);
    return ok ? std::optional<std::string>(text.toStdString()) : std::nullopt;
}

void WindowProgram::registerMacroCommands() {
#ifdef KOV_HAVE_KOVREXX
    Registry& r = m_wb->registry();
    // The macro commands use the window shell for their file dialog and the editor start.
    auto withShell = [this](auto&& call) {
        REXXSTRUCT& rexx = m_wb->records().KovRexx;
        Shell* previous = rexx.pShell;
        rexx.pShell = &m_shell;
        const int rc = call(rexx);
        rexx.pShell = previous;
        return rc;
    };
    r.addCommand(617, [this, withShell](Workbench& wb, std::intptr_t) {
        if (wb.records().KovRexx.IsRunning) {
            return CommandResult::Refused;
        }
        const std::string macroPath = wb.records().Pref.MacroPath;
        if (withShell([&](REXXSTRUCT& rexx) { return GetRexxFile(&rexx, macroPath); }) != 0) {
            return CommandResult::Refused;
        }
        return wb.startMacro(wb.records().KovRexx.RunFile) ? CommandResult::Done
                                                           : CommandResult::Refused;
    });
    r.addCommand(621, [withShell](Workbench& wb, std::intptr_t) {
        const PREFERENCES& p = wb.records().Pref;
        withShell([&](REXXSTRUCT& rexx) { return EditRexxFile(&rexx, p.MacroPath, p.Editor); });
        return CommandResult::Done;
    });
    r.addCommand(622, [withShell](Workbench& wb, std::intptr_t) {
        const PREFERENCES& p = wb.records().Pref;
        withShell([&](REXXSTRUCT& rexx) { return NewRexxFile(&rexx, p.Editor); });
        return CommandResult::Done;
    });
#endif
}

bool WindowProgram::startMacro(const std::string& path) { return m_wb->startMacro(path); }

bool WindowProgram::runMacroThread(const std::string& path) {
#ifdef KOV_HAVE_KOVREXX
    if (m_macroThread.joinable()) {
        return false;
    }
    if (!m_host->prepare(path, m_macroShell, RexxMleSemaphore())) {
        return false;
    }
    REXXSTRUCT* rexx = &m_wb->records().KovRexx;
    try {
        m_macroThread = std::thread([this, rexx] {
            const MacroResult result = InstallHandler(rexx);
            QMetaObject::invokeMethod(
                this,
                [this, result] {
                    macroEnded(result.Started, result.StartRc, result.ReturnCode);
                },
                Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        rexx->IsRunning = 0;
        return false;
    }
    return true;
#else
    (void)path;
    return false;
#endif
}

void WindowProgram::macroEnded(bool started, long startRc, long returnCode) {
    if (m_macroThread.joinable()) {
        m_macroThread.join();
    }
    m_wb->records().KovRexx.IsRunning = 0;
    m_exitStatus = MacroExitStatus(started, startRc, returnCode);
    if (m_exitAfterMacro) {
        exitWhenIdle();
    }
}

void WindowProgram::exitWhenIdle() {
    if (m_wb->jobsRunning() || !m_wb->queue().empty()) {
        QTimer::singleShot(20, this, [this] { exitWhenIdle(); });
        return;
    }
    m_shell.mainWindow().close();
}

void WindowProgram::closing() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    m_wb->command(109);
    // The jobs are asked to stop now; they are joined when the workbench goes.
    for (const ThreadWindowSpec& spec : ThreadWindowSpecs()) {
        m_wb->jobs().stop(spec.dialogId);
    }
    QCoreApplication::exit(m_exitStatus);
}

}  // namespace kov
