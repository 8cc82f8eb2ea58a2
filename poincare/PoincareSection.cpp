/*
 * Finds where a trajectory rises through a horizontal plane and reports each crossing with its
 * position and in-plane motion. SectionOfSeries is the outer entry: it can first turn the series
 * into delay vectors, falls back to the mean of z as the level, and hands the chosen matrix to
 * PoincareSection. Failures come back as text in refusal, so a caller tests that before reading
 * the crossings.
 */
#include "PoincareSection.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kovKernel.h"

namespace kov {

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
    // Trims the row count to what the span holds, so an oversized shape cannot read past its end.
    rows = std::min<long long>(rows,
                               static_cast<long long>(m.size() / static_cast<std::size_t>(cols)));
    auto finite = [&](int i) {
        const double* r = m.data() + static_cast<std::size_t>(i) * cols;
        return std::isfinite(r[0]) && std::isfinite(r[1]) && std::isfinite(r[2]);
    };
    for (int i = 0; i + 1 < rows; ++i) {
        const double* a = m.data() + static_cast<std::size_t>(i) * cols;
        const double* b = a + cols;
        // Strict below and inclusive above counts a sample lying on the plane once: z = 1, 2, 3 at
        // level 2 gives only the step 1 to 2.
        if (!(a[2] < level && level <= b[2]) || !finite(i) || !finite(i + 1)) {
            continue;
        }
        // The test above makes the divisor positive, so 0 < t <= 1. For z from 1 to 5 at level 2,
        // t is 0.25, and x from 10 to 14 is recorded as 11 with dx 4.
        const double t = (level - a[2]) / (b[2] - a[2]);
        out.push_back(
            {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), b[0] - a[0], b[1] - a[1], i});
    }
    return out;
}

SeriesSection SectionOfSeries(std::span<const double> series, int rows, int cols,
                              const std::optional<SectionEmbedding>& embedding,
                              std::optional<double> level) {
    SeriesSection section;
    std::span<const double> values = series;
    PTSSTR pts;
    if (embedding) {
        if (embedding->delay < 1 || embedding->dim < 3) {
            section.refusal =
                "the embedding needs a delay of at least 1 and a dimension of at least 3";
            return section;
        }
        pts.TSMatrix = AllocateBlock(series.size());
        if (!pts.TSMatrix) {
            section.refusal = "Cannot allocate the memory";
            return section;
        }
        std::copy(series.begin(), series.end(), pts.TSMatrix->values().begin());
        HEADER header;
        header.Size = rows;
        header.ndim = cols;
        RECPARAMETER rec;
        rec.delay = embedding->delay;
        rec.dim_E = embedding->dim;
        if (ChangePointers(pts, rec, header) != 0 || !pts.RECMatrix || rec.Size < 2) {
            section.refusal = "the series is too short for this embedding";
            return section;
        }
        // The view now points into a block held by pts, which is therefore declared outside this
        // branch and must outlive the section call.
        values = std::as_const(*pts.RECMatrix).values();
        rows = rec.Size;
        cols = rec.dim_E;
    }
    if (cols < 3) {
        section.refusal = "the section needs three columns, the series has " + std::to_string(cols);
        return section;
    }
    section.level = level.value_or(ColumnMean(values, rows, cols, 2));
    section.crossings = PoincareSection(values, rows, cols, section.level);
    return section;
}

}  // namespace kov
