#pragma once

#include <QObject>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MacroCommands.h"
#include "PlotClient.h"
#include "QtShell.h"
#include "RexxHost.h"
#include "ThreadMailbox.h"
#include "Workbench.h"

namespace kov {

class OutputConnections;

// The status of a macro run as a process status: the macro's return code when it is 0 ... 255,
// else 255; the REXX error number when the interpreter stopped it; 2 when it could not start.
int MacroExitStatus(bool started, long startRc, long returnCode);

// The window program: the workbench behind the Qt shell. Posted messages wake the main thread
// through the queue's hook and the mailbox, and are drained in batches (also inside modal
// dialogs); menu choices, window bookkeeping, drops and closing reach the workbench here.
class WindowProgram : public QObject {
    Q_OBJECT
public:
    // Messages handled per drain before the event loop gets its turn again.
    static constexpr int kDrainBatch = 512;

    WindowProgram(QtShell& shell, std::filesystem::path iniFile);
    ~WindowProgram() override;

    Workbench& workbench() { return *m_wb; }
    PlotClient& plots() { return *m_plots; }
    QtShell& shell() { return m_shell; }

    // Places and shows the main window, then loads the start-up arguments.
    void start(const std::vector<std::string>& arguments);
    // Starts a macro file (617, --macro); false when it cannot be started.
    bool startMacro(const std::string& path);
    // After the running macro and its jobs have ended, the window closes and the program exits
    // with the macro's status.
    void exitAfterMacro() { m_exitAfterMacro = true; }
    // A macro's SAY lines and errors go to standard output and error as well as to its output
    // window (a macro run from the command line).
    void macroOutputToConsole() { m_wb->records().KovRexx.OutputConsole = true; }
    bool macroRunning() const { return m_macros && m_macros->running(); }
    int exitStatus() const { return m_exitStatus; }
    // A termination signal: the program closes as by Exit (settings saved, macro halted, jobs
    // stopped) and ends with 128 + the signal. Callable from any thread.
    void endBySignal(int signal);

    // Handles up to kDrainBatch queued messages; more left are drained in a following turn.
    void drain();

private:
    void wake();
    void registerMacroCommands();
    void runMacro(REXXSTRUCT* rexx);
    void connectOutput();
    void macroEnded(bool started, long startRc, long returnCode);
    void exitWhenIdle();
    void closing();
    std::optional<std::string> askMacroInput(const std::string& prompt, const std::string& def);

    QtShell& m_shell;
    // The one way from other threads to this one (wake-ups, the macro's end, the data
    // exchange); it outlives the workbench and the output connections.
    ThreadMailbox m_mailbox;
    std::unique_ptr<Workbench> m_wb;
    std::unique_ptr<PlotClient> m_plots;
    std::unique_ptr<RexxHost> m_host;
    MacroThreadShell m_macroShell;
    std::unique_ptr<MacroRunner> m_macros;
    std::unique_ptr<OutputConnections> m_outputs;
    std::atomic<bool> m_wakePending = false;
    bool m_exitAfterMacro = false;
    bool m_closed = false;
    int m_exitStatus = 0;
};

}  // namespace kov
