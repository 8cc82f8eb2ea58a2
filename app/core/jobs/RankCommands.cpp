#include "RankCommands.h"

#include "Workbench.h"
#include "ranking.h"

namespace kov {

namespace {

inline constexpr int DLG_RANK = 3900;
inline constexpr int kRankItem = 319;

bool seriesLoaded(const Workbench& wb) {
    return wb.store().Header.Size > 0 && wb.store().Header.ndim > 0 && wb.store().Pts.TSMatrix;
}

// Generalize on the store and the check mark. A running job keeps the block it was started
// with, so the exchange of TSMatrix does not reach it.
CommandResult rankTheSeries(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    r.Rank.pTs = &r.Store.Pts;
    r.Rank.pHeader = &r.Store.Header;
    if (Generalize(r.Rank) != 0) {
        wb.shell().messageBox("Kovalin", kRankNoMemoryText, MsgButtons::Ok, MsgIcon::Error);
        return CommandResult::Refused;
    }
    wb.shell().checkMenuItem(kRankItem, true);
    return CommandResult::Done;
}

// 319: the window, then the transform and a repaint.
CommandResult rankWithDialog(Workbench& wb) {
    if (!seriesLoaded(wb)) return CommandResult::Refused;
    RANKSTRUCT& rank = wb.records().Rank;
    RankDialog dialog(rank);
    if (!RunDialog(wb.shell(), DLG_RANK, dialog)) return CommandResult::Refused;
    dialog.ok(rank);
    const CommandResult result = rankTheSeries(wb);
    if (result == CommandResult::Done) wb.invalidate();
    return result;
}

// 320: the macro's operation and scaling, no window.
CommandResult rankFromMacro(Workbench& wb) {
    if (!seriesLoaded(wb)) return CommandResult::Refused;
    KOVRECORDS& r = wb.records();
    r.Rank.Operation = r.KovRexx.ipar_1;
    r.Rank.Scaling = r.KovRexx.ipar_2;
    return rankTheSeries(wb);
}

}  // namespace

void RegisterRankCommands(Registry& registry) {
    registry.addCommand(319, [](Workbench& wb, std::intptr_t) { return rankWithDialog(wb); });
    registry.addCommand(320, [](Workbench& wb, std::intptr_t) { return rankFromMacro(wb); });
    registry.addSeriesReady([](KOVRECORDS& r) { SetRankDefaults(r.Rank); });
}

}  // namespace kov
