#pragma once

// A folder where a file cannot grow beyond a small size, as on a full disk.

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "TempDir.h"

namespace kov::test {

// Run as root, a tmpfs of `capacity` bytes is mounted on a fresh folder; otherwise the folder is
// an ordinary one and the process's file-size limit (RLIMIT_FSIZE, inherited by the programs a
// test starts) is lowered to `capacity` for the scope, with SIGXFSZ ignored so that a write
// beyond it fails (EFBIG) instead of ending the process. Either way a write that takes a file
// past `capacity` fails; write the small files a test needs before the big one.
class FullDisk {
public:
    explicit FullDisk(std::size_t capacity = 64 * 1024) {
        if (m_path.empty()) {
            return;
        }
        const std::string size = "size=" + std::to_string(capacity);
        m_mounted = geteuid() == 0 && mount("tmpfs", m_path.c_str(), "tmpfs", 0, size.c_str()) == 0;
        if (!m_mounted) {
            getrlimit(RLIMIT_FSIZE, &m_saved);
            rlimit lowered = m_saved;
            lowered.rlim_cur = capacity;
            m_oldHandler = signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &lowered);
        }
    }
    ~FullDisk() {
        if (m_mounted) {
            umount2(m_path.c_str(), MNT_DETACH);
        } else if (!m_path.empty()) {
            setrlimit(RLIMIT_FSIZE, &m_saved);
            signal(SIGXFSZ, m_oldHandler);
        }
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    std::string file(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& path() const { return m_path; }
    // The names in the folder, to show that no temporary file was left behind.
    std::size_t fileCount() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_path)) {
            ++n;
        }
        return n;
    }

private:
    TempDir m_dir{"kovfull"};  // removed after the destructor has unmounted it
    std::filesystem::path m_path = m_dir.path();
    bool m_mounted = false;
    rlimit m_saved{};
    sighandler_t m_oldHandler = SIG_DFL;
};

}  // namespace kov::test
