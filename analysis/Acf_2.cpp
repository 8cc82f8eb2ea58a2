#include "Acf_2.h"

#include <cmath>
#include <cstddef>

namespace kov {

namespace {

double QuadraticTerm(std::span<const double> acf, std::size_t D, int d, std::size_t tau) {
    double sum = 0.0;
    for (int k = 1; k <= d - 1; ++k) {
        const double r = acf[tau * static_cast<std::size_t>(k) * D];
        sum += static_cast<double>(d - k) * (r * r);
    }
    return std::sqrt(sum);
}

// Percentage shown after row n of the normalisation; for series shorter than 9 rows there is
// a single row and the formula's divisor would be 0.
int NormalisationPercent(int T, int n) {
    if (T == 0) {
        return 100;
    }
    return (T - n + 10) * 100 / T;
}

}  // namespace

SqAcfResult Calc_ACF_2(std::span<const double> acf, int N, int D,
                       const std::function<void(int)>& progress, std::stop_token stop) {
    if (N < 1 || D < 1 || acf.size() < static_cast<std::size_t>(N) * static_cast<std::size_t>(D)) {
        return {nullptr, "The autocorrelation does not cover the series."};
    }
    BlockPtr block = AllocateBlock(static_cast<std::size_t>(N) * kSqAcfColumns);
    if (!block) {
        return {nullptr, "Cannot allocate the memory"};
    }
    double* q = block->data();
    const std::size_t width = static_cast<std::size_t>(D);
    for (int d = 2; d <= 10; ++d) {
        if (stop.stop_requested()) {
            return {};
        }
        const std::size_t rows = static_cast<std::size_t>(N / (d - 1));
        for (std::size_t tau = 0; tau < rows; ++tau) {
            q[tau * kSqAcfColumns + static_cast<std::size_t>(d - 2)] =
                QuadraticTerm(acf, width, d, tau);
        }
    }
    const int T = N / 9;
    for (int n = T; n >= 0; --n) {
        if (stop.stop_requested()) {
            return {};
        }
        for (int i = 0; i < 9; ++i) {
            // A zero autocorrelation at lag 0 (a degenerate series) would turn the column into
            // NaN; such a column keeps its raw values.
            if (q[i] != 0.0) {
                q[static_cast<std::size_t>(n) * kSqAcfColumns + static_cast<std::size_t>(i)] /=
                    q[i];
            }
        }
        if (progress) {
            progress(NormalisationPercent(T, n));
        }
    }
    block->makeReadOnly();
    return {std::move(block), {}};
}

}  // namespace kov
