#pragma once

// The "Rexx Program" commands of the main window: New... (622), Edit... (621) and Start...
// (617). The macro thread itself runs the macro host's InstallHandler, which the window program
// hands in, so the core stays free of the interpreter.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "CommandTable.h"

namespace kov {

class Workbench;

// Where "Open a REXX File" starts: MacroPath's macro files.
std::string RexxFilePattern(const std::string& MacroPath);
// "Open a REXX File"; the chosen path, or none when cancelled or too long for RunFile.
std::optional<std::string> ChooseRexxFile(Workbench& wb);

// Registers 621 and 622.
void RegisterMacroEditCommands(Registry& registry);

// The one macro thread. start() is command 617; the destructor halts a running macro, fails the
// request it waits for and joins the thread.
class MacroRunner {
public:
    // Fills KovRexx for the macro file (RexxHost::prepare); false refuses the start.
    using Prepare = std::function<bool(const std::string& runFile)>;
    // The thread's body (InstallHandler, run where the interpreter has the stack it needs) and
    // the interpreter's halt. The halt is sent again while the macro goes on: one sent before the
    // interpreter started, or one a macro traps, would otherwise leave it running.
    using Body = std::function<void(REXXSTRUCT*)>;
    using Halt = std::function<void()>;
    enum class Launch { Started, Refused, NoThread };

    MacroRunner(Workbench& wb, Prepare prepare, Body body, Halt halt);
    ~MacroRunner();
    MacroRunner(const MacroRunner&) = delete;
    MacroRunner& operator=(const MacroRunner&) = delete;

    // Registers this thread's start as command 617.
    void attach(Registry& registry);
    // 617: refused with the 100 Hz beep while a macro runs; the file dialog; the thread (1000 Hz
    // for 1000 ms when it cannot be made). The refusal and the start return Started, so that
    // nothing posts the semaphore a running macro may wait on.
    CommandResult start();
    // Runs `file` without the dialog (a macro named at the program's start).
    Launch launch(const std::string& file);
    bool running() const { return m_running.load(); }
    // Halts a running macro and waits for its thread; every request it makes meanwhile fails.
    void stop();

private:
    Workbench& m_wb;
    Prepare m_prepare;
    Body m_body;
    Halt m_halt;
    std::atomic<bool> m_running = false;
    std::thread m_thread;
};

}  // namespace kov
