#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kov {

// The window program's own command line, after Qt's options have been set aside.
struct CommandLine {
    bool version = false;
    bool help = false;
    std::optional<std::string> macro;  // --macro FILE
    bool exitAfterMacro = false;       // --exit
    std::vector<std::string> series;   // what the start-up load gets
    std::string error;                 // not empty: the line is wrong
};

// Reads argv[1 ...]. Qt's own options (-platform NAME, -style NAME, -reverse, ...) are skipped;
// "--" ends the options.
CommandLine ParseCommandLine(int argc, const char* const* argv);

inline constexpr const char* kUsage =
    "usage: kov [--macro FILE [--exit]] [--] [SERIES]\n"
    "  SERIES         a series file loaded at start\n"
    "  --macro FILE   runs the REXX macro FILE after the start-up load\n"
    "  --exit         waits for the macro and its jobs, closes the window and exits with the\n"
    "                 macro's status\n"
    "  --version      prints the version\n"
    "  --help         prints this text\n";

}  // namespace kov
