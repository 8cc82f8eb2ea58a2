#pragma once

#include "CommandTable.h"

namespace kov {

// The fill-factor job: command 310 with its parameter window 1214, the macro form 1000, the
// thread-control window 1207 with "Break", completion 901, plot 418 and the export shape of
// DIMMatrix.
void RegisterFillFactor(Registry& registry);

}  // namespace kov
