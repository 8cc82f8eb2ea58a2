#pragma once

#include "CommandTable.h"

namespace kov {

// The rank transform on the main thread: command 319 with the window "Ranking the Time Series"
// (dialog 3900) and the macro form 320 with the operation and scaling in ipar_1 and ipar_2.
void RegisterRankCommands(Registry& registry);

}  // namespace kov
