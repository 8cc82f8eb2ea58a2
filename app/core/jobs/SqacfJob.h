#pragma once

#include "CommandTable.h"
#include "JobIds.h"

namespace kov {

// The quadratic autocorrelation job: command 302 (it needs the autocorrelation), its
// thread-control window 3300 with progress and "Stop", completion 909 and the plot 434.
void RegisterSqAcf(Registry& registry);

}  // namespace kov
