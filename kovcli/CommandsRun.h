#pragma once

#include <functional>
#include <span>

#include "Workbench.h"

namespace kovcli {

// Runs `kovcli commands` with these arguments (its lines and exit status); `beforeClose` then
// works on the workbench before it closes and its nonzero return makes the status 1. Usage
// errors name `verb` and print `usage`.
int RunCommandIds(std::span<char* const> args, const char* verb, const char* usage,
                  const std::function<int(kov::Workbench&)>& beforeClose);

}  // namespace kovcli
