// The macro host: registration, the macro run, the subcommand environment "KOVFUNCS" and the
// output exit "KOVEXIT".

#include "kovrexx.h"

#include <sys/stat.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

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

// Opens the output window (or raises the open one) and returns after its first paint.
void openOutputWindow(REXXSTRUCT& r) {
    r.hevMle->reset();
    r.Queue->post({r.hwnd, kRexxWmCommand, kRexxCmdOutputWindow, 0});
    r.hevMle->wait();
}

// VISUALMODE ON opens the output window and returns after its first paint; OFF closes it.
bool visualMode(std::string_view mode) {
    REXXSTRUCT& r = *Host();
    if (mode == "ON") {
        openOutputWindow(r);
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

// A SAY line or an interpreter report (`trace`): into the output window when the program has
// one (opened for the first line), to the console when asked or when no window could take it.
void writeOutputLine(REXXSTRUCT* r, std::string_view line, bool trace) {
    if (r != nullptr && r->OutputWindow && r->hwndRexx.load() == 0) {
        openOutputWindow(*r);
    }
    if (r == nullptr || r->hwndRexx.load() == 0) {
        writeToConsole(line, trace);
        return;
    }
    if (r->OutputConsole) {
        writeToConsole(line, trace);
    }
    // The line and its newline are cut to the field.
    std::string text(line.substr(0, kRexxTextSize - 2));
    text += '\n';
    rexx::CopyField(r->MleText, text);
    rexx::RequestOutputWindow(kRexxMsgAppend, 0);
}

// The interpreter recurses on the machine stack of the macro thread: a macro calling itself
// without end would overflow it and take the whole program down. A band of pages well above the
// stack's end (wider than any frame, so no call steps over it) is made a tripwire; the fault of touching it halts the macro as the user's break
// would (the page is opened again and the interrupted instruction goes on, with the reserve below
// still to spare), and the run ends with error 11.
constexpr long kRecursionError = 11;
constexpr char kRecursionReport[] = "Error 11: macro recursion too deep";
// The stack kept below the tripwire: enough for the interpreter to reach its next clause.
constexpr std::size_t kMinReserve = std::size_t{1} << 20;
constexpr std::size_t kTripwireBytes = std::size_t{256} << 10;
constexpr std::size_t kSignalStackBytes = std::size_t{64} << 10;

struct Tripwire {
    char* page = nullptr;  // the band's first page
    std::size_t pageBytes = 0;
    std::atomic<bool> tripped = false;
};
thread_local Tripwire* t_tripwire = nullptr;
struct sigaction g_previousSegv {};

void openPage(const Tripwire& wire) {
    mprotect(wire.page, wire.pageBytes, PROT_READ | PROT_WRITE);
}

extern "C" void onSegv(int signal, siginfo_t* info, void* context) {
    Tripwire* wire = t_tripwire;
    const char* address = static_cast<const char*>(info->si_addr);
    if (wire != nullptr && address >= wire->page && address < wire->page + wire->pageBytes) {
        openPage(*wire);
        wire->tripped = true;
        onHaltSignal(signal);
        return;
    }
    // Any other fault goes to whatever handled faults before, or ends the process as it would.
    if ((g_previousSegv.sa_flags & SA_SIGINFO) != 0 && g_previousSegv.sa_sigaction != nullptr) {
        g_previousSegv.sa_sigaction(signal, info, context);
        return;
    }
    const auto previous = g_previousSegv.sa_handler;
    ::signal(SIGSEGV, previous == SIG_IGN || previous == nullptr ? SIG_DFL : previous);
}

void installTripwireHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = onSegv;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, &g_previousSegv);
    });
}

// Lays the tripwire in the calling thread's stack while it lives; none when the stack's extent
// is unknown or its pages cannot be protected.
class StackTripwire {
public:
    StackTripwire() {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
            return;
        }
        void* low = nullptr;
        std::size_t size = 0;
        const bool known = pthread_attr_getstack(&attributes, &low, &size) == 0;
        pthread_attr_destroy(&attributes);
        const long page = sysconf(_SC_PAGESIZE);
        const std::size_t reserve = std::max(kMinReserve, size / 8);
        if (!m_signalStack.installed() || !known || low == nullptr || page <= 0 ||
            size < 2 * reserve + kTripwireBytes) {
            return;
        }
        const auto pageBytes = static_cast<std::uintptr_t>(page);
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(low) + reserve;
        m_wire.page = reinterpret_cast<char*>(at - at % pageBytes);
        m_wire.pageBytes = kTripwireBytes;
        installTripwireHandler();
        if (mprotect(m_wire.page, m_wire.pageBytes, PROT_NONE) == 0) {
            t_tripwire = &m_wire;
        }
    }
    ~StackTripwire() {
        if (t_tripwire == &m_wire) {
            t_tripwire = nullptr;
            openPage(m_wire);  // the stack may serve another thread after this one
        }
    }
    StackTripwire(const StackTripwire&) = delete;
    StackTripwire& operator=(const StackTripwire&) = delete;
    bool tripped() const { return m_wire.tripped.load(); }

private:
    // The fault of the tripwire is taken on a stack of its own: the kernel cannot lay the
    // signal's frame on pages that are closed.
    class SignalStack {
    public:
        SignalStack() : m_memory(kSignalStackBytes) {
            stack_t stack{};
            stack.ss_sp = m_memory.data();
            stack.ss_size = m_memory.size();
            m_installed = sigaltstack(&stack, &m_previous) == 0;
        }
        ~SignalStack() {
            if (m_installed) {
                sigaltstack(&m_previous, nullptr);
            }
        }
        SignalStack(const SignalStack&) = delete;
        SignalStack& operator=(const SignalStack&) = delete;
        bool installed() const { return m_installed; }

    private:
        std::vector<char> m_memory;
        stack_t m_previous{};
        bool m_installed = false;
    };

    SignalStack m_signalStack;
    Tripwire m_wire;
};

// True once the running macro's recursion tripped the wire.
bool recursionHalted() { return t_tripwire != nullptr && t_tripwire->tripped.load(); }

LONG APIENTRY KovExit(LONG function, LONG subfunction, PEXIT parameters) {
    if (function != RXSIO || (subfunction != RXSIOSAY && subfunction != RXSIOTRC)) {
        return RXEXIT_NOT_HANDLED;
    }
    // The halt's report would trace every level of the recursion; error 11 says it in one line.
    if (subfunction == RXSIOTRC && recursionHalted()) {
        return RXEXIT_HANDLED;
    }
    // Halted: the interpreter writes the lines itself (its own report of the ending among them);
    // raising an error here would make that report fail in turn.
    if (g_haltRequested.load()) {
        return RXEXIT_NOT_HANDLED;
    }
    const std::string_view line =
        rexx::Text(reinterpret_cast<RXSIOSAY_PARM*>(parameters)->rxsio_string);
    writeOutputLine(Host(), line, subfunction == RXSIOTRC);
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
    const StackTripwire tripwire;
    outcome.StartRc =
        static_cast<long>(RexxStart(0, nullptr, program.c_str(), nullptr, kEnvironment,
                                    RXSUBROUTINE, exits, &returnCode, &result));
    outcome.ReturnCode = returnCode;
    if (tripwire.tripped()) {
        outcome.StartRc = -kRecursionError;
        writeOutputLine(record, kRecursionReport, true);
    }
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

std::string InterpreterVersion() {
    // The integer part in the higher bytes, the two-digit fraction in the lowest.
    const unsigned long version = ReginaVersion(nullptr);
    char text[32];
    std::snprintf(text, sizeof text, "%lu.%02lu", version >> 8, version & 0xFFU);
    return text;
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
