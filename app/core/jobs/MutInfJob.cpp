#include "MutInfJob.h"

#include <memory>
#include <string>

#include "JobHelpers.h"
#include "ParameterDialog.h"
#include "mut_inf.h"

namespace kov {

namespace {

// What the worker hands back through its WM_CLOSE.
struct MutInfOutcome {
    MutInfResult result;
    float seconds = 0.0f;
};

// MutThreadDlgProc: "Mutual Information (Thread Control)". The worker reads its own copy of
// the record (Mutinf); "Break" ends it and discards the run.
class MutInfWindow : public ThreadControl {
public:
    MutInfWindow() : ThreadControl(DLG_MUTINF_THREAD, "Mutual Information (Thread Control)") {}

    // Commands 308 (withDialog) and 1001.
    CommandResult start(Workbench& wb, bool withDialog);
    void handle(Workbench& wb, const Message& m) override;

private:
    CommandResult run(Workbench& wb);
    void finish(Workbench& wb, bool withResult);

    std::shared_ptr<MutInfOutcome> m_outcome;
    MUT_INF_STR m_copy;  // Mutinf: the run's copy of the record
};

CommandResult MutInfWindow::start(Workbench& wb, bool withDialog) {
    KOVRECORDS& r = wb.records();
    MUT_INF_STR& rec = r.Mutinf;
    const HEADER& h = r.Store.Header;
    if (h.ndim <= 0 || !r.Store.Pts.TSMatrix || rec.Crtl == 2) {
        return CommandResult::Refused;
    }
    if (rec.Crtl == 3) {
        return resumeRunning(wb);
    }
    rec.Ts = &r.Store.Pts;
    rec.hwndParent = kMainWindow;
    rec.size = h.Size;
    rec.pHeader = &r.Store.Header;
    if (withDialog) {
        MUT_INF_STR edited = rec;
        const bool ok = RunParameterDialog(
            wb.shell(), DLG_MUTINF, MutinfDlgInit(rec.size),
            [&edited](const MutinfFields& f) { return MutinfDlgAccept(f, edited); });
        if (!ok) {
            return CommandResult::Refused;
        }
        rec = edited;
    } else {
        const REXXSTRUCT& rexx = r.KovRexx;
        rec.start_delay = rexx.ipar_1;
        rec.end_delay = rexx.ipar_2;
        rec.no_process = rexx.ipar_3;
        rec.random = rexx.ipar_4;
    }
    rec.Crtl = 3;
    return run(wb);
}

CommandResult MutInfWindow::run(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    m_copy = r.Mutinf;
    auto outcome = std::make_shared<MutInfOutcome>();
    m_outcome = outcome;
    const BlockPtr ts = r.Store.Pts.TSMatrix;
    const int N = r.Store.Header.Size;
    const int D = r.Store.Header.ndim;
    const MUT_INF_STR params = m_copy;
    WorkerBody body = [outcome, ts, N, D, params](std::stop_token stop, const WorkerLink& link) {
        const auto progress = [&link](int done) { link.post(WM_USER_PROGRESS_1, done); };
        RunTimedInto(
            link, *outcome,
            [&] { return mutinformation(ts->values(), N, D, params, progress, stop); },
            TokenStopped(stop),
            [](const MutInfResult& result) { return static_cast<bool>(result.MUTMatrix); });
    };
    if (!open(wb, std::move(body), r.Store.Threads.tidMutualInformation)) {
        return CommandResult::Refused;
    }
    return CommandResult::Started;
}

void MutInfWindow::finish(Workbench& wb, bool withResult) {
    KOVRECORDS& r = wb.records();
    if (!withResult) {
        closeRefused(wb, r.Mutinf.Crtl, TakeRefusal(m_outcome),
                     "Mutual Information:", MsgIcon::Information);
        return;
    }
    r.Store.Pts.MUTMatrix = std::move(m_outcome->result.MUTMatrix);
    r.Store.Stat.Mutinf_time = m_outcome->seconds;
    m_outcome.reset();
    m_copy.size = m_copy.end_delay;
    r.Mutinf = m_copy;
    closeDelivered(wb, r.Mutinf.Crtl, kDoneMutualInformation);
}

void MutInfWindow::handle(Workbench& wb, const Message& m) {
    switch (m.msg) {
        case WM_USER_PROGRESS_1:
            if (fromCurrentRun(m)) {
                const int delays = m_copy.end_delay - m_copy.start_delay;
                wb.shell().setProgress(DLG_MUTINF_THREAD, static_cast<int>(m.mp1 * 100.0 / delays));
            }
            break;
        case WM_COMMAND:
            if (m.mp1 == DID_CANCEL) {
                if (stopRun(wb, wb.records().Mutinf.Crtl)) {
                    m_outcome.reset();
                }
            } else if (m.mp1 == DID_OK) {
                dismiss(wb);
            }
            break;
        case WM_CLOSE:
            if (fromCurrentRun(m)) {
                finish(wb, m.mp1 != 0);
            }
            break;
        default:
            break;
    }
}

}  // namespace

void RegisterMutInf(Registry& registry) {
    auto window = std::make_shared<MutInfWindow>();
    registry.addWindow(window);
    registry.addCommand(308,
                        [window](Workbench& wb, std::intptr_t) { return window->start(wb, true); });
    registry.addCommand(
        1001, [window](Workbench& wb, std::intptr_t) { return window->start(wb, false); });

    registry.addCompletion(JobCompletion(kDoneMutualInformation, 308,
                                         StateDone(&KOVRECORDS::Mutinf, &MUT_INF_STR::Crtl),
                                         SetSaveFlag(&SAVESTRUCT::Mut_inf)));

    registry.addReset([](KOVRECORDS& r) { r.Mutinf.Crtl = 0; });
    registry.addResultShapes(
        [](const KOVRECORDS& r, RESULTSHAPES& shapes) { shapes.Mut_inf_size = r.Mutinf.size; });
}

}  // namespace kov
