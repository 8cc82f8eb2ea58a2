#pragma once

#include "CommandTable.h"

namespace kov {

// The prediction-error job: command 307, its thread-control window 2000 and completion 904,
// which takes the recommended delay and dimension as the embedding in use.
void RegisterPrediction(Registry& registry);

}  // namespace kov
