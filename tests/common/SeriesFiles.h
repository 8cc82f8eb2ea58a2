#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "load.h"

namespace kov::test {

// Writes an NLD series of `rows` x `cols` to `file`, column c holding sin(0.25 i (c + 1)), with
// a sampling interval of 1 s; a failed save fails the test. Returns the file name.
inline std::string WriteSineSeries(const std::filesystem::path& file, int rows, int cols) {
    std::vector<double> v(static_cast<std::size_t>(rows) * cols);
    for (int i = 0; i < rows; ++i) {
        for (int c = 0; c < cols; ++c) {
            v[static_cast<std::size_t>(i) * cols + c] = std::sin(0.25 * i * (c + 1));
        }
    }
    HEADER h;
    h.FileName = file.string();
    h.Size = rows;
    h.ndim = cols;
    h.t_sec = 1.0;
    EXPECT_EQ(SaveNLD(h, v), 0);
    return h.FileName;
}

}  // namespace kov::test
