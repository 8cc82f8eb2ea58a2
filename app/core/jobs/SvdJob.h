#pragma once

#include "CommandTable.h"

namespace kov {

// Dialog ids of the singular values: the parameter window 1255 (it exchanges SvdFields through
// Shell::dialog) and the thread-control window 1260.
inline constexpr int DLG_SVD = 1255;
inline constexpr int DLG_SVD_THREAD = 1260;

// The singular value job: command 309 with its parameter window, the macro form 1002
// (parameters from ipar_1 ... ipar_3, no window), the thread-control window 1260 whose "Stop"
// leaves the worker running, completion 903 and the export shape of the result.
void RegisterSvd(Registry& registry);

}  // namespace kov
