#pragma once

#include <array>
#include <string_view>

#include "Kov_memory.h"
#include "load.h"

namespace kov {

// Names of the destination formats, by format index.
inline constexpr std::array<std::string_view, 2> FormatText = {"8 Bit Integer",
                                                               "64 Bit Floating point"};

// The converter's state: the source as read, the destination as chosen, the loaded series.
struct CONVERTER {
    HEADER Header;      // source: file name and what the reader found
    HEADER SaveHeader;  // destination: file name, rows, interval, columns
    int format = 0;     // destination samples: 0 = one byte, 1 = doubles
    BlockPtr Ts;
    bool Loaded = false;
};

// Reads conv.Header.FileName with the converter's readers, releasing the previous series first,
// and derives the destination name. Returns whether a series was read.
bool LoadSource(CONVERTER& conv);

enum class ConvertResult { Written, NoSeries, BadInterval, BadSize, CannotCreate };

// Writes the first SaveHeader.Size rows of the series to SaveHeader.FileName in `format`, with
// SaveHeader.t_sec as the interval. Refuses without writing when no series is loaded, the interval
// is not above 0 or the row count is outside 1 ... the loaded rows.
ConvertResult Convert(CONVERTER& conv);

}  // namespace kov
