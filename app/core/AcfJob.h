#pragma once

#include "CommandTable.h"

namespace kov {

// The autocorrelation and Fourier spectrum job: commands 301 and 303, its thread-control
// window 1108, completion 900, the plots 414, 415, 416 and 419 with the status texts of 419.
void RegisterAcf(Registry& registry);

}  // namespace kov
