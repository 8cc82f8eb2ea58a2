#pragma once

#include "CommandTable.h"

namespace kov {

// Dialog ids of the mutual information: the parameter window 1250 (it exchanges MutinfFields
// through Shell::dialog) and the thread-control window 1252 with its slider.
inline constexpr int DLG_MUTINF = 1250;
inline constexpr int DLG_MUTINF_THREAD = 1252;
inline constexpr int ID_MUTINF_SLIDER = 1253;

// The mutual information job: command 308 with its parameter window, the macro form 1001
// (parameters from ipar_1 ... ipar_4, no window), the thread-control window 1252 with progress
// and "Break", completion 902 and the export shape of the result.
void RegisterMutInf(Registry& registry);

}  // namespace kov
