#pragma once

#include "CommandTable.h"

namespace kov {

// The Lyapunov exponents (command 316, window 2900, completion 907, plot 427) and the Lyapunov
// convergence (command 318, window 3600, completion 910, plot 437) with their status texts.
void RegisterLyapunov(Registry& registry);

}  // namespace kov
