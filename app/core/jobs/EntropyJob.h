#pragma once

#include "CommandTable.h"
#include "JobIds.h"

namespace kov {

// The Kolmogorov-entropy job: command 317, its thread-control window 2100 with the phase text
// and Stop, completion 905 and the shape of the entropy table of the export. A run that stored
// no record is not offered for plotting or saving; a waiting macro is then released with
// failure.
void RegisterEntropy(Registry& registry);

}  // namespace kov
