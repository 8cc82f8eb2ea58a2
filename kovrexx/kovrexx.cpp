// The macro host: registration, the macro run, the subcommand environment "KOVFUNCS" and the
// output exit "KOVEXIT".

#include "kovrexx.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#define INCL_RXARI
#include "RexxSupport.h"

namespace kov {

namespace {

using rexx::Host;

constexpr char kEnvironment[] = "KOVFUNCS";
constexpr char kExit[] = "KOVEXIT";
constexpr char kCalculationFailure[] = "CALCULATION FAILURE";
// The interpreter's "Failure during initialization".
constexpr long kInitialisationError = 3;

// True from the start of a macro run to its end; a second start meanwhile is refused before it
// can touch the running macro's registrations.
std::atomic<bool> g_macroRunning = false;
// Set by RexxHaltMacro: every macro function call then fails, which ends the macro.
// Cleared when the halted macro has ended.
std::atomic<bool> g_haltRequested = false;

// The halt reaches the interpreter on the macro thread itself: the interpreter keeps its state per
// thread, so RexxSetHalt called on any other thread halts nothing. A private real-time signal
// carries the request there. g_haltMutex keeps the thread registered while a signal is sent.
std::mutex g_haltMutex;
bool g_macroThreadSet = false;
pthread_t g_macroThread{};

int haltSignal() { return SIGRTMIN + 1; }

extern "C" void onHaltSignal(int) {
    RexxSetHalt(static_cast<LONG>(getpid()), static_cast<LONG>(syscall(SYS_gettid)));
}

void installHaltHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = onHaltSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(haltSignal(), &action, nullptr);
    });
}

// Registers the calling thread as the one a halt goes to, or clears the registration.
void setMacroThread(bool running) {
    std::lock_guard lock(g_haltMutex);
    g_macroThreadSet = running;
    g_macroThread = running ? pthread_self() : pthread_t{};
}

// A function's reply; an argument it refuses, or memory it cannot have, makes the call incorrect,
// for nothing may be thrown into the interpreter.
rexx::Reply serve(const rexx::RexxFunction& f, rexx::Args args) {
    try {
        return f.serve(args);
    } catch (const rexx::RefusedNumber&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// The one entry point of all 43 functions: the interpreter passes the name as called, which
// selects the function that serves it. A name of no function or a refused call is an
// incorrect call (1).
APIRET APIENTRY KovFunction(PCSZ name, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
    REXXSTRUCT* record = Host();
    // A halted macro stops at its next call with error 40.
    if (record == nullptr || name == nullptr || g_haltRequested.load()) {
        return 1;
    }
    for (const rexx::RexxFunction& f : rexx::Functions()) {
        if (std::strcmp(name, f.name) != 0) {
            continue;
        }
        record->ReturnFlag = 1;
        const rexx::Reply reply = serve(f, rexx::Args(argv, argc));
        if (!reply || result == nullptr || !rexx::SetResult(*result, *reply)) {
            return 1;
        }
        return 0;
    }
    return 1;
}

// The first and second blank-separated words of a command.
std::pair<std::string_view, std::string_view> firstTwoWords(std::string_view command) {
    const auto word = [&command]() {
        const std::size_t start = command.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            command = {};
            return std::string_view();
        }
        command.remove_prefix(start);
        const std::size_t end = std::min(command.find(' '), command.size());
        const std::string_view w = command.substr(0, end);
        command.remove_prefix(end);
        return w;
    };
    const std::string_view first = word();
    return {first, word()};
}

// VISUALMODE ON opens the output window and returns after its first paint; OFF closes it.
bool visualMode(std::string_view mode) {
    REXXSTRUCT& r = *Host();
    if (mode == "ON") {
        r.hevMle->reset();
        r.Queue->post({r.hwnd, kRexxWmCommand, kRexxCmdOutputWindow, 0});
        r.hevMle->wait();
        r.VisualMode = 1;
        return true;
    }
    if (mode == "OFF") {
        rexx::RequestOutputWindow(kRexxWmCommand, kRexxWinClose);
        r.VisualMode = 0;
        return true;
    }
    return false;
}

APIRET APIENTRY KovFuncs(PRXSTRING command, PUSHORT flags, PRXSTRING result) {
    const auto [first, second] = firstTwoWords(command ? rexx::Text(*command) : "");
    const bool ok = Host() != nullptr && first == "VISUALMODE" && visualMode(second);
    *flags = ok ? RXSUBCOM_OK : RXSUBCOM_FAILURE;
    if (!rexx::SetResult(*result, ok ? "" : kCalculationFailure)) {
        result->strlength = 0;
    }
    return 0;
}

// Regina reports errors through the trace output as "Error N running ..." or "Error N.M: ...".
bool isErrorReport(std::string_view line) {
    constexpr std::string_view kPrefix = "Error ";
    return line.starts_with(kPrefix) && line.size() > kPrefix.size() &&
           line[kPrefix.size()] >= '0' && line[kPrefix.size()] <= '9';
}

// Without an output window the line goes to the process's standard output at once (error
// reports of the interpreter to standard error), so the macro never waits for a window.
void writeToConsole(std::string_view line, bool trace) {
    std::FILE* out = trace && isErrorReport(line) ? stderr : stdout;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

LONG APIENTRY KovExit(LONG function, LONG subfunction, PEXIT parameters) {
    if (function != RXSIO || (subfunction != RXSIOSAY && subfunction != RXSIOTRC)) {
        return RXEXIT_NOT_HANDLED;
    }
    // Halted: the interpreter writes the lines itself (its own report of the ending among them);
    // raising an error here would make that report fail in turn.
    if (g_haltRequested.load()) {
        return RXEXIT_NOT_HANDLED;
    }
    REXXSTRUCT* r = Host();
    const std::string_view line =
        rexx::Text(reinterpret_cast<RXSIOSAY_PARM*>(parameters)->rxsio_string);
    if (r == nullptr || r->hwndRexx.load() == 0) {
        writeToConsole(line, subfunction == RXSIOTRC);
        return RXEXIT_HANDLED;
    }
    // The line and its newline are cut to the field.
    std::string text(line.substr(0, kRexxTextSize - 2));
    text += '\n';
    rexx::CopyField(r->MleText, text);
    rexx::RequestOutputWindow(kRexxMsgAppend, 0);
    return RXEXIT_HANDLED;
}

void DeregisterAll() {
    for (const rexx::RexxFunction& f : rexx::Functions()) {
        RexxDeregisterFunction(f.name);
    }
    RexxDeregisterExit(kExit, nullptr);
    RexxDeregisterSubcom(kEnvironment, nullptr);
}

// Registers everything in order; stops at the first failure.
bool RegisterAll() {
    if (RexxRegisterSubcomExe(kEnvironment, KovFuncs, nullptr) != RXSUBCOM_OK) {
        return false;
    }
    if (RexxRegisterExitExe(kExit, KovExit, nullptr) != RXEXIT_OK) {
        return false;
    }
    for (const rexx::RexxFunction& f : rexx::Functions()) {
        if (RexxRegisterFunctionExe(f.name, KovFunction) != RXFUNC_OK) {
            return false;
        }
    }
    return true;
}

void refusalBeep(REXXSTRUCT* record) {
    if (record->pShell != nullptr) {
        record->pShell->beep(100, 100);
    }
}

// The interpreter sets handlers of its own for the termination signals when a macro starts, and
// they would stay after it: the program's dispositions are taken before the run and put back after.
class TerminationDispositions {
public:
    TerminationDispositions() {
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            sigaction(kSignals[i], nullptr, &m_saved[i]);
        }
    }
    ~TerminationDispositions() {
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            sigaction(kSignals[i], &m_saved[i], nullptr);
        }
    }
    TerminationDispositions(const TerminationDispositions&) = delete;
    TerminationDispositions& operator=(const TerminationDispositions&) = delete;

private:
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, 3> m_saved{};
};

// Runs RunFile with the environment and exit registered; frees the result the interpreter
// allocated, whatever the outcome.
MacroResult runMacro(REXXSTRUCT* record) {
    std::string program(record->RunFile, strnlen(record->RunFile, kRexxTextSize));
    char exitName[] = "KOVEXIT";
    RXSYSEXIT exits[] = {{exitName, RXSIO}, {nullptr, RXENDLST}};
    SHORT returnCode = 0;
    RXSTRING result{0, nullptr};
    MacroResult outcome;
    outcome.Started = true;
    if (!MacroFileUsable(program)) {
        outcome.StartRc = -kInitialisationError;
        return outcome;
    }
    const TerminationDispositions dispositions;
    outcome.StartRc =
        static_cast<long>(RexxStart(0, nullptr, program.c_str(), nullptr, kEnvironment,
                                    RXSUBROUTINE, exits, &returnCode, &result));
    outcome.ReturnCode = returnCode;
    if (result.strptr != nullptr) {
        RexxFreeMemory(result.strptr);
    }
    return outcome;
}

}  // namespace

bool MacroFileUsable(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<std::size_t>(st.st_size) <= kMacroFileMaxBytes &&
           ::access(file.c_str(), R_OK) == 0;
}

bool HaltMacro() {
    std::lock_guard lock(g_haltMutex);
    return g_macroThreadSet && pthread_kill(g_macroThread, haltSignal()) == 0;
}

MacroThread::MacroThread(REXXSTRUCT* pKovRexx) : m_record(pKovRexx) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return;
    }
    if (pthread_attr_setstacksize(&attributes, kMacroStackBytes) == 0) {
        m_started = pthread_create(&m_thread, &attributes, &MacroThread::body, this) == 0;
    }
    pthread_attr_destroy(&attributes);
}

MacroThread::~MacroThread() { join(); }

MacroResult MacroThread::join() {
    if (m_started && !m_joined) {
        pthread_join(m_thread, nullptr);
        m_joined = true;
    }
    return m_result;
}

void* MacroThread::body(void* self) {
    MacroThread& thread = *static_cast<MacroThread*>(self);
    thread.m_result = InstallHandler(thread.m_record);
    thread.m_ended = true;
    return nullptr;
}
void RexxHaltMacro() { g_haltRequested = true; }

EventSemaphore& RexxMleSemaphore() {
    static EventSemaphore* semaphore = [] {
        static EventSemaphore s("\\SEM32\\REXXMLE");
        s.post();
        return &s;
    }();
    return *semaphore;
}

MacroResult InstallHandler(REXXSTRUCT* pKovRexx) {
    if (pKovRexx == nullptr || pKovRexx->Queue == nullptr || pKovRexx->hev == nullptr) {
        return {};
    }
    if (g_macroRunning.exchange(true)) {
        refusalBeep(pKovRexx);
        return {};
    }
    if (!RegisterAll()) {
        DeregisterAll();
        refusalBeep(pKovRexx);
        g_macroRunning = false;
        return {};
    }
    rexx::SetHost(pKovRexx);
    pKovRexx->VisualMode = 0;
    pKovRexx->RexxPaint = 0;
    pKovRexx->hevMle = &RexxMleSemaphore();

    installHaltHandler();
    setMacroThread(true);
    const MacroResult outcome = runMacro(pKovRexx);
    setMacroThread(false);

    const int window = pKovRexx->hwndRexx.load();
    if (window != 0) {
        pKovRexx->Queue->post({window, kRexxMsgEnded, 0, 0});
    }
    DeregisterAll();
    rexx::SetHost(nullptr);
    g_haltRequested = false;
    g_macroRunning = false;
    return outcome;
}

}  // namespace kov
