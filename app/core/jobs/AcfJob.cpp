/*
 * Computes the autocorrelation and the Fourier spectrum in one background job and registers it
 * with its plots. AcfWindow::start checks the series and the status, then opens a worker that
 * fills an AcfOutcome; deliver later moves that outcome into the records, where the plots find it.
 * AcfMode.Status governs the course: 1 is not calculated, 3 is set at a start, and 2 is finished,
 * which the plots require and a new start refuses.
 */
#include "AcfJob.h"

#include <cstdio>
#include <memory>
#include <string>

#include "AnalysisJob.h"
#include "JobHelpers.h"
#include "fft.h"

namespace kov {

namespace {

// What the worker hands back through its WM_CLOSE.
struct AcfOutcome {
    AcfResult result;
    float seconds = 0.0f;
    double mainFrequency = 0.0;
};

// ACFDlgProc: "Autocorrelation (Thread Control)". Its "Break" only hides the window; the
// worker still finishes and is reported.
class AcfWindow : public AnalysisJob {
public:
    AcfWindow()
        : AnalysisJob({.commands = {301, 303},
                       .dialogId = DLG_ACF,
                       .title = "Autocorrelation (Thread Control)",
                       .doneCode = kDoneAcf,
                       .state = {&KOVRECORDS::AcfMode, &CALCMODE::Status},
                       .stop = JobStop::HidesWindow}) {}

    CommandResult start(Workbench& wb, bool withDialog) override;
    // Both menu items get their check mark.
    CompletionRule completion() const override {
        CompletionRule done = AnalysisJob::completion();
        done.checkItems = {301, 303};
        return done;
    }

private:
    void deliver(Workbench& wb) override;
    void dropRun() override { m_outcome.reset(); }
    // A run without a result beeps and leaves the job "not calculated" (1).
    void refused(Workbench& wb) override;
    void other(Workbench& wb, const Message& m) override;

    // Shared with the worker's closure, so dropping it here does not free an outcome the worker
    // may still be writing.
    std::shared_ptr<AcfOutcome> m_outcome;
};

CommandResult AcfWindow::start(Workbench& wb, bool /*withDialog*/) {
    KOVRECORDS& r = wb.records();
    const HEADER& h = r.Store.Header;
    if (h.Size <= 0 || !r.Store.Pts.TSMatrix) {
        return CommandResult::Refused;
    }
    // A finished result is not computed again; a new series sets the status back to 1 through the
    // hook in RegisterAcf.
    if (r.AcfMode.Status == 2) {
        return CommandResult::Refused;
    }
    if (workerRunning(wb)) {
        // A run left going by "Break" is still on its way; it is the one that will report.
        r.AcfMode.Status = 3;
        toFront(wb);
        return CommandResult::Started;
    }
    if (r.AcfMode.Status == 3) {
        toFront(wb);  // the window of a start whose thread could not be created
        return CommandResult::Refused;
    }
    // Tested before the status becomes 3, so a refused length leaves the job ready for another
    // start.
    if (!LengthIsPowerOfTwo(wb, "Autocorrelation")) {
        return CommandResult::Refused;
    }
    r.AcfMode.Status = 3;
    r.cpacf.Parenthwnd = kMainWindow;
    r.cpacf.hwnd = DLG_ACF;
    auto outcome = std::make_shared<AcfOutcome>();
    m_outcome = outcome;
    // The worker gets its own copies of the block pointer, the sizes and the sampling time, so it
    // need not read the records while the main thread may change them.
    BlockPtr ts = r.Store.Pts.TSMatrix;
    const int N = h.Size;
    const int D = h.ndim;
    const double tSec = h.t_sec;
    WorkerBody body = [outcome, ts, N, D, tSec](std::stop_token stop, const WorkerLink& link) {
        RunTimedWorker(
            link, [&] { return CalcAcf(ts->values(), N, D, stop); }, TokenStopped(stop),
            [&outcome, N, D, tSec](AcfResult result, float seconds) {
                if (!result.FFTMatrix) {
                    return false;
                }
                // Must come before the move below, which takes FFTMatrix out of result.
                outcome->mainFrequency = MainFrequency(result.FFTMatrix->values(), N, D, tSec);
                outcome->seconds = seconds;
                outcome->result = std::move(result);
                return true;
            });
    };
    return open(wb, std::move(body), r.Store.Threads.tidacf) ? CommandResult::Started
                                                             : CommandResult::Refused;
}

void AcfWindow::deliver(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    // The blocks are moved out of the outcome, so it serves for one delivery and is reset at the
    // end.
    StoreAutocorrelation(r, std::move(m_outcome->result), m_outcome->mainFrequency);
    r.Store.Stat.Acf_time = m_outcome->seconds;
    r.cpacf.AcfMode = true;
    m_outcome.reset();
}

void AcfWindow::refused(Workbench& wb) {
    wb.shell().beep(100, 100);
    wb.records().AcfMode.Status = 1;
    // The reason is fetched before the run is dropped and its window closed, and is shown last.
    // Without a reason the beep is the only sign.
    const std::string why = runRefusal();
    dropRun();
    closeFailed(wb);
    if (!why.empty()) {
        wb.shell().messageBox("Kovalin", why, MsgButtons::Ok, MsgIcon::Information);
    }
}

// The message only tells which field to refresh; the number comes from cpacf, so a late message
// shows the current value.
void AcfWindow::other(Workbench& wb, const Message& m) {
    const KOVRECORDS& r = wb.records();
    if (m.msg == WM_CONTROL) {
        wb.shell().setItemText(DLG_ACF, 1110, std::to_string(r.cpacf.Procent));
    } else if (m.msg == WM_USER_PROGRESS) {
        wb.shell().setItemText(DLG_ACF, 1181, std::to_string(r.cpacf.Count));
    }
}

// Serves the spectrum plot too, although it tests ACFMatrix, because StoreAutocorrelation stores
// both matrices together.
bool acfFinished(const Workbench& wb) {
    return wb.records().AcfMode.Status == 2 && wb.store().Pts.ACFMatrix;
}

// The three columns share the status texts of 414.
PlotCommand acfPlot(int id, int column) {
    // Column 2, for example, passes 9005 and needs a series of at least 3 columns.
    PlotCommand p = JobPlot(id, 2, 9003 + column, [column](const Workbench& wb) {
        return acfFinished(wb) && wb.store().Header.ndim >= column + 1;
    });
    p.plot_id = column;
    p.statusId = 414;
    return p;
}

CTRLTEXT spectrumText(const KOVRECORDS& r) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f Hz", r.Fnb.Main_Frequenz);
    CTRLTEXT t;
    t.ControlText = "Fast Fourier Spectrum";
    t.AddText_1 = "Main Frequency";
    t.AddText_2 = buf;
    return t;
}

}  // namespace

void StoreAutocorrelation(KOVRECORDS& r, AcfResult&& result, double mainFrequency) {
    r.Store.Pts.ACFMatrix = std::move(result.ACFMatrix);
    r.Store.Pts.FFTMatrix = std::move(result.FFTMatrix);
    r.Fnb.Main_Frequenz = mainFrequency;
    // A flag of 1 marks a result as selected for saving, so both are chosen as soon as they exist.
    r.Store.Saving.Fft = 1;
    r.Store.Saving.Acf = 1;
}

void RegisterAcf(Registry& registry) {
    RegisterJob(registry, std::make_shared<AcfWindow>());
    // With the status at 1 the plots are disabled for the new series, even if matrices of the
    // former one are still held.
    registry.addSeriesReady([](KOVRECORDS& r) { r.AcfMode.Status = 1; });

    registry.addPlot(acfPlot(414, 0));
    registry.addPlot(acfPlot(415, 1));
    registry.addPlot(acfPlot(416, 2));
    PlotCommand spectrum = JobPlot(419, 11, 9019, [](const Workbench& wb) {
        return acfFinished(wb) && wb.store().Header.ndim >= 1;
    });
    spectrum.plot_id = 0;
    registry.addPlot(std::move(spectrum));
    registry.addStatusText(419, spectrumText);
}

}  // namespace kov
