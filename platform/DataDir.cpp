/*
 * Walks upward from the executable's folder and returns the first existing "share/kovalin" folder;
 * DataDir feeds it the path Linux reports for the running process, and a failed link read gives an
 * empty path.
 */
#include "DataDir.h"

#include <system_error>

namespace kov {

namespace {

constexpr int kParentsSearched = 3;

}  // namespace

std::filesystem::path FindDataDir(const std::filesystem::path& program) {
    std::filesystem::path dir = program.parent_path();
    // The bound is inclusive, so four folders are tried: for /opt/k/bin/app these are /opt/k/bin,
    // /opt/k, /opt and /.
    for (int level = 0; level <= kParentsSearched && !dir.empty(); ++level) {
        const std::filesystem::path candidate = dir / "share" / "kovalin";
        std::error_code ec;
        if (std::filesystem::is_directory(candidate, ec)) {
            return candidate;
        }
        // The root is its own parent, so without this stop it would be searched again.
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

}  // namespace kov
