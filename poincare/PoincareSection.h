#pragma once

// The Poincare section of a trajectory: the plane z = c through the first three columns (x, y,
// z) of a row-major matrix. A crossing is a step i -> i + 1 with z_i < c <= z_(i+1) (upward
// through the plane); its (x, y) is interpolated linearly at the plane. Plain C++.

#include <span>
#include <vector>

namespace kov {

struct PoincareCrossing {
    double x = 0.0;
    double y = 0.0;
    double dx = 0.0;  // motion in the plane over the crossing step
    double dy = 0.0;
    int row = 0;  // i of the step i -> i + 1
};

// The mean of the finite values of column `col` (0 when there is none).
double ColumnMean(std::span<const double> m, int rows, int cols, int col);

// The crossings in time order. Rows with non-finite x, y or z are skipped (no step across
// them); fewer than three columns give none.
std::vector<PoincareCrossing> PoincareSection(std::span<const double> m, int rows, int cols,
                                              double level);

}  // namespace kov
