/*
 * Finds heartbeats as sharp minima in a block and turns their spacing into a running history.
 * DetectQrs sets marks by the block's mean and deviation, SuppressMarks thins them out, and
 * CollectRR appends the distances between those left, which RRStatistics then summarizes. The
 * three marking steps must run in this order, since they hand their result on in Marks.
 */
#include "Qrs.h"

#include <algorithm>
#include <cmath>

namespace vtx {

void RRHISTORY::clear() {
    RRHistory.fill(0);
    RRCount = 0;
    Wrapped = false;
}

void CopyBlock(std::span<const std::uint8_t, B> block, int Polarity, Block& Samples) {
    if (Polarity >= 0) {
        std::copy(block.begin(), block.end(), Samples.begin());
        return;
    }
    for (int i = 0; i < B; ++i) {
        const std::uint8_t v = block[i];
        Samples[i] = v == 0 ? 255 : static_cast<std::uint8_t>(256 - v);
    }
}

namespace {

// Mean and standard deviation (divisor B − 1) in double: the sums are exact there, so the
// truncations are those of the exact values.
BLOCKMOMENTS Moments(const Block& Samples) {
    int sum = 0;
    for (const std::uint8_t s : Samples) {
        sum += s;
    }
    const double m = static_cast<double>(sum) / B;
    double squares = 0.0;
    for (const std::uint8_t s : Samples) {
        const double d = s - m;
        squares += d * d;
    }
    const double sigma = std::sqrt(squares / (B - 1));
    return {static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(sigma)};
}

bool IsLocalMinimum(const Block& Samples, int i) {
    const std::uint8_t s = Samples[i];
    for (int j = 1; j <= Half; ++j) {
        // Equal neighbours pass, so a flat bottom can carry several adjacent marks. The caller
        // keeps i at least Half away from both edges, so no index leaves the block.
        if (s > Samples[i - j] || s > Samples[i + j]) {
            return false;
        }
    }
    return true;
}

}  // namespace

BLOCKMOMENTS DetectQrs(const Block& Samples, Block& Marks, std::uint8_t& Level) {
    const BLOCKMOMENTS moments = Moments(Samples);
    // Computed as int, since it can be negative, and then nothing is marked. With mean 128 and
    // deviation 12 it is 116, so 115 can be marked and 116 cannot.
    const int threshold = moments.mb - moments.sb;
    std::fill(Marks.begin(), Marks.begin() + Half, kLevel);
    std::fill(Marks.end() - Half, Marks.end(), kLevel);
    for (int i = Half; i < B - Half; ++i) {
        const bool mark = threshold - Samples[i] > 0 && IsLocalMinimum(Samples, i);
        Marks[i] = mark ? 0 : kLevel;
    }
    Level = kLevel;
    return moments;
}

int RunLength(const Block& Samples, int i, std::uint8_t Level) {
    int n = 0;
    while (i + n + 1 < B && Samples[i + n + 1] >= Level) {
        ++n;
    }
    return n;
}

void SuppressMarks(const Block& Samples, Block& Marks, std::uint8_t Level) {
    for (int i = 0; i < B; ++i) {
        if (Marks[i] == 0) {
            // Marks cleared here lie ahead of i, so they clear nothing themselves when the loop
            // reaches them. If 130, 140, 90 follow the mark, the run is 2 and the next two marks
            // go.
            const int n = RunLength(Samples, i, Level);
            std::fill(Marks.begin() + i + 1, Marks.begin() + i + 1 + n, kLevel);
        }
    }
}

void CollectRR(const Block& Marks, RRHISTORY& history, const std::function<void()>& onFull) {
    const auto first = std::find(Marks.begin(), Marks.end(), std::uint8_t{0});
    if (first == Marks.end()) {
        return;
    }
    int last = static_cast<int>(first - Marks.begin());
    // With marks at 100, 102, 400, 403 and 800 the search resumes at 103 and then at 404, so 102
    // and 403 are passed over and 300 and 400 are appended.
    for (int c = last + 3; c < B; ++c) {
        if (Marks[c] != 0) {
            continue;
        }
        history.RRHistory[history.RRCount] = static_cast<std::int16_t>(c - last);
        history.RRCount += 1;
        if (history.RRCount == kHistoryLength) {
            history.Wrapped = true;
            if (onFull) {
                onFull();
            }
            // Reset at once, so the next distance overwrites entry 0 instead of landing past the
            // end.
            history.RRCount = 0;
        }
        last = c;
        c += 3;
    }
}

RRSTATS RRStatistics(const RRHISTORY& history) {
    RRSTATS stats;
    stats.count = std::min(history.written(), kStatLength);
    // Leaving here avoids dereferencing the end iterator and dividing by zero below.
    if (stats.count == 0) {
        return stats;
    }
    const auto entries = std::span(history.RRHistory).first(stats.count);
    const auto [lowest, highest] = std::minmax_element(entries.begin(), entries.end());
    long long sum = 0;
    for (const std::int16_t r : entries) {
        sum += r;
    }
    stats.MinRR = *lowest;
    stats.MaxRR = *highest;
    stats.AvgRR = static_cast<int>(sum / stats.count);
    return stats;
}

}  // namespace vtx
