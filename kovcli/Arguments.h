#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Kov_memory.h"
#include "load.h"

namespace kov {
class Workbench;
}

namespace kovcli {

// A whole command-line argument read as a decimal int ("12", "-3") or a number in exponent
// form whose value is an exact integer ("1e6"); empty when it is empty, has anything after the
// number, is no exact integer or lies outside ±2147483647.
std::optional<int> ParseIntArgument(std::string_view text);

// A whole command-line argument read as a finite decimal number ("0.25", "+1e-3", "-2"); empty
// when it is anything else.
std::optional<double> ParseNumberArgument(std::string_view text);

// How a verb reads its series.
struct SeriesInput {
    // Cut to a power of two without a message, as the workbench's jobs use the series; the
    // estimator verbs take every row.
    bool workbenchCut = true;
    // The sampling interval in seconds, in place of the file's.
    std::optional<double> sampleTime;
};

// Loads the series file named on the command line ("-" for standard input) as the workbench
// loads it (NLD, then WAV, EDF, then text) and fills `header`. On failure prints "Wrong file
// format or file seems to be damaged !!" on standard error and returns empty.
kov::BlockPtr LoadSeriesArgument(const std::string& file, kov::HEADER& header,
                                 const SeriesInput& input = {});

// Reads header.FileName with the workbench's readers, telling which one read it. On failure
// prints the message above and the reader's reason (or that the name is too long for its field)
// on standard error and returns empty.
kov::BlockPtr ReadSeriesFile(kov::HEADER& header, kov::SeriesFormat& format);

// Loads the series named on the command line into the workbench as its start-up argument, with
// the given sampling interval in place of the file's. A name too long for its field is never
// cut: it is refused with the message on standard error. Returns whether a series was loaded.
bool LoadStartupSeries(kov::Workbench& wb, const std::string& file,
                       std::optional<double> sampleTime = std::nullopt);

}  // namespace kovcli
