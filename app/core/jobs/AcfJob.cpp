#include "AcfJob.h"

#include <cstdio>
#include <memory>
#include <string>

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
class AcfWindow : public ThreadControl {
public:
    AcfWindow() : ThreadControl(DLG_ACF, "Autocorrelation (Thread Control)") {}

    CommandResult start(Workbench& wb);
    void handle(Workbench& wb, const Message& m) override;

private:
    void deliver(Workbench& wb);

    std::shared_ptr<AcfOutcome> m_outcome;
};

CommandResult AcfWindow::start(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    const HEADER& h = r.Store.Header;
    if (h.Size <= 0 || !r.Store.Pts.TSMatrix) {
        return CommandResult::Refused;
    }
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
    if (!LengthIsPowerOfTwo(wb, "Autocorrelation")) {
        return CommandResult::Refused;
    }
    r.AcfMode.Status = 3;
    r.cpacf.Parenthwnd = kMainWindow;
    r.cpacf.hwnd = DLG_ACF;
    auto outcome = std::make_shared<AcfOutcome>();
    m_outcome = outcome;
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
    StoreAutocorrelation(r, std::move(m_outcome->result), m_outcome->mainFrequency);
    r.Store.Stat.Acf_time = m_outcome->seconds;
    r.cpacf.AcfMode = true;
    m_outcome.reset();
}

void AcfWindow::handle(Workbench& wb, const Message& m) {
    KOVRECORDS& r = wb.records();
    switch (m.msg) {
        case WM_COMMAND:
            if (m.mp1 == DID_OK || m.mp1 == DID_CANCEL) {
                // Only a running job is left going; a late press must not forget a finished one.
                if (r.AcfMode.Status == 3) {
                    r.AcfMode.Status = 1;
                }
                dismiss(wb);
            }
            break;
        case WM_CLOSE:
            if (!fromCurrentRun(m)) {
                break;
            }
            if (m.mp1 == 0) {
                wb.shell().beep(100, 100);
                r.AcfMode.Status = 1;
                m_outcome.reset();
                closeFailed(wb);
                break;
            }
            deliver(wb);
            closeDelivered(wb, r.AcfMode.Status, kDoneAcf);
            break;
        case WM_CONTROL:
            wb.shell().setItemText(DLG_ACF, 1110, std::to_string(r.cpacf.Procent));
            break;
        case WM_USER_PROGRESS:
            wb.shell().setItemText(DLG_ACF, 1181, std::to_string(r.cpacf.Count));
            break;
        default:
            break;
    }
}

bool acfFinished(const Workbench& wb) {
    return wb.records().AcfMode.Status == 2 && wb.store().Pts.ACFMatrix;
}

// The three columns share the status texts of 414.
PlotCommand acfPlot(int id, int column) {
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
    r.Store.Saving.Fft = 1;
    r.Store.Saving.Acf = 1;
}

void RegisterAcf(Registry& registry) {
    auto window = std::make_shared<AcfWindow>();
    registry.addWindow(window);
    for (int id : {301, 303}) {
        registry.addCommand(id,
                            [window](Workbench& wb, std::intptr_t) { return window->start(wb); });
    }

    CompletionRule done =
        JobCompletion(kDoneAcf, 301, StateDone(&KOVRECORDS::AcfMode, &CALCMODE::Status));
    done.checkItems = {301, 303};
    registry.addCompletion(std::move(done));

    registry.addReset([](KOVRECORDS& r) { r.AcfMode.Status = 0; });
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
