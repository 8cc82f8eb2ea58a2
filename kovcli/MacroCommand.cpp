// kovcli macro: runs a REXX macro against a windowless workbench.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "HeadlessShell.h"
#include "Preferences.h"
#include "RexxHost.h"
#include "Workbench.h"
#include "kovrexx.h"
#ifdef KOV_HAVE_OUTPUTWIN
#include "OffscreenOutput.h"
#endif

namespace kovcli {

namespace {

constexpr char kUsage[] = "usage: kovcli macro FILE [SERIES]\n";

// QUERY on a terminal or a pipe: one line of standard input; an empty line keeps the default,
// end of input (or no input at all) cancels.
std::optional<std::string> readAnswer(const std::string& prompt, const std::string& def) {
    if (::isatty(STDIN_FILENO) != 0) {
        std::fprintf(stderr, "%s [%s] ", prompt.c_str(), def.c_str());
        std::fflush(stderr);
    }
    std::string line;
    if (!std::getline(std::cin, line)) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line.empty() ? def : line;
}

#ifdef KOV_HAVE_KOVREXX
// Runs the macro thread while the main thread serves its requests; returns when it has ended.
kov::MacroResult serveMacro(kov::Workbench& wb, kov::RexxHost& host) {
    std::atomic<bool> ended = false;
    kov::MacroResult result;
    std::jthread macroThread([&] {
        result = kov::InstallHandler(&wb.records().KovRexx);
        ended = true;
    });
    while (!ended) {
        if (const std::optional<kov::Message> m = wb.queue().take(std::chrono::milliseconds(20))) {
            host.handleMessage(*m);
        }
    }
    macroThread.join();
    while (const std::optional<kov::Message> m = wb.queue().tryTake()) {
        host.handleMessage(*m);
    }
    return result;
}
#endif

}  // namespace

int runMacro(std::span<char* const> args) {
    if (args.empty() || args.size() > 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
#ifndef KOV_HAVE_KOVREXX
    std::fputs("kovcli macro: built without the macro host (KOV_REXX=OFF)\n", stderr);
    return 2;
#else
    const std::string file = args[0];
    if (!std::ifstream(file) || std::filesystem::is_directory(file)) {
        std::fprintf(stderr, "kovcli macro: cannot read the macro file %s\n", file.c_str());
        return 2;
    }
    kov::HeadlessShell shell;
    shell.setEchoMessages(true);
    kov::Workbench wb(shell);
    kov::LoadKovIni(wb.records().Pref, kov::KovIniPath(), shell);
    // The client a macro's pictures are drawn at.
    wb.records().PlotData.cxClient = 800;
    wb.records().PlotData.cyClient = 600;
#ifdef KOV_HAVE_OUTPUTWIN
    kov::OffscreenOutput output([&wb](QPainter& painter, int cx, int cy) {
        kov::PaintPlotOutline(painter, wb.records().PlotData, cx, cy);
    });
    wb.setOutput(&output);
#endif
    if (args.size() == 2) {
        wb.startupArguments({args[1]});
        wb.processMessages();
    }
    // The macro thread beeps through a shell of its own, never the main thread's.
    kov::HeadlessShell macroShell;
    kov::RexxHost host(wb, readAnswer);
    if (!host.prepare(std::filesystem::absolute(file).string(), macroShell,
                      kov::RexxMleSemaphore())) {
        std::fprintf(stderr, "kovcli macro: the path of %s is too long\n", file.c_str());
        return 2;
    }
    const kov::MacroResult result = serveMacro(wb, host);
    wb.runUntilIdle(std::chrono::minutes(10));
    wb.close();
    std::fflush(stdout);
    if (!result.Started) {
        std::fputs("kovcli macro: the macro functions could not be registered\n", stderr);
        return 2;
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
