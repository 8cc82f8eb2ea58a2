#include "RexxRecords.h"

// The records named here are defined by the workbench parts that own them; until a part is
// built its pointer in REXXSTRUCT stays null and its functions report "not available".

namespace kov::rexx {

std::optional<double> EntropyValue(const REXXSTRUCT&, int) { return std::nullopt; }

std::optional<std::vector<double>> FinalLyapunovExponents(const REXXSTRUCT&) {
    return std::nullopt;
}

std::optional<std::pair<double, double>> CorrelationDimension(const REXXSTRUCT&) {
    return std::nullopt;
}

std::optional<int> MaxDimension(const REXXSTRUCT&) { return std::nullopt; }

bool SetMaxDimension(REXXSTRUCT&, int) { return false; }

bool SetPlotTitle(REXXSTRUCT&, std::string_view) { return false; }

bool SetPlotLabel(REXXSTRUCT&, int, std::string_view) { return false; }

bool SetViewAngles(REXXSTRUCT&, double, double) { return false; }

std::optional<std::pair<double, double>> ViewAngles(const REXXSTRUCT&) { return std::nullopt; }

}  // namespace kov::rexx
