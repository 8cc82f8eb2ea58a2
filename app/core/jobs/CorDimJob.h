#pragma once

#include "CommandTable.h"
#include "Shell.h"
#include "dimension.h"

namespace kov {

// Thread-control window of the correlation dimension (CorrDimDlgProc) and its slider.
inline constexpr int DLG_CORDIM = 3000;
inline constexpr int kCorDimSlider = 3001;

// The correlation-dimension job: command 305 (always recomputes), its thread-control window
// 3000 with Stop, completion 908, the plots 432 and 433 with the status texts of 432, the
// pop-up toggles 1151 "Show Dimension" and 1152 "Taylor Correction", and the shapes of the
// three correlation files of the export.
void RegisterCorDim(Registry& registry);

// Check marks of the correlation plots' pop-up menu: 1151 from A_Show, 1152 from Taylor_Show.
void CheckCDPopup(Shell& shell, const CORDIMSTRUCT& corDim);

}  // namespace kov
