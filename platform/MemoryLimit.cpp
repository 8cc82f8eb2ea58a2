/*
 * Measures a request against the physical memory installed, not against what is free at the
 * moment.
 */
#include "MemoryLimit.h"

#include <unistd.h>

#include <limits>

namespace kov {

bool FitsInMemory(std::size_t count, std::size_t itemBytes) {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageBytes = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageBytes <= 0) {
        return true;  // unknown: the allocation itself decides
    }
    const auto physical = static_cast<unsigned long long>(pages) *
                          static_cast<unsigned long long>(pageBytes);
    // Dividing first keeps the product below from wrapping; an item size of zero skips the
    // division and fits.
    if (itemBytes != 0 && count > std::numeric_limits<std::size_t>::max() / itemBytes) {
        return false;
    }
    return count * itemBytes <= physical;
}

}  // namespace kov
