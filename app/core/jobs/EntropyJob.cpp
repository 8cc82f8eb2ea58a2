#include "EntropyJob.h"

#include <memory>
#include <string>
#include <utility>

#include "AnalysisJob.h"
#include "JobHelpers.h"
#include "entropy.h"

namespace kov {

namespace {

// KEDlgProc: "Kolmogorov Entropy (Thread Control)". Its Stop ends the worker and releases the
// result.
class EntropyWindow : public RecordRunJob<KESTRUCT, EntropyOutcome> {
public:
    EntropyWindow()
        : RecordRunJob(
              {.commands = {317},
               .dialogId = DLG_ENTROPY,
               .title = "Kolmogorov Entropy (Thread Control)",
               .doneCode = kDoneEntropy,
               .state = {&KOVRECORDS::Entropy, &KESTRUCT::Crtl},
               .saveFlag = &SAVESTRUCT::Entropy,
               .shapes = [](const KOVRECORDS& r, RESULTSHAPES& s) { s.Ke_size = r.Entropy.size; },
               .refusalCaption = "Kolmogorov Entropy",
               .refusalIcon = MsgIcon::Error,
               .stop = JobStop::EndsRunning,
               .progressMessage = WM_USER_PROGRESS}) {}

    CommandResult start(Workbench& wb, bool withDialog) override;
    // A run that stored no record is not offered for plotting or saving.
    CompletionRule completion() const override;

private:
    void finish(Workbench& wb, bool withResult) override;
    void deliver(Workbench& wb) override;
    void stopped(Workbench& wb) override;
    void progress(Workbench& wb, const Message& m) override;
    void other(Workbench& wb, const Message& m) override;

    int m_vOld = 0;
};

CommandResult EntropyWindow::start(Workbench& wb, bool /*withDialog*/) {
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
    AttachRecord(k, r.Store, DLG_ENTROPY);
    k.delay = e.Used_delay;
    k.dim_E = e.Used_dim_E;
    k.Crtl = 3;
    m_vOld = 0;

    // The worker reads only its own copies and writes only its run's record.
    const bool started = startRun(
        wb, k, r.Store.Threads.tidEntropy,
        [](std::span<const double> ts, int rows, int cols, KESTRUCT& record, const WorkerLink& link,
           std::stop_token stop) {
            EntropyCallbacks callbacks;
            callbacks.progress = [&link](int percent) { link.post(WM_USER_PROGRESS, percent); };
            callbacks.estimating = [&link] { link.post(WM_USER_FOUND); };
            return Entropy_main(ts, rows, cols, record, callbacks, stop);
        });
    wb.shell().setItemText(DLG_ENTROPY, kEntropyPhaseText, "Calculating average, please wait...");
    return started ? CommandResult::Started : CommandResult::Refused;
}

// After Stop: the result goes.
void EntropyWindow::stopped(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    r.Store.Pts.KEMatrix.reset();
    r.Store.Saving.Entropy = 2;
}

// The worker is done: the records and the three means are stored, the state is 2 and 905 is
// posted. Without a single record the main window ignores 905, so the run is ended here as a
// failure: no table is kept and a waiting macro is released with ReturnFlag 0.
void EntropyWindow::finish(Workbench& wb, bool withResult) {
    if (!withResult) {
        refused(wb);
        return;
    }
    deliver(wb);
    KOVRECORDS& r = wb.records();
    const bool recorded = r.Entropy.size > 0;
    if (!recorded) {
        r.Store.Pts.KEMatrix.reset();
        r.Store.Saving.Entropy = 2;
    }
    r.Entropy.Crtl = 2;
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

// The records, the three means and the table of a run that stored a record.
void EntropyWindow::deliver(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    const KESTRUCT& done = m_run->record;
    KESTRUCT& k = r.Entropy;
    k.size = done.size;
    k.Entropy_exact = done.Entropy_exact;
    k.standard = done.standard;
    k.plain_standard = done.plain_standard;
    r.Store.Stat.KE_time = m_run->outcome.runSeconds;
    if (done.size > 0) {
        r.Store.Pts.KEMatrix = m_run->outcome.KEMatrix;
    }
    m_run.reset();
}

void EntropyWindow::progress(Workbench& wb, const Message& m) {
    // The slider moves in steps of at least 3 %.
    showProgressStep(wb, m, 3, m_vOld);
}

void EntropyWindow::other(Workbench& wb, const Message& m) {
    showPhase(wb, m, WM_USER_FOUND, kEntropyPhaseText, "Calculating Kolmogorov Entropy.");
}

CompletionRule EntropyWindow::completion() const {
    CompletionRule done = AnalysisJob::completion();
    done.finished = [](const Workbench& wb) {
        return wb.records().Entropy.Crtl == 2 && wb.records().Entropy.size != 0;
    };
    return done;
}

}  // namespace

void RegisterEntropy(Registry& registry) {
    RegisterJob(registry, std::make_shared<EntropyWindow>());
}

}  // namespace kov
