/*
 * Puts doubles on private anonymous pages, which lets a block give back its tail or be
 * write-protected. The destructor unmaps m_mappedBytes, so that field has to follow every
 * successful trim in shrinkTo().
 */
#include "MatrixBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <limits>

namespace kov {

std::unique_ptr<MatrixBlock> MatrixBlock::allocate(std::size_t count) {
    if (count == 0 || count > std::numeric_limits<std::size_t>::max() / sizeof(double)) {
        return nullptr;
    }
    const std::size_t bytes = count * sizeof(double);
    // Anonymous pages arrive zeroed, so no fill is needed.
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    return std::make_unique<MatrixBlock>(Key{}, static_cast<double*>(mapped), count, bytes);
}

MatrixBlock::MatrixBlock(Key, double* data, std::size_t count, std::size_t mappedBytes)
    : m_data(data), m_count(count), m_mappedBytes(mappedBytes) {}

MatrixBlock::~MatrixBlock() { munmap(m_data, m_mappedBytes); }

void MatrixBlock::shrinkTo(std::size_t count) {
    if (count == 0 || count >= m_count) {
        return;
    }
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounded up to whole pages: with 4096-byte pages, 1000 values take 8000 bytes and keep 8192.
    const std::size_t keep = (count * sizeof(double) + page - 1) / page * page;
    if (keep < m_mappedBytes &&
        munmap(reinterpret_cast<char*>(m_data) + keep, m_mappedBytes - keep) == 0) {
        m_mappedBytes = keep;
    }
    // The size drops even when no whole page could be returned.
    m_count = count;
}

void MatrixBlock::makeReadOnly() {
    if (!m_readOnly && mprotect(m_data, m_mappedBytes, PROT_READ) == 0) {
        m_readOnly = true;
    }
}

BlockPtr AllocateBlock(std::size_t count) { return BlockPtr(MatrixBlock::allocate(count)); }

}  // namespace kov
