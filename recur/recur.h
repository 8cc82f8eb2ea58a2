#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "Kov_memory.h"
#include "RGB2.h"

namespace kov {

inline constexpr int kRecurPaletteSize = 64;
inline constexpr int kRecurMaxIndex = kRecurPaletteSize - 1;

// The recurrence job's record. The picture is a grid of palette indexes, y_size rows (lags, row
// 0 = lag 0) of x_size pels (times), with its 64-entry grey palette; the window layer paints it.
struct RECUR {
    PTSSTR* pTs = nullptr;
    MAIN_EMB_PARAMETERS* pMain_Emb = nullptr;
    HEADER* pHeader = nullptr;
    std::vector<std::uint8_t> image;
    std::array<RGB2, kRecurPaletteSize> rgb2{};
    int Crtl = 0;  // 3 running, 2 finished, 0 no picture
    int Witch = 0;
    int x_size = 0;
    int y_size = 0;
    int plot_id = 0;  // the analysed series column, taken from the plot settings per request
    float Dmax = 0.0f;
};

// The record the settings dialog 2300 edits: the picture's width and height.
struct RECURSIZE {
    int x_size = 0;
    int y_size = 0;
};

// The grey ramp: entry 0 is white (255), entry e = 1 ... 63 is 256 - 4e; options byte 1.
std::array<RGB2, kRecurPaletteSize> RecurPalette();

// Inputs of one picture: column `column` of a series of `rows` rows and `ndim` columns,
// embedded with delay m and dimension d; x_size times and y_size lags.
struct RecurrenceInput {
    std::span<const double> series;
    int rows = 0;
    int ndim = 0;
    int column = 0;
    int delay = 0;
    int dim = 0;
    int x_size = 0;
    int y_size = 0;
};

struct RecurrenceResult {
    std::vector<std::uint8_t> image;  // y_size rows of x_size indexes; row 0 stays 0
    float Dmax = 0.0f;
    bool flat = false;  // every compared pair was equal (Dmax 0): every pel has index 0
    bool tooLarge = false;  // the picture does not fit into memory: no picture
};

// Called after every finished column with the percentage i * 100 / x_size, i counting the
// finished columns from 0 (the last call gives (x_size - 1) * 100 / x_size). Calls come from
// the worker threads, one at a time.
using RecurrenceProgress = std::function<void(int percent)>;

// Checks that every vector the picture compares lies inside the series; returns an empty text
// when the input is usable, else the reason.
std::string CheckRecurrenceInput(const RecurrenceInput& in);

// Squared distance D(i, j) of the delay vectors at i and i + j, accumulated in single precision
// the way a float accumulator takes double terms: each sum is rounded to float.
float RecurrenceDistance(const double* x, int ndim, int delay, int dim, int i, int j);

// Called once, from one of the worker threads, when the largest distance is known and
// painting begins.
using RecurrencePhase = std::function<void()>;

// Computes the picture in two passes (the largest distance, then the indexes
// k = trunc(D * (64 / Dmax)) limited to 63) over `threads` worker threads (0 = every core).
// The result does not depend on the thread count. An input that fails CheckRecurrenceInput
// gives an empty picture, and so does a picture larger than half the physical memory or one
// that cannot be allocated (tooLarge).
// The user cannot stop a picture; `stop` only ends it early when the program closes (the
// result is then incomplete).
RecurrenceResult CalcRecurrence(const RecurrenceInput& in, const RecurrenceProgress& progress,
                                unsigned threads = 0, const RecurrencePhase& painting = {},
                                std::stop_token stop = {});

// Writes the run time line "recurrence: %f" to recur.txt in `directory` (replacing it); a
// directory that is not writable is ignored.
void WriteRecurrenceTime(const std::string& directory, double seconds);

}  // namespace kov
