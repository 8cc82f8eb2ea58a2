#pragma once

// Running the kovcli program of the build (KOVCLI_PATH, set by the test's CMakeLists) from a test.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Slurp.h"

namespace kov::test {

// How a kovcli run ended: its exit status (-1 when it did not exit) and what it printed.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `kovcli <arguments>` (quoted for the shell) and collects its standard output; standard
// error is discarded.
inline CliRun RunKovcli(const std::string& arguments) {
    const std::string command = std::string(KOVCLI_PATH) + " " + arguments + " 2>/dev/null";
    CliRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
        run.out += chunk;
    }
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// Runs `kovcli <arguments>` in folder `dir` with the settings file dir/KOV.INI, the trace files
// in `dir`, standard output
// to dir/out.txt and standard error to dir/err.txt. `stdinRedirect` is the shell redirection of
// standard input ("</dev/null", "<in.txt"); empty keeps the test's own. Returns the wait status
// std::system gives.
inline int SystemKovcliIn(const std::filesystem::path& dir, const std::string& arguments,
                          const std::string& stdinRedirect = "") {
    std::string command = "cd '" + dir.string() + "' && KOV_TRACE_DIR=. KOV_INI='" +
                          (dir / "KOV.INI").string() + "' " KOVCLI_PATH " " + arguments;
    if (!stdinRedirect.empty()) {
        command += " " + stdinRedirect;
    }
    command += " >out.txt 2>err.txt";
    return std::system(command.c_str());
}

// SystemKovcliIn with the exit status and both outputs collected.
inline CliRun RunKovcliIn(const std::filesystem::path& dir, const std::string& arguments,
                          const std::string& stdinRedirect = "") {
    const int raw = SystemKovcliIn(dir, arguments, stdinRedirect);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / "out.txt"), slurp(dir / "err.txt")};
}

}  // namespace kov::test
