#pragma once

// Small text files that several processes share (the settings file): read whole under limits,
// rewritten atomically under an advisory lock.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kov {

struct TextLimits {
    std::size_t maxBytes = 1 << 20;  // the whole file
    std::size_t maxLine = 4096;      // one line, without its line break
};

// True when `file` names a regular file (through symbolic links) that this process may open.
// Devices, pipes and folders are refused: reading them could wait for ever or never end.
bool IsRegularFile(const std::filesystem::path& file);

// The lines of a regular file (line breaks removed). None when the file is missing, is not a
// regular file, cannot be read, or breaks a limit.
std::optional<std::vector<std::string>> ReadTextLines(const std::filesystem::path& file,
                                                      const TextLimits& limits = {});

// Holds an exclusive advisory lock (flock) on "<file>.lock" beside the file while it lives, so
// that read-merge-write cycles of several processes follow one another. Creates the lock file;
// without one (a read-only folder) it holds nothing and locked() is false.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& file);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Why the settings may not be written to `file`, empty when they may: only a regular file the
// user owns is rewritten, or a missing one created in a folder the user owns (or a shared one
// with the sticky bit). A symbolic link,
// another user's file or folder and anything but a regular file are refused (reading them still
// works), and so is a file under a home folder that does not exist: that folder is never made.
std::string SettingsWriteRefusal(const std::filesystem::path& file,
                                 const std::filesystem::path& home);

// The file a write to `file` must replace: a symbolic link's final target, else `file` itself.
std::filesystem::path ReplacementTarget(const std::filesystem::path& file);

// Writes the lines (each followed by '\n') to a unique temporary file beside the target, checks
// every write, flushes it to the disk and renames it over the target (a symbolic link's target,
// whose mode it keeps). False, with the target untouched and no temporary left, when any step
// fails or the target exists and is not a regular file.
bool ReplaceTextFile(const std::filesystem::path& file, const std::vector<std::string>& lines);

}  // namespace kov
