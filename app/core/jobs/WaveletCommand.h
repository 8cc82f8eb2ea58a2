#pragma once

#include "CommandTable.h"

namespace kov {

// The wavelet spectrum: command 314, computed on the main thread (no job window, the
// running-job count is not changed), and the plots 421, 422 and 423.
void RegisterWavelet(Registry& registry);

}  // namespace kov
