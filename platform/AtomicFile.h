#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kov {

// How a whole-file write ended.
enum class WriteOutcome {
    Written,       // the target holds the new contents
    CannotCreate,  // no temporary file could be made beside the target; nothing changed
    CannotWrite,   // a write, the flush, the sync, the close or the rename failed; nothing changed
};

// A file that replaces its target whole or not at all. The contents go into an unnamed file in
// the target's folder (O_TMPFILE), or where the file system has none into a temporary file of a
// unique name there; commit() checks every write, flushes and syncs it, names the unnamed file,
// closes it and renames it over the target. A named temporary is removed also when SIGINT,
// SIGTERM or SIGHUP ends the process with their default action. Until then, and after any failure, the target keeps its old
// contents (or stays absent) and the temporary file is removed. A symbolic link as the target is
// followed: its final target is replaced and the link stays. The new file takes an existing
// target's permission bits and owner, else 0666 less the umask, as a plain open would; a target
// the user may not write is refused. A device or pipe as the target is written in place.
class AtomicFile {
public:
    explicit AtomicFile(std::string target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // The stream to write to; null when the temporary file could not be created.
    std::FILE* stream() const { return m_stream; }
    // Marks the contents as damaged (a write the caller saw fail): commit() will not rename.
    void fail() { m_failed = true; }
    // Finishes the write; CannotCreate when stream() was null.
    WriteOutcome commit();

    // The file that is replaced: the target with its symbolic links followed.
    const std::string& finalTarget() const { return m_final; }

private:
    void discard();
    void removeTemporary();
    void releaseTemporary();

    std::string m_final;
    std::string m_temporary;
    std::FILE* m_stream = nullptr;
    bool m_failed = false;
    bool m_direct = false;  // a device or pipe, written in place
    bool m_unnamed = false;  // an O_TMPFILE file, named only by commit()
    int m_pendingSlot = -1;  // of a named temporary in the table a termination signal clears
};

// Writes a file through AtomicFile: `write` fills the stream and says whether all went well.
WriteOutcome WriteFileAtomically(const std::string& target,
                                 const std::function<bool(std::FILE*)>& write);

// Writes `bytes` as the whole new contents of `target` through AtomicFile. On failure returns
// false, keeps the old file and puts the system's reason into `reason`.
bool WriteFileReplacing(const std::filesystem::path& target, std::string_view bytes,
                        std::string& reason);

// Writes the bytes of `text`; false unless all of them were taken.
bool WriteAll(std::FILE* f, std::string_view text);

}  // namespace kov
