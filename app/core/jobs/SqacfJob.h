#pragma once

#include "CommandTable.h"

namespace kov {

// Dialog id of the quadratic autocorrelation's thread-control window and its slider.
inline constexpr int DLG_SQACF = 3300;
inline constexpr int ID_SQACF_SLIDER = 3301;

// The quadratic autocorrelation job: command 302 (it needs the autocorrelation), its
// thread-control window 3300 with progress and "Stop", completion 909 and the plot 434.
void RegisterSqAcf(Registry& registry);

}  // namespace kov
