#pragma once

#include "CommandTable.h"
#include "JobIds.h"

namespace kov {

// The singular value job: command 309 with its parameter window, the macro form 1002
// (parameters from ipar_1 ... ipar_3, no window), the thread-control window 1260 whose "Stop"
// leaves the worker running, completion 903 and the export shape of the result.
void RegisterSvd(Registry& registry);

}  // namespace kov
