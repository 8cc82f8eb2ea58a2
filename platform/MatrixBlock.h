#pragma once

#include <cstddef>
#include <memory>
#include <span>

namespace kov {

// One contiguous, zero-filled block of doubles in row-major order, mapped on its own pages so
// that it can be made read-only once its producer has written it. Move-only; the mapping is
// released by the destructor, so a block can never be freed twice.
class MatrixBlock {
public:
    // Returns an empty pointer when the count is zero, overflows or the mapping fails.
    static std::unique_ptr<MatrixBlock> allocate(std::size_t count);

    ~MatrixBlock();
    MatrixBlock(const MatrixBlock&) = delete;
    MatrixBlock& operator=(const MatrixBlock&) = delete;

    double* data() { return m_data; }
    const double* data() const { return m_data; }
    std::size_t size() const { return m_count; }
    std::span<double> values() { return {m_data, m_count}; }
    std::span<const double> values() const { return {m_data, m_count}; }
    double operator[](std::size_t i) const { return m_data[i]; }
    double& operator[](std::size_t i) { return m_data[i]; }

    // Keeps the first `count` values (0 < count <= size()) and returns the pages beyond them to
    // the system, so a block reserved for an unknown amount need not be copied.
    void shrinkTo(std::size_t count);

    // Write-protects the pages; a later write faults instead of changing a finished result.
    void makeReadOnly();
    bool isReadOnly() const { return m_readOnly; }

    // Only allocate() can make the key, so every block owns a live mapping.
    class Key {
        friend class MatrixBlock;
        Key() = default;
    };
    MatrixBlock(Key, double* data, std::size_t count, std::size_t mappedBytes);

private:
    double* m_data;
    std::size_t m_count;
    std::size_t m_mappedBytes;
    bool m_readOnly = false;
};

// Slots of the store share a block: the loaded series is both TSMatrix and BAKMatrix.
using BlockPtr = std::shared_ptr<MatrixBlock>;

// Allocates a shared block; empty on failure.
BlockPtr AllocateBlock(std::size_t count);

}  // namespace kov
