/*
 * Applies a four-coefficient wavelet transform to single lines and to whole arrays. FilterStep
 * does one level through a work vector, Pyramid repeats it over halving or doubling lengths, and
 * TransformDimension runs the pyramid over the lines of one array dimension. WTransform works in
 * place on an array of several dimensions, while WaveletSpectrum transforms a copy of the series
 * with progress and stop. Wavelet calls the latter, stores the block in pts and reports a failure
 * through the shell.
 */
#include "wavelet.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <vector>

#include "fft.h"

namespace kov {

namespace {

// The filter step on a[1 ... n] (one-based as in its description) through the work vector.
// Every element of the work vector is written for even n; it starts zeroed for the others.
void FilterStep(std::span<double> data, int n, int isign, std::vector<double>& work) {
    auto a = [&](int i) { return data[static_cast<std::size_t>(i - 1)]; };
    work.assign(static_cast<std::size_t>(n), 0.0);
    auto w = [&](int i) -> double& { return work[static_cast<std::size_t>(i - 1)]; };
    const int h = n >> 1;
    if (isign >= 0) {
        int i = 1;
        // Smooth values go to the first half, details to the second. For n = 8, j takes 1, 3 and
        // 5; the pair at 7 would need a(9) and a(10) and wraps to a(1) and a(2) after the loop.
        for (int j = 1; j <= n - 3; j += 2, ++i) {
            w(i) = kWaveC0 * a(j) + kWaveC1 * a(j + 1) + kWaveC2 * a(j + 2) + kWaveC3 * a(j + 3);
            w(i + h) =
                kWaveC3 * a(j) - kWaveC2 * a(j + 1) + kWaveC1 * a(j + 2) - kWaveC0 * a(j + 3);
        }
        w(h) = kWaveC0 * a(n - 1) + kWaveC1 * a(n) + kWaveC2 * a(1) + kWaveC3 * a(2);
        w(n) = kWaveC3 * a(n - 1) - kWaveC2 * a(n) + kWaveC1 * a(1) - kWaveC0 * a(2);
    } else {
        // This direction applies the transpose of the forward matrix; its first two rows collect
        // the wrapped terms.
        w(1) = kWaveC2 * a(h) + kWaveC1 * a(n) + kWaveC0 * a(1) + kWaveC3 * a(h + 1);
        w(2) = kWaveC3 * a(h) - kWaveC0 * a(n) + kWaveC1 * a(1) - kWaveC2 * a(h + 1);
        for (int i = 1; i <= h - 1; ++i) {
            w(2 * i + 1) =
                kWaveC2 * a(i) + kWaveC1 * a(i + h) + kWaveC0 * a(i + 1) + kWaveC3 * a(i + h + 1);
            w(2 * i + 2) =
                kWaveC3 * a(i) - kWaveC0 * a(i + h) + kWaveC1 * a(i + 1) - kWaveC2 * a(i + h + 1);
        }
    }
    for (int i = 1; i <= n; ++i) {
        data[static_cast<std::size_t>(i - 1)] = w(i);
    }
}

// Pyramid on a[0 ... n-1], n >= 4: the steps need no length check.
void Pyramid(std::span<double> a, int n, int isign, std::vector<double>& work) {
    if (isign >= 0) {
        // Each level works on the smooth half left by the one before: n = 16 runs the lengths 16,
        // 8 and 4.
        for (int len = n; len >= 4; len >>= 1) {
            FilterStep(a, len, isign, work);
        }
    } else {
        // Takes the levels in reverse order, 4, 8, 16; they match the forward lengths only when n
        // is a power of two.
        for (int len = 4; len <= n; len <<= 1) {
            FilterStep(a, len, isign, work);
        }
    }
}

// Applies the pyramid to every line of length n and stride p of the array a (total elements
// in all). Lines are counted in lines_done for the progress; false when stopped.
bool TransformDimension(std::span<double> a, std::size_t n, std::size_t p, int isign,
                        const std::function<void(std::size_t)>& lineDone,
                        const std::stop_token& stop) {
    std::vector<double> line(n);
    std::vector<double> work;
    const std::size_t block = n * p;
    // For an 8 x 3 row-major array, n = 8 and p = 3 give one block of 24 elements, whose lines are
    // the columns starting at 0, 1 and 2.
    for (std::size_t outer = 0; outer + block <= a.size(); outer += block) {
        for (std::size_t inner = 0; inner < p; ++inner) {
            // Stopping between lines leaves the array partly transformed, so the caller has to
            // discard it.
            if (stop.stop_requested()) {
                return false;
            }
            const std::size_t start = outer + inner;
            for (std::size_t k = 0; k < n; ++k) {
                line[k] = a[start + k * p];
            }
            Pyramid(line, static_cast<int>(n), isign, work);
            for (std::size_t k = 0; k < n; ++k) {
                a[start + k * p] = line[k];
            }
            if (lineDone) {
                lineDone(1);
            }
        }
    }
    return true;
}

}  // namespace

int wtstep(std::span<double> a, int n, int isign) {
    if (n <= 3) {
        return 1;
    }
    std::vector<double> work;
    FilterStep(a, n, isign, work);
    return 0;
}

// A length of 4 is accepted and gets one filter step, whereas WTransform leaves a dimension of 4
// unchanged. A shorter line stays as it was.
void wt1(std::span<double> a, int n, int isign) {
    if (n <= 3) {
        std::fputs("Vektor zu klein (mind. 5 Dimensional).\n", stdout);
        return;
    }
    std::vector<double> work;
    Pyramid(a, n, isign, work);
}

// The first entry of nn varies fastest: {8, 16} is transformed with stride 1, then with stride 8.
// Dimensions up to 4 are skipped but still count in the stride. A size below 1 returns 1, possibly
// after earlier dimensions have been transformed.
int WTransform(std::span<double> a, std::span<const int> nn, int isign) {
    std::size_t before = 1;
    for (const int size : nn) {
        if (size < 1) {
            return 1;
        }
        const std::size_t n = static_cast<std::size_t>(size);
        if (n > 4 && !TransformDimension(a, n, before, isign, {}, std::stop_token{})) {
            return 1;
        }
        before *= n;
    }
    return 0;
}

WaveletResult WaveletSpectrum(std::span<const double> series, int N, int D,
                              const std::function<void(int)>& progress, std::stop_token stop) {
    if (N < 1 || D < 1 ||
        series.size() < static_cast<std::size_t>(N) * static_cast<std::size_t>(D)) {
        return {nullptr, "There is no series to transform."};
    }
    if (!IsPowerOfTwo(N)) {
        return {nullptr, kNotPowerOfTwoText};
    }
    const std::size_t total = static_cast<std::size_t>(N) * static_cast<std::size_t>(D);
    BlockPtr block = AllocateBlock(total);
    if (!block) {
        return {nullptr, "Cannot allocate the memory", true};
    }
    std::span<double> a = block->values();
    std::copy(series.begin(), series.begin() + static_cast<std::ptrdiff_t>(total), a.begin());

    // The filter step is defined for even lengths whose halvings stay even, so a row is
    // transformed only when its width is a power of two.
    const bool acrossRows = D > 4 && IsPowerOfTwo(D);
    const bool alongTime = N > 4;
    // The line count stands for 100 percent. With N = 1024 and D = 3 only the columns are
    // transformed and progress gets 33, 66 and 100. When neither pass runs it is 0, but then
    // lineDone is not called either.
    const std::size_t lines = (acrossRows ? static_cast<std::size_t>(N) : 0) +
                              (alongTime ? static_cast<std::size_t>(D) : 0);
    std::size_t done = 0;
    int shown = -1;
    auto lineDone = [&](std::size_t count) {
        done += count;
        const int percent = static_cast<int>(done * 100 / lines);
        if (progress && percent != shown) {
            shown = percent;
            progress(percent);
        }
    };
    if (acrossRows && !TransformDimension(a, static_cast<std::size_t>(D), 1, 1, lineDone, stop)) {
        return {};
    }
    if (alongTime && !TransformDimension(a, static_cast<std::size_t>(N),
                                         static_cast<std::size_t>(D), 1, lineDone, stop)) {
        return {};
    }
    block->makeReadOnly();
    return {std::move(block), {}};
}

// Returns 0 on success, else 1 with pts, WaveletMode and stat unchanged. The empty stop token
// means the run cannot be stopped, so a missing matrix always has a reason to report.
int Wavelet(PTSSTR& pts, const HEADER& header, _CALCMODE& WaveletMode, STATPARAMS& stat,
            Shell& shell) {
    const long startSeconds = static_cast<long>(std::clock() / CLOCKS_PER_SEC);
    if (!pts.TSMatrix) {
        return 1;
    }
    WaveletResult result =
        WaveletSpectrum(pts.TSMatrix->values(), header.Size, header.ndim, {}, std::stop_token{});
    if (!result.WAVEMatrix) {
        if (result.outOfMemory) {
            shell.beep(100, 100);
        } else {
            shell.messageBox("KOV Warning:", result.refusal, MsgButtons::Ok, MsgIcon::Information);
        }
        return 1;
    }
    pts.WAVEMatrix = std::move(result.WAVEMatrix);
    WaveletMode.Status = 2;
    stat.WAVE_time =
        static_cast<float>(static_cast<long>(std::clock() / CLOCKS_PER_SEC) - startSeconds);
    return 0;
}

}  // namespace kov
