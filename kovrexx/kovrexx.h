#pragma once

// The macro host: runs REXX macros on the Regina interpreter and gives them the workbench's
// function library. The library calls no code of the workbench: every request is posted to the
// main window's queue, and the macro thread waits until the main thread posts "\SEM32\KOVREXX".

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "EventSemaphore.h"
#include "RexxStruct.h"

namespace kov {

// The outcome of one macro run.
struct MacroResult {
    bool Started = false;  // false: a macro was running already or a registration failed
    long StartRc = 0;      // RexxStart's return: 0, or minus the REXX error number
    short ReturnCode = 0;  // the macro's numeric return code
};

// Body of the macro thread: registers "KOVFUNCS", "KOVEXIT" and the 43 functions, runs the
// macro RunFile with RexxStart (a RunFile that MacroFileUsable refuses ends at once with REXX
// error 3, "Failure during initialization"), posts WM_USER+11 to the output window and removes every
// registration. Refuses (with the 100 Hz beep) while another macro runs.
MacroResult InstallHandler(REXXSTRUCT* pKovRexx);

// A macro file the interpreter may be given: a regular file (a pipe or a device could make it
// wait or read for ever) of at most kMacroFileMaxBytes that this process can read.
inline constexpr std::size_t kMacroFileMaxBytes = std::size_t{16} << 20;
bool MacroFileUsable(const std::string& file);

// Asks the running macro to halt at its next clause, as the user's break would: a macro that
// traps the condition (`signal on halt`) goes on in its handler, any other ends with REXX error 4.
// Any thread may call it. True when a macro was running to receive it.
bool HaltMacro();

// The interpreter's version, "3.9" say, as the About box shows it.
std::string InterpreterVersion();

// Runs InstallHandler(pKovRexx) on a thread of its own whose stack (kMacroStackBytes) lets a
// deeply recursive macro run far beyond what a default thread allows. The destructor joins it.
class MacroThread {
public:
    static constexpr std::size_t kMacroStackBytes = std::size_t{64} << 20;

    explicit MacroThread(REXXSTRUCT* pKovRexx);
    ~MacroThread();
    MacroThread(const MacroThread&) = delete;
    MacroThread& operator=(const MacroThread&) = delete;

    // False when the thread could not be created; the macro did not start then.
    bool started() const { return m_started; }
    // True once InstallHandler has returned.
    bool ended() const { return m_ended.load(); }
    // Waits for the end and returns the outcome (an empty one when the thread never started).
    MacroResult join();

private:
    static void* body(void* self);

    REXXSTRUCT* m_record;
    pthread_t m_thread{};
    bool m_started = false;
    bool m_joined = false;
    std::atomic<bool> m_ended = false;
    MacroResult m_result;
};

// The "Open a REXX File" dialog through pShell, starting on MacroPath's "*.cmd" files. Copies the
// chosen path into RunFile and returns 0; 1 when cancelled (RunFile unchanged) or when the path
// does not fit RunFile.
int GetRexxFile(REXXSTRUCT* pKovRexx, const std::string& MacroPath);
// Clears RunFile, lets the user choose a macro and starts the editor on it as a program of its
// own (an argument list, never a command interpreter). 1000 Hz / 1000 ms beep when the editor
// cannot be started. Returns 0.
int EditRexxFile(REXXSTRUCT* pKovRexx, const std::string& MacroPath, const std::string& Editor);
// Clears RunFile and starts the editor on "NewFile". Returns 0.
int NewRexxFile(REXXSTRUCT* pKovRexx, const std::string& Editor);

// Halts the running macro (the workbench is closing): its next call of a macro function fails
// and ends it; SAY no longer waits for a window. The request it waits for still needs its answer. Cleared when that macro
// has ended.
void RexxHaltMacro();

// The shared event semaphore "\SEM32\REXXMLE" of the output-window handshakes. Created posted on
// first use and kept for the life of the process, as the named semaphore was.
EventSemaphore& RexxMleSemaphore();

// Converts whole degrees to the radians a plot uses (pi taken as 3.1415), and back as
// GETVIEWPORT reports them: in single precision, truncated toward zero.
double ViewAngleToRadians(int degrees);
int ViewAngleToDegrees(double radians);

}  // namespace kov
