#pragma once

#include <array>
#include <string>
#include <string_view>

#include "Kov_memory.h"
#include "load.h"

namespace kov {

// Names of the destination formats, by format index.
inline constexpr std::array<std::string_view, 2> FormatText = {"8 Bit Integer",
                                                               "64 Bit Floating point"};

// The text both forms of the converter show for a source no reader takes.
inline constexpr std::string_view kDamagedSourceText =
    "Wrong file format or file seems to be damaged !!";

// The converter's state: the source as read, the destination as chosen, the loaded series.
struct CONVERTER {
    HEADER Header;      // source: file name and what the reader found
    HEADER SaveHeader;  // destination: file name, rows, interval, columns
    int format = 0;     // destination samples: 0 = one byte, 1 = doubles
    BlockPtr Ts;
    bool Loaded = false;
};

// Reads conv.Header.FileName with the converter's readers (with the given progress callback and
// stop token), releasing the previous series first, and derives the destination name. Returns
// whether a series was read; a stopped read reads none.
bool LoadSource(CONVERTER& conv, const READEROPTIONS& options = ConverterReaderOptions());

enum class ConvertResult {
    Written,
    NoSeries,
    BadInterval,  // not above 0, or not finite
    BadSize,
    SameFile,      // the destination is the source file itself
    NotByteRange,  // "8 Bit Integer" of a value that is not finite or beyond single precision
    CannotCreate,
    CannotWrite,  // a write failed; the destination keeps what it held before
};

// Writes the first SaveHeader.Size rows of the series to SaveHeader.FileName in `format`, with
// SaveHeader.t_sec as the interval. Refuses without writing when no series is loaded, the interval
// is not a finite number above 0, the row count is outside 1 ... the loaded rows, the destination
// is the source (it would replace the series by its converted, maybe one-byte, form) or the byte
// form cannot hold the values. The file is replaced whole or not at all.
ConvertResult Convert(CONVERTER& conv);

// When the "8 Bit Integer" form would change the values written (more than 256 distinct levels,
// values outside 0 ... 255, or values that are not whole): the warning that says how many
// distinct values become how many and that "--format 64" keeps them. Empty otherwise, or for the
// other format.
std::string ByteFormatWarning(const CONVERTER& conv);

// The line both forms show for a result: the summary after writing, else why nothing was written.
std::string ConvertMessage(ConvertResult result, const CONVERTER& conv);
// The line both forms show when no reader takes the source; `refusal` is the reader's reason, if
// it gave one.
std::string LoadFailureMessage(const CONVERTER& conv, const std::string& refusal);

// The row count as the size field gives it: the decimal integer at the start of the text, or
// the value of a number in exponent form ("1e3"); 0 when there is none, it does not fit an int
// or the exponent form is no exact integer.
int LeadingSize(std::string_view text);
// The interval as the sample-time field gives it: the number at the start of the text by strtod's
// rules in the C locale (whatever locale the program runs in), 0 when there is none.
double LeadingInterval(std::string_view text);
// The interval as the dialog shows it: "%f" in the C locale ("0.000125") when that reads back
// to the same number, else the shortest text that does ("2.2675736961451248e-05").
std::string IntervalText(double t_sec);

}  // namespace kov
