#include "EntropyJob.h"

#include <memory>
#include <string>
#include <utility>

#include "JobHelpers.h"
#include "entropy.h"

namespace kov {

namespace {

// What the worker hands back through its WM_CLOSE: its copy of the record with the results.
struct EntropyRun {
    KESTRUCT record;
    EntropyOutcome outcome;
};

// KEDlgProc: "Kolmogorov Entropy (Thread Control)". Its Stop ends the worker and releases the
// result.
class EntropyWindow : public ThreadControl {
public:
    EntropyWindow() : ThreadControl(DLG_ENTROPY, "Kolmogorov Entropy (Thread Control)") {}

    CommandResult start(Workbench& wb);
    void handle(Workbench& wb, const Message& m) override;

private:
    void stop(Workbench& wb);
    void finish(Workbench& wb);

    std::shared_ptr<EntropyRun> m_run;
    int m_vOld = 0;
};

CommandResult EntropyWindow::start(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    const HEADER& h = r.Store.Header;
    const MAIN_EMB_PARAMETERS& e = r.Store.Emb;
    if (h.Size <= 0 || h.ndim <= 0 || !r.Store.Pts.TSMatrix || e.Used_delay == 0 ||
        e.Used_dim_E == 0) {
        return CommandResult::Refused;
    }
    KESTRUCT& k = r.Entropy;
    if (k.Crtl == 3) {
        return resumeRunning(wb);
    }
    k.pTs = &r.Store.Pts;
    k.delay = e.Used_delay;
    k.dim_E = e.Used_dim_E;
    k.pStat = &r.Store.Stat;
    k.pHeader = &r.Store.Header;
    k.hwndParent = kMainWindow;
    k.hwnd = DLG_ENTROPY;
    k.Crtl = 3;
    m_vOld = 0;

    // The worker reads only its own copies and writes only its run's record.
    auto run = std::make_shared<EntropyRun>();
    run->record = k;
    run->record.pTs = nullptr;
    run->record.pHeader = nullptr;
    run->record.pStat = nullptr;
    m_run = run;
    BlockPtr ts = r.Store.Pts.TSMatrix;
    const int rows = h.Size;
    const int cols = h.ndim;
    WorkerBody body = [run, ts, rows, cols](std::stop_token stop, const WorkerLink& link) {
        EntropyCallbacks callbacks;
        callbacks.progress = [&link](int percent) { link.post(WM_USER_PROGRESS, percent); };
        callbacks.estimating = [&link] { link.post(WM_USER_FOUND); };
        run->outcome =
            Entropy_main(std::as_const(*ts).values(), rows, cols, run->record, callbacks, stop);
        if (run->outcome.stopped || stop.stop_requested()) {
            return;
        }
        link.post(WM_CLOSE, run->outcome.done() ? 1 : 0);
    };
    const bool started = open(wb, std::move(body), r.Store.Threads.tidEntropy);
    wb.shell().setItemText(DLG_ENTROPY, kEntropyPhaseText, "Calculating average, please wait...");
    return started ? CommandResult::Started : CommandResult::Refused;
}

// Stop: the worker ends at its next check; the result goes and the state is 0.
void EntropyWindow::stop(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    stopRun(wb, r.Entropy.Crtl);
    m_run.reset();
    r.Store.Pts.KEMatrix.reset();
    r.Store.Saving.Entropy = 2;
}

// The worker is done: the records and the three means are stored, the state is 2 and 905 is
// posted. Without a single record the main window ignores 905, so the run is ended here as a
// failure: no table is kept and a waiting macro is released with ReturnFlag 0.
void EntropyWindow::finish(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    const KESTRUCT& done = m_run->record;
    KESTRUCT& k = r.Entropy;
    k.size = done.size;
    k.Entropy_exact = done.Entropy_exact;
    k.standard = done.standard;
    k.plain_standard = done.plain_standard;
    r.Store.Stat.KE_time = m_run->outcome.runSeconds;
    const bool recorded = done.size > 0;
    if (recorded) {
        r.Store.Pts.KEMatrix = m_run->outcome.KEMatrix;
    } else {
        r.Store.Pts.KEMatrix.reset();
        r.Store.Saving.Entropy = 2;
    }
    m_run.reset();
    k.Crtl = 2;
    postCompletion(wb, kDoneEntropy);
    if (recorded) {
        closeFinished(wb);
        return;
    }
    closeFailed(wb);
    wb.shell().messageBox("Kolmogorov Entropy",
                          "No pair of delay vectors stayed together for two steps: the "
                          "entropy could not be estimated.",
                          MsgButtons::Ok, MsgIcon::Error);
}

void EntropyWindow::handle(Workbench& wb, const Message& m) {
    KOVRECORDS& r = wb.records();
    switch (m.msg) {
        case WM_COMMAND:
            if (m.mp1 == DID_CANCEL && r.Entropy.Crtl == 3) {
                stop(wb);
            } else if (m.mp1 == DID_OK) {
                dismiss(wb);
            }
            break;
        case WM_USER_PROGRESS:
            // The slider moves in steps of at least 3 %.
            if (fromCurrentRun(m) && m.mp1 >= m_vOld + 3) {
                m_vOld = static_cast<int>(m.mp1);
                wb.shell().setProgress(DLG_ENTROPY, m_vOld);
            }
            break;
        case WM_USER_FOUND:
            if (fromCurrentRun(m)) {
                wb.shell().setItemText(DLG_ENTROPY, kEntropyPhaseText,
                                       "Calculating Kolmogorov Entropy.");
            }
            break;
        case WM_CLOSE:
            if (!fromCurrentRun(m)) {
                break;
            }
            if (m.mp1 == 0) {
                // A run without a result always carries its refusal.
                const std::string refusal = m_run->outcome.refusal;
                m_run.reset();
                closeRefused(wb, r.Entropy.Crtl, refusal, "Kolmogorov Entropy", MsgIcon::Error);
                break;
            }
            finish(wb);
            break;
        default:
            break;
    }
}

}  // namespace

void RegisterEntropy(Registry& registry) {
    auto window = std::make_shared<EntropyWindow>();
    registry.addWindow(window);
    registry.addCommand(317, [window](Workbench& wb, std::intptr_t) { return window->start(wb); });

    registry.addCompletion(JobCompletion(
        kDoneEntropy, 317,
        [](const Workbench& wb) {
            return wb.records().Entropy.Crtl == 2 && wb.records().Entropy.size != 0;
        },
        SetSaveFlag(&SAVESTRUCT::Entropy)));

    registry.addReset([](KOVRECORDS& r) { r.Entropy.Crtl = 0; });
    registry.addResultShapes(
        [](const KOVRECORDS& r, RESULTSHAPES& s) { s.Ke_size = r.Entropy.size; });
}

}  // namespace kov
