#pragma once

#include <string>

namespace kov {

// A refusal of a parameter window: the message box's text and title; the window stays open.
struct DialogRefusal {
    std::string text;
    std::string title;
};

// Title of the parameter windows' refusals.
inline constexpr const char* kCheckValuesTitle = "Please check the actual values";

// Reads a dialog field as a decimal integer: leading blanks and a sign are accepted, reading
// stops at the first non-digit, no digits give 0, values beyond int saturate.
int ReadDialogInt(const std::string& text);

}  // namespace kov
