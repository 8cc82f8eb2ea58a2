/*
 * Scans a row-major matrix row by row, once to average a column and once to collect the steps that
 * rise through a level.
 */
#include "PoincareSection.h"

#include <algorithm>
#include <cmath>

namespace kov {

// Does not check the span: the caller must pass rows * cols no larger than its size.
double ColumnMean(std::span<const double> m, int rows, int cols, int col) {
    double sum = 0.0;
    long long n = 0;
    for (int i = 0; i < rows; ++i) {
        const double v = m[static_cast<std::size_t>(i) * cols + col];
        if (std::isfinite(v)) {
            sum += v;
            ++n;
        }
    }
    return n ? sum / static_cast<double>(n) : 0.0;
}

std::vector<PoincareCrossing> PoincareSection(std::span<const double> m, int rows, int cols,
                                              double level) {
    std::vector<PoincareCrossing> out;
    if (cols < 3 || rows < 2) {
        return out;
    }
    rows = std::min<long long>(rows,
                               static_cast<long long>(m.size() / static_cast<std::size_t>(cols)));
    auto finite = [&](int i) {
        const double* r = m.data() + static_cast<std::size_t>(i) * cols;
        return std::isfinite(r[0]) && std::isfinite(r[1]) && std::isfinite(r[2]);
    };
    for (int i = 0; i + 1 < rows; ++i) {
        const double* a = m.data() + static_cast<std::size_t>(i) * cols;
        const double* b = a + cols;
        // The strict lower bound counts a point lying on the plane once: for z = 0, 1, 2 and level
        // 1 only the first step matches.
        if (!(a[2] < level && level <= b[2]) || !finite(i) || !finite(i + 1)) {
            continue;
        }
        // The test above makes the divisor positive and t at most 1. From z = 1 to 3 with level
        // 2.5, t is 0.75.
        const double t = (level - a[2]) / (b[2] - a[2]);
        out.push_back(
            {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), b[0] - a[0], b[1] - a[1], i});
    }
    return out;
}

}  // namespace kov
