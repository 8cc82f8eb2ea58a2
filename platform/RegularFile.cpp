/*
 * Opens a path without blocking, then checks the file type on the open descriptor rather than on
 * the path, so the file checked is the file later read.
 */
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kov {

int OpenRegularFile(const std::filesystem::path& file, std::uintmax_t* size) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    // Clears only the non-blocking flag and keeps the other status flags. Any failed step closes
    // the descriptor before returning, so a caller owns one only when the result isn't -1.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    if (size) {
        *size = static_cast<std::uintmax_t>(st.st_size);
    }
    return fd;
}

}  // namespace kov
