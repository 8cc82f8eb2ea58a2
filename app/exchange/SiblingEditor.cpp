/*
 * Picks the plot data with which a request is answered, and starts the sibling editor only when
 * SiblingRunning() finds no lock held.
 */
#include "SiblingEditor.h"

#include <cstdlib>
#include <string>

#include "Exchange.h"
#include "kovKernel.h"

namespace kov {

std::optional<std::vector<std::uint8_t>> ExchangeData(const Workbench& wb) {
    const KOVRECORDS& r = wb.records();
    return KovPrepareData(r.PlotData.PlotFkt_ID, r.Store.Pts, r.PaintFlag, r.Store.Header);
}

namespace {

std::string siblingProgram(const PREFERENCES& pref) {
    // A variable set to nothing counts as unset, so the preference decides, then "kve".
    if (const char* named = std::getenv("KOV_SIBLING"); named && *named) {
        return named;
    }
    return pref.EditorPath.empty() ? std::string("kve") : pref.EditorPath;
}

}  // namespace

void StartSibling(Workbench& wb, const std::filesystem::path& exchangeFolder) {
    if (!SiblingRunning(exchangeFolder)) {
        wb.shell().startProgram(siblingProgram(wb.records().Pref), {});
    }
}

}  // namespace kov
