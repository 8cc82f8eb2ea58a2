#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>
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
    const int fd = CreateBeside(m_final, m_temporary);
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
        unlink(m_temporary.c_str());
    }
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
        if (!m_direct) {
            unlink(m_temporary.c_str());
        }
    }
}

WriteOutcome AtomicFile::commit() {
    if (!m_stream) {
        return WriteOutcome::CannotCreate;
    }
    bool ok = !m_failed && std::ferror(m_stream) == 0 && std::fflush(m_stream) == 0 &&
              (m_direct || fsync(fileno(m_stream)) == 0);
    ok = std::fclose(m_stream) == 0 && ok;
    m_stream = nullptr;
    if (m_direct) {
        return ok ? WriteOutcome::Written : WriteOutcome::CannotWrite;
    }
    if (ok && std::rename(m_temporary.c_str(), m_final.c_str()) == 0) {
        SyncFolder(m_final);
        return WriteOutcome::Written;
    }
    unlink(m_temporary.c_str());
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
