/*
 * Reads small text files within limits and replaces them whole, with a lock and a check on where
 * settings may be written. A replacement is built in a temporary file beside the target and
 * renamed over it, so a reader finds the old or the new content, not a mixture. ReplaceTextFile()
 * neither takes the lock nor runs the check; a caller that needs them uses FileLock and
 * SettingsWriteRefusal() first.
 */
#include "SettingsFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "RegularFile.h"

namespace kov {

namespace {

// Closes a descriptor at the end of its scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // A copy would close the same descriptor twice.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// write() may take just part of the text: if 4 of 10 bytes went out, the next round sends 6 from
// offset 4. Empty text succeeds without a write.
bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// stat() follows links, so a link to a regular file counts; a missing file does not.
bool IsRegularFile(const std::filesystem::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::vector<std::string>> ReadTextLines(const std::filesystem::path& file,
                                                      const TextLimits& limits) {
    std::uintmax_t size = 0;
    Fd in(OpenRegularFile(file, &size));
    // The size at opening turns a large file away before anything is read.
    if (in.fd < 0 || size > limits.maxBytes) {
        return std::nullopt;
    }
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(in.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(n));
        if (text.size() > limits.maxBytes) {
            return std::nullopt;  // grew while being read
        }
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A final newline adds no extra line: "a\nb\n" and "a\nb" both give two lines, "a\n\nb" gives
    // three, and an empty file gives an empty list.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        // One overlong line rejects the whole file; the newline is not counted.
        if (end - start > limits.maxLine) {
            return std::nullopt;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Locks a separate file, because ReplaceTextFile() puts a new file in place of the old one and a
// lock on the old one would no longer guard the path.
FileLock::FileLock(const std::filesystem::path& file) {
    std::filesystem::path lockFile = file;
    lockFile += ".lock";
    m_fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        return;
    }
    struct stat st {};
    // Stays -1 when the opened file is not a regular one, so the descriptor is closed below and
    // m_fd ends negative, as after a failed open.
    int rc = -1;
    if (::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Waits as long as another holder keeps the lock; a signal only restarts the wait.
        while ((rc = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
    }
    if (rc != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

// The .lock file stays on disk. Deleting it could leave a waiting process and a newcomer holding
// locks on two different files.
FileLock::~FileLock() {
    if (m_fd >= 0) {
        ::close(m_fd);  // releases the lock
    }
}

namespace {

// The nearest folder of `path` that exists (`path` itself when it does).
std::filesystem::path existingAncestor(std::filesystem::path path) {
    std::error_code ec;
    // symlink_status() does not follow links, so a dangling link counts as existing. A bare file
    // name has an empty parent, which comes back empty.
    while (!path.empty() && !std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        const std::filesystem::path parent = path.parent_path();
        if (parent == path) {
            break;
        }
        path = parent;
    }
    return path;
}

// True when `path` is `folder` or lies below it.
bool isWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
    // Compares whole path elements, so /home/ab is not within /home/a. This works on the text
    // alone and resolves no links.
    const std::filesystem::path p = path.lexically_normal();
    const std::filesystem::path f = folder.lexically_normal();
    const auto [end, unused] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return end == f.end();
}

}  // namespace

// An empty result means the write may go ahead; otherwise it is the message that says why not.
std::string SettingsWriteRefusal(const std::filesystem::path& file,
                                 const std::filesystem::path& home) {
    const std::string name = file.string();
    struct stat st {};
    // lstat() looks at the link itself, where stat() would report its target.
    if (::lstat(file.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            return name + " is a symbolic link; the settings are not written through it";
        }
        if (!S_ISREG(st.st_mode)) {
            return name + " is not a regular file; the settings are not written to it";
        }
        if (st.st_uid != ::geteuid()) {
            return name + " belongs to another user; the settings are not written to it";
        }
        // An existing file of the user's own settles it; the folder is not examined.
        return {};
    }
    std::error_code ec;
    if (!home.empty() && file.is_absolute() && isWithin(file, home) &&
        !std::filesystem::is_directory(home, ec)) {
        return "the home folder " + home.string() +
               " does not exist; the settings stay in memory";
    }
    // The folder may not be there yet, so ownership is judged on the nearest one that is: for
    // /a/b/c/f with only /a present, that is /a.
    const std::filesystem::path folder = existingAncestor(file.parent_path());
    struct stat dir {};
    // A shared folder with the sticky bit (/tmp) keeps each user's files to that user.
    if (!folder.empty() && ::stat(folder.c_str(), &dir) == 0 && dir.st_uid != ::geteuid() &&
        (dir.st_mode & S_ISVTX) == 0) {
        return "the folder " + folder.string() +
               " belongs to another user; the settings are not written there";
    }
    return {};
}

std::filesystem::path ReplacementTarget(const std::filesystem::path& file) {
    std::filesystem::path target = file;
    std::error_code ec;
    // A bounded walk, so a loop of links cannot hold it.
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(target, ec); ++hops) {
        const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
        if (ec) {
            break;
        }
        // A relative link counts from the folder holding it: /x/y/f pointing to ../g becomes
        // /x/y/../g. A missing target ends the walk and is returned as the path to create.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

bool ReplaceTextFile(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    const std::filesystem::path target = ReplacementTarget(file);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        return false;
    }
    // Made in the target's folder, since rename() cannot cross file systems. mkstemp() writes the
    // final name into this string, which the rename and the unlink then use.
    std::string pattern = target.string() + ".XXXXXX";
    Fd out(::mkstemp(pattern.data()));
    if (out.fd < 0) {
        return false;
    }
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    bool ok = writeAll(out.fd, text);
    // mkstemp() creates the file for its owner alone, so the old file's mode is carried over; a
    // first-time file keeps the private mode.
    if (ok && exists) {
        ok = ::fchmod(out.fd, existing.st_mode & 07777) == 0;
    }
    // Flushed before the rename, so a crash should not leave the target's name on unfinished
    // content.
    ok = ok && ::fsync(out.fd) == 0;
    // Closed by hand because close() can still report a write error. Clearing out.fd keeps the
    // destructor from closing it again.
    const int fd = out.fd;
    out.fd = -1;
    // close() stands first so that it runs even after an earlier failure.
    ok = ::close(fd) == 0 && ok;
    // Reached only when all went well; otherwise the temporary file is removed and the old content
    // stays.
    ok = ok && ::rename(pattern.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(pattern.c_str());
    }
    return ok;
}

}  // namespace kov
