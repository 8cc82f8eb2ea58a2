#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kov {

// Index sort of n values, value k being arr[k * stride]: fills indx[0 .. n-1] with the zero-based
// positions in ascending order of value (arr[indx[0]*stride] <= arr[indx[1]*stride] <= ...).
// Median-of-three quicksort on the index vector, straight insertion below 7 elements. Equal
// values keep the order of their positions and NaN sorts after every number, so the order is
// total and the result is the same whatever the partitioning did. The partition stack is sized
// from n, so no length can overflow it. Reads arr, writes indx (indx.size() is n).
void indexx(const double* arr, std::size_t stride, std::span<std::uint32_t> indx);

}  // namespace kov
