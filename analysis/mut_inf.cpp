/*
 * Counts, for a range of delays, how many randomly drawn delay vectors come close to a fixed set
 * of reference vectors in the first column of a series. A run checks its parameters, finds the
 * column's extremes, quantises the values to integers and then, delay by delay, draws positions
 * from the generator and compares components. The parameter check has to come first because the
 * counting loops index the quantised data without bounds checks. The generator state belongs to
 * one run and is handed by reference through the drawing functions, so the sequence continues
 * across delays. The dialog functions at the end supply and read the parameter texts.
 */
#include "mut_inf.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FiniteSeries.h"
#include "TextNumbers.h"

namespace kov {

namespace {

// Multiplier of the generator, high to low limb; the restart state equals it.
constexpr int kMm1 = 3823;
constexpr int kMm2 = 4006;
constexpr int kMm3 = 2903;
constexpr int kLimb = 4096;

// Positions are drawn in chunks of this many, so no array of `random` entries is needed; the
// sequence of draws is the same as drawing them all at once.
constexpr int kDrawChunk = 4096;

std::vector<int> Quantise(std::span<const double> series, int N, int D, double amin, double amax) {
    std::vector<int> asA(static_cast<std::size_t>(N));
    for (std::size_t i = 0; i < asA.size(); ++i) {
        const double x = series[i * static_cast<std::size_t>(D)];
        // Since x - amin is not negative, adding 0.5 before the truncating cast rounds to the
        // nearest step. With amin 0 and amax 2, x = 1 gives 511.5 + 0.5 and so 512.
        asA[i] = static_cast<int>((x - amin) * kMutRange / (amax - amin) + 0.5);
    }
    return asA;
}

// Compares component by component and gives up at the first one too far apart; a difference of
// exactly 100 still coincides, 101 does not. ref is packed, while candidate is read with stride
// tau, so 6 * tau elements must follow it.
bool VectorsCoincide(const int* ref, const int* candidate, int tau) {
    for (int e = 0; e < kMutNfrei; ++e) {
        if (std::abs(ref[e] - candidate[e * tau]) > kMutRadius) {
            return false;
        }
    }
    return true;
}

// Checks that every row the method reads lies inside the series: reference vectors start at
// rows up to istop, random vectors at rows 0 ... laufe - 1 with laufe = no_process - 1 - 6 tau.
std::string CheckParameters(const MUT_INF_STR& p, int N) {
    // Rows between the first and last component at the largest delay used, end_delay - 1. With
    // end_delay 20 this is 6 * 19 = 114, so the reference vectors need 1000 + 114 + 1 = 1115 rows.
    // The 64-bit type keeps large delays from overflowing the product.
    const std::int64_t span = static_cast<std::int64_t>(kMutNfrei - 1) * (p.end_delay - 1);
    if (p.start_delay < 0 || p.end_delay <= p.start_delay) {
        return "The delays must satisfy 0 <= lowest delay < highest delay.";
    }
    if (p.random < 0) {
        return "The number of random datapoints must not be negative.";
    }
    const std::int64_t referenceRows = kMutIstop + span + 1;
    if (referenceRows > N) {
        return "The series is too short for the chosen delays: the reference vectors need " +
               std::to_string(referenceRows) + " rows, the series has " + std::to_string(N) + ".";
    }
    if (p.no_process - 1 - span < 0) {
        return "Too few points to process for the chosen delays: at least " +
               std::to_string(span + 1) + " are needed.";
    }
    // The last row a random vector can touch is laufe - 1 + 6 * tau = no_process - 2, so
    // no_process may be as large as N + 1.
    if (p.no_process - 1 > N) {
        return "More points to process than the series has rows (" + std::to_string(N) + ").";
    }
    return {};
}

}  // namespace

double uran(int& init, UranState& state) {
    if (init != 0) {
        state = {kMm1, kMm2, kMm3};
        init = 0;
    }
    // Long multiplication by the multiplier, lowest limb first. The carry out of the high limb is
    // dropped, which is the reduction modulo 2^36. The largest sum is about 44 million, so int
    // suffices.
    int k = kMm3 * state.nn3;
    int carry = k / kLimb;
    const int low = k % kLimb;
    k = kMm2 * state.nn3 + carry + kMm3 * state.nn2;
    carry = k / kLimb;
    const int middle = k % kLimb;
    k = kMm1 * state.nn3 + carry + kMm3 * state.nn1 + kMm2 * state.nn2;
    const int high = k % kLimb;
    state = {high, middle, low};
    // Even with the three limbs at 4095 the result stays below 1, which keeps the positions in
    // gamble_data below laufe.
    return high * (1.0 / 4096.0) + middle * (1.0 / 16777216.0) + low * (1.0 / 68719400000.0);
}

void gamble_data(std::span<int> positions, int laufe, int& init, UranState& state) {
    for (int& p : positions) {
        p = static_cast<int>(std::floor(laufe * uran(init, state)));
    }
}

MutInfResult mutinformation(std::span<const double> series, int N, int D, const MUT_INF_STR& params,
                            const std::function<void(int)>& progress, std::stop_token stop) {
    if (N < 1 || D < 1 ||
        series.size() < static_cast<std::size_t>(N) * static_cast<std::size_t>(D)) {
        return {nullptr, "There is no series to analyse."};
    }
    if (std::string refusal = CheckParameters(params, N); !refusal.empty()) {
        return {nullptr, refusal};
    }
    double amin = series[0];
    double amax = series[0];
    for (std::size_t i = 0; i < static_cast<std::size_t>(N); ++i) {
        const double x = series[i * static_cast<std::size_t>(D)];
        if (!std::isfinite(x)) {
            return {nullptr, kNotFiniteSeries};
        }
        amin = std::min(amin, x);
        amax = std::max(amax, x);
    }
    // Equal extremes would make Quantise divide by zero.
    if (!(amax > amin)) {
        return {nullptr, "The first column of the series is constant; it cannot be quantised."};
    }
    // A range beyond the largest double would quantise every value to NaN.
    if (!std::isfinite(amax - amin)) {
        return {nullptr, "The range of the first column is too wide to be quantised."};
    }
    BlockPtr block = AllocateBlock(static_cast<std::size_t>(params.end_delay));
    if (!block) {
        return {nullptr, "Cannot allocate the memory"};
    }
    const std::vector<int> asA = Quantise(series, N, D, amin, amax);
    std::vector<int> positions(static_cast<std::size_t>(std::min(params.random, kDrawChunk)));
    // A non-zero init makes the first uran call load the start state; that call clears it, so
    // later draws continue the sequence.
    int init = 1;
    UranState state;
    int r = 0;
    for (int tau = params.start_delay; tau < params.end_delay; tau += kMutIdiffd) {
        // The range of start rows shrinks as the vectors get longer: with no_process 2000 it is
        // 1993 for tau 1 and 1885 for tau 19.
        const int laufe = params.no_process - 1 - (kMutNfrei - 1) * tau;
        double count = 0;
        // Visits rows 0, 20, ... 1000, which makes 51 reference vectors, so a count cannot exceed
        // 51 * random.
        for (int s = kMutInull; s <= kMutIstop; s += kMutIschr) {
            if (stop.stop_requested()) {
                // No block together with an empty refusal is how the caller recognises a stopped
                // run.
                return {};
            }
            int ref[kMutNfrei];
            for (int e = 0; e < kMutNfrei; ++e) {
                ref[e] = asA[static_cast<std::size_t>(s + e * tau)];
            }
            // For random = 10000 the chunks hold 4096, 4096 and 1808 positions; for random = 0 the
            // body is skipped and the count stays 0.
            for (int left = params.random; left > 0; left -= std::min(left, kDrawChunk)) {
                const std::span<int> chunk(positions.data(),
                                           static_cast<std::size_t>(std::min(kDrawChunk, left)));
                gamble_data(chunk, laufe, init, state);
                for (int p : chunk) {
                    if (VectorsCoincide(ref, &asA[static_cast<std::size_t>(p)], tau)) {
                        count += 1;
                    }
                }
            }
        }
        (*block)[static_cast<std::size_t>(r)] = count;
        ++r;
        if (progress) {
            progress(r);
        }
    }
    block->makeReadOnly();
    return {std::move(block), {}};
}

MutinfFields MutinfDlgInit(int size) {
    const std::string points = std::to_string(size / 10);
    return {"1", "20", points, points};
}

// The record is overwritten before the checks, so refused input stays in rec. Negative values can
// pass here and are refused later by CheckParameters.
std::optional<DialogRefusal> MutinfDlgAccept(const MutinfFields& fields, MUT_INF_STR& rec) {
    rec.start_delay = ReadDecimalInt(fields[0]);
    rec.end_delay = ReadDecimalInt(fields[1]);
    rec.no_process = ReadDecimalInt(fields[2]);
    rec.random = ReadDecimalInt(fields[3]);
    if (rec.start_delay >= rec.end_delay) {
        return DialogRefusal{"Delay time Error :", kCheckValuesTitle};
    }
    if (rec.no_process == 0 || rec.random == 0) {
        return DialogRefusal{"Processing Error :", kCheckValuesTitle};
    }
    return std::nullopt;
}

}  // namespace kov
