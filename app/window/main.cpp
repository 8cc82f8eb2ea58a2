// kov: the window program of the workbench.
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "CommandLine.h"
#include "DesktopApplication.h"
#include "KovVersion.h"
#include "Preferences.h"
#include "QtShell.h"
#include "TerminationSignals.h"
#include "WindowProgram.h"

namespace {

bool readable(const std::string& file) {
    std::error_code ec;
    return std::ifstream(file).good() && !std::filesystem::is_directory(file, ec);
}

}  // namespace

int main(int argc, char** argv) {
    const kov::CommandLine line = kov::ParseCommandLine(argc, argv);
    if (!line.error.empty()) {
        std::fprintf(stderr, "kov: %s\n%s", line.error.c_str(), kov::kUsage);
        return 2;
    }
    if (line.version) {
        std::printf("kov %s\n", kov::kVersion);
        return 0;
    }
    if (line.help) {
        std::fputs(kov::kUsage, stdout);
        return 0;
    }
    if (line.macro && !readable(*line.macro)) {
        std::fprintf(stderr, "kov: cannot read the macro file %s\n", line.macro->c_str());
        return 2;
    }

    if (!kov::DisplayAvailable()) {
        return kov::RefuseWithoutDisplay("kov");
    }
    // Before Qt starts any thread, so that every thread inherits the blocked termination signals
    // and only the program's own waiting thread takes them; the running program ends by them.
    std::mutex programMutex;
    kov::WindowProgram* running = nullptr;
    const kov::TerminationSignals termination([&](int signal) {
        std::lock_guard lock(programMutex);
        if (running != nullptr) {
            running->endBySignal(signal);
        }
    });
    const auto setRunning = [&](kov::WindowProgram* program) {
        std::lock_guard lock(programMutex);
        running = program;
    };

    QApplication app(argc, argv);
    kov::IdentifyDesktopProgram(app, "kov");
    // Qt hands the user's locale to the C library; numbers written to files and shown in texts
    // keep the decimal point whatever the locale.
    std::setlocale(LC_NUMERIC, "C");
    // The series named after Qt's options were removed.
    const kov::CommandLine remaining = [&app] {
        const QStringList args = app.arguments();
        std::vector<std::string> bytes;
        for (const QString& a : args) {
            bytes.push_back(a.toLocal8Bit().toStdString());
        }
        std::vector<const char*> pointers;
        for (const std::string& b : bytes) {
            pointers.push_back(b.c_str());
        }
        return kov::ParseCommandLine(static_cast<int>(pointers.size()), pointers.data());
    }();

    int status = 0;
    bool macroLeftRunning = false;
    {
        kov::QtShell shell;
        kov::WindowProgram program(shell, kov::KovIniPath());
        setRunning(&program);
        if (termination.received() != 0) {
            program.endBySignal(termination.received());
        }
        program.start(remaining.series);
        if (line.macro) {
            program.macroOutputToConsole();
            if (line.exitAfterMacro) {
                program.exitAfterMacro();
            }
            const std::string path = std::filesystem::absolute(*line.macro).string();
            if (!program.startMacro(path)) {
                std::fprintf(stderr, "kov: the macro %s could not be started\n", path.c_str());
                if (line.exitAfterMacro) {
                    setRunning(nullptr);
                    return 2;
                }
            }
        }
        status = app.exec();
        setRunning(nullptr);
        macroLeftRunning = program.macroRunning();
        if (macroLeftRunning) {
            std::fflush(stdout);
            std::fflush(stderr);
            // A macro blocked in the interpreter cannot be joined: the process ends without it.
            std::_Exit(status);
        }
    }
    return status;
}
