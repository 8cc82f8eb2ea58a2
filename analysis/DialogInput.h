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

}  // namespace kov
