/*
 * Runs macro files on one background thread and opens macro sources in the user's editor. start()
 * asks for a file and hands it to launch(), which has the shared KovRexx record prepared before
 * the thread's body gets it. The main thread raises m_running, the macro thread lowers it, and
 * start() and stop() go by it. While a macro winds down, stop() must keep answering the queue,
 * because the macro may be blocked on a semaphore posted from this side.
 */
#include "MacroCommands.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "JobHelpers.h"
#include "Workbench.h"

namespace kov {

std::string RexxFilePattern(const std::string& MacroPath) {
    return FolderPattern(MacroPath, "*.cmd *.rex *.rexx");
}

std::optional<std::string> ChooseRexxFile(Workbench& wb) {
    std::optional<std::string> chosen = wb.shell().fileDialog(
        "Open a REXX File", RexxFilePattern(wb.records().Pref.MacroPath), false);
    // The longest path accepted has kRexxTextSize - 1 characters, which leaves room for the
    // closing zero in RunFile. To the caller a longer one looks like a cancel.
    if (!chosen || chosen->size() >= kRexxTextSize) {
        return std::nullopt;
    }
    return chosen;
}

namespace {

using R = CommandResult;

R startEditor(Workbench& wb, const std::string& file) {
    if (!wb.shell().startProgram(wb.records().Pref.Editor, {file})) {
        wb.shell().beep(1000, 1000);
        return R::Refused;
    }
    return R::Done;
}

void clearRunFile(Workbench& wb) {
    char* runFile = wb.records().KovRexx.RunFile;
    std::fill(runFile, runFile + kRexxTextSize, '\0');
}

// 621: the editor on a chosen macro.
R editRexxFile(Workbench& wb) {
    clearRunFile(wb);
    const std::optional<std::string> file = ChooseRexxFile(wb);
    return file ? startEditor(wb, *file) : R::Refused;
}

// 622: the editor on MacroPath/"NewFile", made empty when missing (an existing one is kept
// whole): an opener cannot open a file that does not exist.
R newRexxFile(Workbench& wb) {
    clearRunFile(wb);
    std::string file = wb.records().Pref.MacroPath;
    // "/m" and "/m/" both give "/m/NewFile"; an empty MacroPath gives "NewFile" in the current
    // directory.
    if (!file.empty() && file.back() != '/') {
        file += '/';
    }
    file += "NewFile";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
    }
    return startEditor(wb, file);
}

}  // namespace

void RegisterMacroEditCommands(Registry& r) {
    r.addCommand(621, [](Workbench& wb, std::intptr_t) { return editRexxFile(wb); });
    r.addCommand(622, [](Workbench& wb, std::intptr_t) { return newRexxFile(wb); });
}

MacroRunner::MacroRunner(Workbench& wb, Prepare prepare, Body body, Halt halt)
    : m_wb(wb), m_prepare(std::move(prepare)), m_body(std::move(body)), m_halt(std::move(halt)) {}

// Destroying a std::thread that is still joinable ends the program, so it is joined first.
MacroRunner::~MacroRunner() { stop(); }

void MacroRunner::attach(Registry& registry) {
    // The command holds a pointer to this runner, which must therefore outlive any call of 617.
    registry.addCommand(617, [this](Workbench&, std::intptr_t) { return start(); });
}

CommandResult MacroRunner::start() {
    // While a macro runs, a post after this command would release whatever request the macro
    // waits for: the refusal and the start both report as Started, which posts nothing.
    if (m_running.load()) {
        m_wb.shell().beep(100, 100);
        return R::Started;
    }
    const std::optional<std::string> file = ChooseRexxFile(m_wb);
    if (!file) {
        return R::Refused;
    }
    const Launch launched = launch(*file);
    if (launched == Launch::NoThread) {
        m_wb.shell().beep(1000, 1000);
    }
    return launched == Launch::Started ? R::Started : R::Refused;
}

MacroRunner::Launch MacroRunner::launch(const std::string& file) {
    if (m_running.load()) {
        return Launch::Refused;
    }
    // A macro that ended by itself leaves its thread joinable, and assigning a new std::thread
    // over it would terminate the program.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (!m_prepare(file)) {
        return Launch::Refused;
    }
    REXXSTRUCT* rexx = &m_wb.records().KovRexx;
    // Raised before the thread exists: set afterwards, it could overwrite the false of a macro
    // that has already ended, and the runner would stay busy for good.
    m_running = true;
    try {
        m_thread = std::thread([this, rexx] {
            m_body(rexx);
            m_running = false;
        });
    } catch (const std::system_error&) {
        m_running = false;
        return Launch::NoThread;
    }
    return Launch::Started;
}

void MacroRunner::stop() {
    if (m_running.load()) {
        using Clock = std::chrono::steady_clock;
        constexpr auto kHaltAgain = std::chrono::milliseconds(100);
        auto halted = Clock::now();
        if (m_halt) {
            m_halt();
        }
        // The request the macro waits for, and every one it makes until it has stopped, fails.
        m_wb.macroFailed();
        while (m_running.load()) {
            // take() below waits up to 10 ms, so with an empty queue about ten rounds pass between
            // two halts.
            if (m_halt && Clock::now() - halted >= kHaltAgain) {
                m_halt();
                halted = Clock::now();
            }
            if (const std::optional<Message> m =
                    m_wb.queue().take(std::chrono::milliseconds(10))) {
                // Messages taken here are not carried out: one for the main window counts as a
                // failed request, and for another target hevMle is posted, if set, to end a wait
                // on it.
                if (m->target == kMainWindow) {
                    m_wb.macroFailed();
                } else if (REXXSTRUCT& r = m_wb.records().KovRexx; r.hevMle) {
                    r.hevMle->post();
                }
            }
        }
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

}  // namespace kov
