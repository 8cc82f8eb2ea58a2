#include "indexx.h"

#include <bit>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

namespace kov {
namespace {

// Subarrays shorter than this are finished by straight insertion.
constexpr std::size_t kInsertionLength = 7;

// Strict total order on positions: by value, NaN last, equal values by position.
struct PositionLess {
    const double* arr;
    std::size_t stride;

    bool operator()(std::uint32_t a, std::uint32_t b) const {
        const double va = arr[a * stride];
        const double vb = arr[b * stride];
        if (va < vb) return true;
        if (vb < va) return false;
        const bool naA = std::isnan(va);
        const bool naB = std::isnan(vb);
        if (naA != naB) return naB;
        return a < b;
    }
};

void insertionSort(std::span<std::uint32_t> indx, std::size_t lo, std::size_t hi,
                   const PositionLess& less) {
    for (std::size_t j = lo + 1; j <= hi; ++j) {
        const std::uint32_t moving = indx[j];
        std::size_t i = j;
        while (i > lo && less(moving, indx[i - 1])) {
            indx[i] = indx[i - 1];
            --i;
        }
        indx[i] = moving;
    }
}

// Partitions indx[lo .. hi] (at least kInsertionLength elements) around the median of its first,
// middle and last entries; returns the pivot's final place.
std::size_t partition(std::span<std::uint32_t> indx, std::size_t lo, std::size_t hi,
                      const PositionLess& less) {
    const std::size_t mid = lo + (hi - lo) / 2;
    std::swap(indx[mid], indx[lo + 1]);
    if (less(indx[hi], indx[lo])) std::swap(indx[lo], indx[hi]);
    if (less(indx[hi], indx[lo + 1])) std::swap(indx[lo + 1], indx[hi]);
    if (less(indx[lo + 1], indx[lo])) std::swap(indx[lo], indx[lo + 1]);
    // Now indx[lo] <= pivot <= indx[hi]: both ends act as sentinels for the scans below.
    const std::uint32_t pivot = indx[lo + 1];
    std::size_t i = lo + 1;
    std::size_t j = hi;
    for (;;) {
        do ++i;
        while (less(indx[i], pivot));
        do --j;
        while (less(pivot, indx[j]));
        if (j < i) break;
        std::swap(indx[i], indx[j]);
    }
    indx[lo + 1] = indx[j];
    indx[j] = pivot;
    return j;
}

}  // namespace

void indexx(const double* arr, std::size_t stride, std::span<std::uint32_t> indx) {
    const std::size_t n = indx.size();
    for (std::size_t k = 0; k < n; ++k) {
        indx[k] = static_cast<std::uint32_t>(k);
    }
    if (n < 2) return;
    const PositionLess less{arr, stride};
    // The larger part is pushed and the smaller one sorted next, so at most log2(n) ranges wait.
    std::vector<std::pair<std::size_t, std::size_t>> pending;
    pending.reserve(std::bit_width(n) + 1);
    std::size_t lo = 0;
    std::size_t hi = n - 1;
    for (;;) {
        if (hi - lo + 1 < kInsertionLength) {
            insertionSort(indx, lo, hi, less);
        } else {
            const std::size_t p = partition(indx, lo, hi, less);
            // Left part lo .. p-1, right part p+1 .. hi; either may be empty.
            std::pair<std::size_t, std::size_t> left{lo, p - 1};
            std::pair<std::size_t, std::size_t> right{p + 1, hi};
            const std::size_t leftSize = p - lo;
            const std::size_t rightSize = hi - p;
            const bool rightLarger = rightSize >= leftSize;
            const std::size_t largerSize = rightLarger ? rightSize : leftSize;
            const std::size_t smallerSize = rightLarger ? leftSize : rightSize;
            if (largerSize > 0) pending.push_back(rightLarger ? right : left);
            if (smallerSize > 0) {
                std::tie(lo, hi) = rightLarger ? left : right;
                continue;
            }
        }
        if (pending.empty()) return;
        std::tie(lo, hi) = pending.back();
        pending.pop_back();
    }
}

}  // namespace kov
