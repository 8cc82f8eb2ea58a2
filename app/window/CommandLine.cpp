/*
 * Sorts the arguments in one pass into the program's own switches, Qt options to skip, and series
 * names. A wrong option ends the pass at once with the fields read so far still set, so error has
 * to be looked at before the rest.
 */
#include "CommandLine.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kov {

namespace {

// Qt's options that take a value, and those that do not (one or two leading dashes).
constexpr std::array<std::string_view, 15> kQtValueOptions = {
    "platform", "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "geometry", "qwindowtitle",       "title",         "qwindowicon", "display",
    "style",    "stylesheet",         "session",       "name",    "visual"};
constexpr std::array<std::string_view, 5> kQtFlags = {"reverse", "widgetcount", "nograb",
                                                       "dograb", "sync"};

// The argument must start with a dash, which the caller has checked. "-style" and "--style" both
// give "style".
std::string_view optionName(std::string_view arg) {
    arg.remove_prefix(1);
    if (!arg.empty() && arg.front() == '-') {
        arg.remove_prefix(1);
    }
    return arg;
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An empty argument and a lone "-" count as series, as does everything after "--".
        if (!options || arg.empty() || arg.front() != '-' || arg == "-") {
            line.series.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options = false;
        } else if (arg == "--version") {
            line.version = true;
        } else if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--exit") {
            line.exitAfterMacro = true;
        } else if (arg == "--macro") {
            if (i + 1 >= argc) {
                line.error = "--macro needs a FILE";
                return line;
            }
            // The next argument is taken whatever it looks like: "--macro --exit" names a file
            // "--exit".
            line.macro = argv[++i];
        } else if (listed(kQtValueOptions, optionName(arg))) {
            // Steps over the value, which would otherwise be read as a series.
            ++i;
        } else if (!listed(kQtFlags, optionName(arg)) &&
                   !optionName(arg).starts_with("qmljsdebugger")) {
            line.error = "unknown option " + std::string(arg);
            return line;
        }
    }
    // Checked after the loop, so --exit may come before --macro.
    if (line.exitAfterMacro && !line.macro) {
        line.error = "--exit needs --macro";
    }
    return line;
}

}  // namespace kov
