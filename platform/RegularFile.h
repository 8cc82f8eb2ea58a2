#pragma once

#include <cstdint>
#include <filesystem>

namespace kov {

// Opens `file` (through symbolic links) for reading when it is a regular file; -1 otherwise.
// The open does not wait (a FIFO without a writer would block it), and devices and pipes are
// refused because a reader could wait on them for ever; reads then block as usual. The
// descriptor is closed on exec; `size`, when given, receives the file's size in bytes.
int OpenRegularFile(const std::filesystem::path& file, std::uintmax_t* size = nullptr);

}  // namespace kov
