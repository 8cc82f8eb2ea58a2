// kovcli macro: runs a REXX macro against a windowless workbench.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "Arguments.h"
#include "Cli.h"
#include "HeadlessShell.h"
#include "Preferences.h"
#include "RexxHost.h"
#include "TerminationSignals.h"
#include "Workbench.h"
#include "kovrexx.h"
#ifdef KOV_HAVE_PLOT_OUTPUT
#include "OffscreenOutput.h"
#endif

namespace kovcli {

namespace {

struct MacroOptions {
    std::string file;
    std::string series;
};

void describe(VerbCli& cli, MacroOptions& o) {
    cli.positional("FILE", o.file, "the REXX macro run against a windowless workbench");
    cli.positional("SERIES", o.series, "the series loaded before the macro starts", true);
}

#ifdef KOV_HAVE_KOVREXX
// The interpreter's error "Program interrupted": a halt the macro did not trap.
constexpr long kRexxHaltError = 4;

// Set once a termination signal asked the macro to halt; a pending QUERY then gives up waiting.
std::atomic<bool> g_halting = false;

// Waits for standard input to have something to read; false when a halt came first.
bool awaitInput() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (!g_halting) {
        const int ready = ::poll(&input, 1, 100);
        if (ready != 0) {
            return ready > 0 || errno == EINTR;
        }
    }
    return false;
}

// QUERY on a terminal or a pipe: one line of standard input; an empty line keeps the default,
// end of input (or no input at all) or a halt cancels.
std::optional<std::string> readAnswer(const std::string& prompt, const std::string& def) {
    if (::isatty(STDIN_FILENO) != 0) {
        std::fprintf(stderr, "%s [%s] ", prompt.c_str(), def.c_str());
        std::fflush(stderr);
    }
    std::string line;
    if (!awaitInput() || !std::getline(std::cin, line)) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line.empty() ? def : line;
}

// Hands the halt to the macro once; until a macro runs to receive it, the next call tries again.
void deliverHalt(std::atomic<bool>& delivered) {
    if (!delivered.exchange(true)) {
        delivered = kov::HaltMacro();
    }
}

// A halt ends the jobs too: a macro waiting for one is released with failure, and no worker
// outlives the process.
void endJobs(kov::Workbench& wb) {
    if (wb.jobs().anyActive()) {
        wb.jobs().stopAll();
        wb.macroFailed();
    }
}

// Runs the macro thread while the main thread serves its requests; returns when it has ended.
// SIGINT, SIGTERM and SIGHUP halt the macro (once delivered, never twice, so a macro's halt
// handler runs undisturbed). From then on no job runs: the one the macro was starting when the signal came,
// or one its halt handler asks for, is ended at once, so the process ends soon.
kov::MacroResult serveMacro(kov::Workbench& wb, kov::RexxHost& host,
                            const kov::TerminationSignals& termination,
                            std::atomic<bool>& haltDelivered) {
    kov::MacroThread macroThread(&wb.records().KovRexx);
    if (!macroThread.started()) {
        return {};
    }
    while (!macroThread.ended()) {
        if (const std::optional<kov::Message> m = wb.queue().take(std::chrono::milliseconds(20))) {
            host.handleMessage(*m);
        }
        if (termination.received() != 0) {
            deliverHalt(haltDelivered);
            endJobs(wb);
        }
    }
    const kov::MacroResult result = macroThread.join();
    while (const std::optional<kov::Message> m = wb.queue().tryTake()) {
        host.handleMessage(*m);
    }
    return result;
}
#endif

}  // namespace

std::unique_ptr<VerbCli> makeMacroCli() { return MakeVerbCli<MacroOptions>("macro", describe); }

int runMacro(std::span<char* const> args) {
    const auto cli = MakeVerbCli<MacroOptions>("macro", describe);
    if (const std::optional<int> status = cli->parse(args)) {
        return *status;
    }
#ifndef KOV_HAVE_KOVREXX
    std::fputs("kovcli macro: built without the macro host (no Regina REXX, or KOV_REXX=OFF)\n", stderr);
    return 2;
#else
    const std::string file = cli->options.file;
    if (!kov::MacroFileUsable(file)) {
        std::fprintf(stderr, "kovcli macro: cannot read the macro file %s\n", file.c_str());
        return 2;
    }
    // Before any other thread starts, so that all of them inherit the blocked signals.
    std::atomic<bool> haltDelivered = false;
    const kov::TerminationSignals termination([&haltDelivered](int) {
        g_halting = true;
        deliverHalt(haltDelivered);
    });
    kov::HeadlessShell shell;
    shell.setRecording(false);
    shell.setEchoMessages(true);
    kov::Workbench wb(shell);
    kov::LoadKovIni(wb.records().Pref, kov::KovIniPath(), shell);
    // The client a macro's pictures are drawn at.
    wb.records().PlotData.cxClient = 800;
    wb.records().PlotData.cyClient = 600;
#ifdef KOV_HAVE_PLOT_OUTPUT
    kov::OffscreenOutput output(kov::CurrentPlotPainter(wb.records()));
    wb.setOutput(&output);
#endif
    if (!cli->options.series.empty()) {
        LoadStartupSeries(wb, cli->options.series);
    }
    // The macro thread beeps through a shell of its own, never the main thread's.
    kov::HeadlessShell macroShell;
    macroShell.setRecording(false);
    kov::RexxHost host(wb, readAnswer);
    if (!host.prepare(std::filesystem::absolute(file).string(), macroShell,
                      kov::RexxMleSemaphore())) {
        std::fprintf(stderr, "kovcli macro: the path of %s is too long\n", file.c_str());
        return 2;
    }
    const kov::MacroResult result = termination.received() != 0
                                        ? kov::MacroResult{true, -kRexxHaltError, 0}
                                        : serveMacro(wb, host, termination, haltDelivered);
    // Jobs the macro left running may finish, unless a signal says to end now.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (termination.received() == 0 && !wb.runUntilIdle(std::chrono::milliseconds(100)) &&
           std::chrono::steady_clock::now() < deadline) {
    }
    endJobs(wb);
    wb.close();
    std::fflush(stdout);
    if (!result.Started) {
        std::fputs("kovcli macro: the macro functions could not be registered\n", stderr);
        return 2;
    }
    if (termination.received() != 0 && result.StartRc == -kRexxHaltError) {
        return termination.exitStatus();
    }
    if (result.StartRc != 0) {
        std::fprintf(stderr, "kovcli macro: %s ended with REXX error %ld\n", file.c_str(),
                     -result.StartRc);
        return result.StartRc < 0 ? static_cast<int>(-result.StartRc) : 2;
    }
    // A process status holds 0 … 255; a return code outside that range must not wrap round to
    // 0 and report a failed macro as a success.
    return result.ReturnCode >= 0 && result.ReturnCode <= 255 ? static_cast<int>(result.ReturnCode)
                                                              : 255;
#endif
}

}  // namespace kovcli
