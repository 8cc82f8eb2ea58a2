#pragma once

#include "CommandTable.h"
#include "JobIds.h"

namespace kov {

// The mutual information job: command 308 with its parameter window, the macro form 1001
// (parameters from ipar_1 ... ipar_4, no window), the thread-control window 1252 with progress
// and "Break", completion 902 and the export shape of the result.
void RegisterMutInf(Registry& registry);

}  // namespace kov
