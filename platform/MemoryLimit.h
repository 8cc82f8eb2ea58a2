#pragma once

#include <cstddef>

namespace kov {

// True when `count` items of `itemBytes` bytes each fit in the machine's physical memory. A
// larger request may still be granted by the kernel and then end the process when it is
// touched, so sizes from users and files are held to this before anything is allocated.
bool FitsInMemory(std::size_t count, std::size_t itemBytes);

}  // namespace kov
