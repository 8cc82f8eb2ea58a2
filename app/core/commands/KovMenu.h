#pragma once

#include "CommandTable.h"

namespace kov {

// The calculation items whose check marks CheckMenu removes when a new series arrives.
inline constexpr int kCalculationItems[] = {301, 302, 303, 305, 307, 308, 309, 310, 314,
                                            316, 317, 318, 319, 341, 342, 343, 344, 345};

// Adds the menu-availability rules of every event (101, 102, 204, 301 ... 439).
void RegisterMenuRules(Registry& registry);

}  // namespace kov
