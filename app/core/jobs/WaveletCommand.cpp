/*
 * Computes the wavelet spectrum directly in the menu command, so the command returns after the
 * work is done, and registers a plot for each of the first three columns. Success sets the status
 * that both blocks a second computation and unlocks the plots.
 */
#include "WaveletCommand.h"

#include "Workbench.h"
#include "wavelet.h"

namespace kov {

namespace {

CommandResult calcWavelet(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    STORE& s = r.Store;
    if (s.Header.ndim <= 0 || !s.Pts.TSMatrix || r.WaveletMode.Status == 2) {
        return CommandResult::Refused;
    }
    // Wavelet works on a local mode, so a failed call leaves the recorded status unchanged.
    _CALCMODE mode{r.WaveletMode.Status, r.WaveletMode.Command};
    if (Wavelet(s.Pts, s.Header, mode, s.Stat, wb.shell()) != 0) {
        return CommandResult::Refused;
    }
    r.WaveletMode.Status = mode.Status;
    if (r.KovRexx.Sound) {
        wb.shell().alarm(AlarmKind::Note);
    }
    s.Saving.Wave = 1;
    wb.EnableMenuItem(314);
    wb.shell().checkMenuItem(314, true);
    // Chosen from the menu, the spectrum is shown at once (a macro plots what it asks for).
    if (!r.KovRexx.IsRunning && r.Pref.ShowResults) {
        wb.showPlot(421);
    }
    return CommandResult::Done;
}

// Columns count from 0: command 423 has column 2, needs ndim of at least 3 and takes title 9011.
PlotCommand waveletPlot(int id, int column) {
    PlotCommand p;
    p.id = id;
    p.precondition = [column](const Workbench& wb) {
        return wb.records().WaveletMode.Status == 2 && wb.store().Pts.WAVEMatrix &&
               wb.store().Header.ndim >= column + 1;
    };
    p.PlotFkt_ID = 4;
    p.plot_id = column;
    p.titleId = 9009 + column;
    p.statusId = 421;
    return p;
}

}  // namespace

void RegisterWavelet(Registry& registry) {
    registry.addCommand(314, [](Workbench& wb, std::intptr_t) { return calcWavelet(wb); });
    registry.addPlot(waveletPlot(421, 0));
    registry.addPlot(waveletPlot(422, 1));
    registry.addPlot(waveletPlot(423, 2));
}

}  // namespace kov
