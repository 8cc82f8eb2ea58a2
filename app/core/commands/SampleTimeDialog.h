#pragma once

#include <optional>
#include <string>

namespace kov {

// Dialog 2450 "Sample time", shown after a text table is opened from the menu: a text table
// states no sampling interval, so the user gives it (field 2451, seconds; "1.000000" by default,
// meaning per sample).
inline constexpr int DLG_SAMPLETIME = 2450;

struct SAMPLETIMEDIALOG {
    std::string Sample_time;  // the field's text
};

// The interval the field gives: a finite number of seconds above 0 (strtod's syntax in the "C"
// locale, the whole text); empty otherwise.
std::optional<double> SampleTimeOf(const SAMPLETIMEDIALOG& dialog);

}  // namespace kov
