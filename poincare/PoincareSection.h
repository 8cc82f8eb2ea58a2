#pragma once

// The Poincare section of a trajectory: the plane z = c through the first three columns (x, y,
// z) of a row-major matrix. A crossing is a step i -> i + 1 with z_i < c <= z_(i+1) (upward
// through the plane); its (x, y) is interpolated linearly at the plane. Plain C++.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Kov_memory.h"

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

// An embedding of column 0 for the section: delay and dimension (at least 1 and 3).
struct SectionEmbedding {
    int delay = 1;
    int dim = 3;
};

// The section of a series (rows x cols, row-major) as the commands take it: of its first three
// columns, or of the delay vectors of its column 0, at `level` (by default the mean of z).
struct SeriesSection {
    double level = 0.0;
    std::vector<PoincareCrossing> crossings;
    std::string refusal;  // why there is no section; empty otherwise
};
SeriesSection SectionOfSeries(std::span<const double> series, int rows, int cols,
                              const std::optional<SectionEmbedding>& embedding,
                              std::optional<double> level);

}  // namespace kov
