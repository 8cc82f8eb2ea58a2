#pragma once

#include "CommandTable.h"

namespace kov {

// The recurrence plot: command 431 with its settings dialog 2300 and progress window 2200,
// completion 906 (the finished picture becomes the shown plot) and the release of a finished
// picture when the results are discarded.
void RegisterRecurrence(Registry& registry);

}  // namespace kov
