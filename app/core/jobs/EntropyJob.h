#pragma once

#include "CommandTable.h"

namespace kov {

// Thread-control window of the Kolmogorov entropy (KEDlgProc), its slider and its phase text.
inline constexpr int DLG_ENTROPY = 2100;
inline constexpr int kEntropySlider = 2101;
inline constexpr int kEntropyPhaseText = 2102;

// The Kolmogorov-entropy job: command 317, its thread-control window 2100 with the phase text
// and Stop, completion 905 and the shape of the entropy table of the export. A run that stored
// no record is not offered for plotting or saving; a waiting macro is then released with
// failure.
void RegisterEntropy(Registry& registry);

}  // namespace kov
