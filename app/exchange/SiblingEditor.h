#pragma once

// The main window's side of the sibling editor: the data block it is given and the double
// click that starts it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "Workbench.h"

namespace kov {

// The block a data request gets for what is shown now (the series or the autocorrelation of a
// 1-D plot); none otherwise. Main thread.
std::optional<std::vector<std::uint8_t>> ExchangeData(const Workbench& wb);

// The double click outside the 3-D views (PlotMouse::doubleClick, through the workbench's
// sibling starter): the sibling editor (PREFERENCES::EditorPath, "kve" when empty, $KOV_SIBLING
// before both) started detached without arguments unless it holds its lock in
// `exchangeFolder`. A failed start is silent.
void StartSibling(Workbench& wb, const std::filesystem::path& exchangeFolder);

}  // namespace kov
