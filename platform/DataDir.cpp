/*
 * Locates two folders by separate routes: the shared data by walking up from the running
 * executable, and the trace folder from environment variables. Neither keeps state between calls.
 * The data search only tests folders and gives an empty path when it finds nothing, while the
 * trace route also creates its folder when that is missing.
 */
#include "DataDir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <system_error>

namespace kov {

namespace {

constexpr int kParentsSearched = 3;

// A variable set to nothing counts as unset, so the next choice gets its turn.
std::filesystem::path FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path{};
}

// The trace folder before it is made: an explicit folder, the state folder, or the home's.
std::filesystem::path ChosenTraceDir() {
    if (std::filesystem::path dir = FromEnvironment("KOV_TRACE_DIR"); !dir.empty()) {
        return dir;
    }
    if (const std::filesystem::path state = FromEnvironment("XDG_STATE_HOME"); !state.empty()) {
        return state / "kovalin";
    }
    const std::filesystem::path home = FromEnvironment("HOME");
    return (home.empty() ? std::filesystem::temp_directory_path() : home) / ".local" / "state" /
           "kovalin";
}

}  // namespace

std::filesystem::path FindDataDir(const std::filesystem::path& program) {
    std::filesystem::path dir = program.parent_path();
    // Level 0 is the program's own folder, so at most four are tried: for /opt/k/bin/prog they are
    // /opt/k/bin, /opt/k, /opt and the root.
    for (int level = 0; level <= kParentsSearched && !dir.empty(); ++level) {
        const std::filesystem::path candidate = dir / "share" / "kovalin";
        std::error_code ec;
        if (std::filesystem::is_directory(candidate, ec)) {
            return candidate;
        }
        // The root is its own parent; going on would test it again.
        if (dir == dir.root_path()) {
            break;
        }
        dir = dir.parent_path();
    }
    return {};
}

std::filesystem::path DataDir() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : FindDataDir(program);
}

std::filesystem::path TraceDir() {
    const std::filesystem::path dir = ChosenTraceDir();
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        // Parents as the user's umask makes them; the folder itself private to the user.
        std::filesystem::create_directories(dir.parent_path(), ec);
        ::mkdir(dir.c_str(), 0700);
    }
    return dir;
}

std::filesystem::path TracePath(std::string_view name) { return TraceDir() / name; }

}  // namespace kov
