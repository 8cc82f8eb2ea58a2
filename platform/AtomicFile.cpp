#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <random>
#include <string_view>
#include <tuple>
#include <utility>

namespace kov {

namespace {

// The links a name may pass through before it counts as a loop, as the system's own limit.
constexpr int kMaxLinks = 40;
// The temporary name keeps this much of the target's name, so it stays within NAME_MAX.
constexpr std::size_t kKeptNameBytes = 200;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links until a name that is none (or does not exist); a relative link is
// taken from the folder that holds it. A loop ends at the last name reached, whose replacement
// then fails or replaces the link, as a plain open would fail.
std::string FollowLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        std::array<char, 4096> link{};
        const ssize_t n = readlink(path.c_str(), link.data(), link.size() - 1);
        if (n <= 0) {
            return path;
        }
        std::string next(link.data(), static_cast<std::size_t>(n));
        path = next.front() == '/' ? next : FolderOf(path) + "/" + next;
    }
    return path;
}

std::string RandomSuffix() {
    static constexpr std::string_view kChars =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
    std::string s(8, 'x');
    for (char& c : s) {
        c = kChars[pick(source)];
    }
    return s;
}

// Creates a new file of a unique name beside `target`; the umask applies to its 0666 as to any
// new file. Returns the descriptor (-1 on failure) and sets `name`.
int CreateBeside(const std::string& target, std::string& name) {
    const std::string stem = FolderOf(target) + "/." + NameOf(target).substr(0, kKeptNameBytes);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + "." + RandomSuffix() + ".tmp";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// The named temporaries being written, for a termination signal to remove on the way out. The
// signal is process-wide, so this table is too: fixed slots an async-signal handler can read.
constexpr int kPendingSlots = 16;
enum SlotState : int { kFree, kClaimed, kNamed };
struct PendingName {
    std::atomic<int> state = kFree;
    std::array<char, 4096> path{};
};
std::array<PendingName, kPendingSlots> g_pending;

extern "C" void RemovePendingAndEnd(int signal) {
    for (PendingName& slot : g_pending) {
        if (slot.state.load() == kNamed) {
            unlink(slot.path.data());
        }
    }
    ::signal(signal, SIG_DFL);
    raise(signal);
}

// Where INT, TERM and HUP would end the process at once, they first remove the temporaries. A
// program that handles them itself (or ignores them) keeps its own disposition.
void InstallRemovalOnSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction current {};
            if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
                (current.sa_flags & SA_SIGINFO) == 0) {
                struct sigaction removal {};
                removal.sa_handler = RemovePendingAndEnd;
                sigemptyset(&removal.sa_mask);
                sigaction(signal, &removal, nullptr);
            }
        }
    });
}

// Enters a named temporary in the table; the slot's number, or -1 when the table is full.
int RegisterPending(const std::string& name) {
    if (name.size() >= std::tuple_size_v<decltype(PendingName::path)>) {
        return -1;
    }
    InstallRemovalOnSignals();
    for (int i = 0; i < kPendingSlots; ++i) {
        int expected = kFree;
        if (g_pending[i].state.compare_exchange_strong(expected, kClaimed)) {
            std::memcpy(g_pending[i].path.data(), name.c_str(), name.size() + 1);
            g_pending[i].state = kNamed;
            return i;
        }
    }
    return -1;
}

void ReleasePending(int slot) {
    if (slot >= 0) {
        g_pending[slot].state = kFree;
    }
}

// Opens an unnamed file in the target's folder: a save that no one finishes (the process killed
// halfway) then leaves nothing behind. -1 where the file system has no such files.
int CreateUnnamedBeside(const std::string& target) {
    // The name is given through /proc at the end; without it the file could never be linked.
    if (access("/proc/self/fd", X_OK) != 0) {
        return -1;
    }
    return open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// Gives the unnamed file behind `fd` a unique name beside `target`, for the rename into place.
bool LinkBeside(int fd, const std::string& target, std::string& name) {
    const std::string open = "/proc/self/fd/" + std::to_string(fd);
    const std::string stem = FolderOf(target) + "/." + NameOf(target).substr(0, kKeptNameBytes);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + "." + RandomSuffix() + ".tmp";
        if (linkat(AT_FDCWD, open.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    name.clear();
    return false;
}

// Makes the rename itself durable; a folder that cannot be synced leaves the file written.
void SyncFolder(const std::string& path) {
    const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : m_final(FollowLinks(std::move(target))) {
    struct stat existing {};
    const bool exists = stat(m_final.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        return;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or pipe (/dev/stdout, a FIFO) is written in place: there is no file to keep.
        m_direct = true;
        m_stream = std::fopen(m_final.c_str(), "wb");
        return;
    }
    // A file the user may not write stays as it is, as a plain open would refuse it.
    if (exists && access(m_final.c_str(), W_OK) != 0) {
        return;
    }
    int fd = CreateUnnamedBeside(m_final);
    m_unnamed = fd >= 0;
    if (!m_unnamed) {
        fd = CreateBeside(m_final, m_temporary);
        if (fd >= 0) {
            m_pendingSlot = RegisterPending(m_temporary);
        }
    }
    if (fd < 0) {
        return;
    }
    if (exists) {
        fchmod(fd, existing.st_mode & 07777);
        // Keeping another owner needs privilege; without it the writer owns the new file.
        [[maybe_unused]] const int owned = fchown(fd, existing.st_uid, existing.st_gid);
    }
    m_stream = fdopen(fd, "wb");
    if (!m_stream) {
        close(fd);
        removeTemporary();
    }
}

void AtomicFile::removeTemporary() {
    if (!m_temporary.empty()) {
        unlink(m_temporary.c_str());
    }
    releaseTemporary();
}

void AtomicFile::releaseTemporary() {
    ReleasePending(m_pendingSlot);
    m_pendingSlot = -1;
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
        if (!m_direct) {
            removeTemporary();
        }
    }
}

WriteOutcome AtomicFile::commit() {
    if (!m_stream) {
        return WriteOutcome::CannotCreate;
    }
    bool ok = !m_failed && std::ferror(m_stream) == 0 && std::fflush(m_stream) == 0 &&
              (m_direct || fsync(fileno(m_stream)) == 0);
    // The unnamed file gets its name only now that it is complete.
    ok = ok && (!m_unnamed || LinkBeside(fileno(m_stream), m_final, m_temporary));
    ok = std::fclose(m_stream) == 0 && ok;
    m_stream = nullptr;
    if (m_direct) {
        return ok ? WriteOutcome::Written : WriteOutcome::CannotWrite;
    }
    if (ok && std::rename(m_temporary.c_str(), m_final.c_str()) == 0) {
        releaseTemporary();
        SyncFolder(m_final);
        return WriteOutcome::Written;
    }
    removeTemporary();
    return WriteOutcome::CannotWrite;
}

WriteOutcome WriteFileAtomically(const std::string& target,
                                 const std::function<bool(std::FILE*)>& write) {
    AtomicFile file(target);
    if (file.stream() && !write(file.stream())) {
        file.fail();
    }
    return file.commit();
}

bool WriteAll(std::FILE* f, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

bool WriteFileReplacing(const std::filesystem::path& target, std::string_view bytes,
                        std::string& reason) {
    int failure = 0;
    errno = 0;
    const WriteOutcome outcome = WriteFileAtomically(target.string(), [&](std::FILE* f) {
        if (WriteAll(f, bytes)) {
            return true;
        }
        failure = errno;
        return false;
    });
    if (outcome == WriteOutcome::Written) {
        return true;
    }
    const int code = failure != 0 ? failure : errno;
    reason = std::strerror(code != 0 ? code : EIO);
    return false;
}

}  // namespace kov
