#include "RexxRecords.h"

#include "lyapunov.h"

// The records named here are defined by the workbench parts that own them; until a part is
// built its pointer in REXXSTRUCT stays null and its functions report "not available".

namespace kov::rexx {

std::optional<double> EntropyValue(const REXXSTRUCT&, int) { return std::nullopt; }

std::optional<std::vector<double>> FinalLyapunovExponents(const REXXSTRUCT& rexx) {
    const LYASTRUCT* lya = rexx.pLyapunov;
    if (lya == nullptr || lya->Crtl != 2) {
        return std::nullopt;
    }
    const PTSSTR* pts = lya->pTs != nullptr ? lya->pTs : rexx.pTs;
    if (pts == nullptr || !pts->LYAMatrix || lya->dim_E < 0 ||
        static_cast<std::size_t>(lya->Size + 1) * lya->dim_E > pts->LYAMatrix->size()) {
        return std::nullopt;
    }
    // The summary row follows the Size rows of running estimates.
    const double* last = pts->LYAMatrix->data() + static_cast<std::size_t>(lya->Size) * lya->dim_E;
    return std::vector<double>(last, last + lya->dim_E);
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
