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

// Loads the series file named on the command line as the workbench loads it (NLD, then WAV,
// then text; cut to a power of two without a message) and fills `header`. On failure prints
// "Wrong file format or file seems to be damaged !!" on standard error and returns empty.
kov::BlockPtr LoadSeriesArgument(const std::string& file, kov::HEADER& header);

// Reads header.FileName with the workbench's readers, telling which one read it. On failure
// prints the message above and the reader's reason (or that the name is too long for its field)
// on standard error and returns empty.
kov::BlockPtr ReadSeriesFile(kov::HEADER& header, kov::SeriesFormat& format);

// Loads the series named on the command line into the workbench as its start-up argument. A
// name too long for its field is never cut: it is refused with the message on standard error.
// Returns whether a series was loaded.
bool LoadStartupSeries(kov::Workbench& wb, const std::string& file);

}  // namespace kovcli
