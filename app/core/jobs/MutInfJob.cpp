/*
 * Runs the mutual information as a background job. A start fills the shared record from the
 * parameter window or from macro values, marks it running and hands a snapshot to the worker. The
 * worker computes on that snapshot and posts progress; on delivery the matrix, run time and
 * snapshot go back into the store and record.
 */
#include "MutInfJob.h"

#include <memory>
#include <string>

#include "AnalysisJob.h"
#include "JobHelpers.h"
#include "ParameterDialog.h"
#include "mut_inf.h"

namespace kov {

namespace {

// MutThreadDlgProc: "Mutual Information (Thread Control)". The worker reads its own copy of
// the record (Mutinf); "Break" ends it and discards the run.
class MutInfWindow : public TimedJob<MutInfResult> {
public:
    MutInfWindow()
        : TimedJob({.commands = {308},
                    .macroCommand = 1001,
                    .dialogId = DLG_MUTINF_THREAD,
                    .title = "Mutual Information (Thread Control)",
                    .doneCode = kDoneMutualInformation,
                    .state = {&KOVRECORDS::Mutinf, &MUT_INF_STR::Crtl},
                    .saveFlag = &SAVESTRUCT::Mut_inf,
                    .shapes = [](const KOVRECORDS& r,
                                 RESULTSHAPES& s) { s.Mut_inf_size = r.Mutinf.size; },
                    .refusalCaption = "Mutual Information:",
                    .refusalIcon = MsgIcon::Information,
                    .stop = JobStop::EndsRun,
                    .progressMessage = WM_USER_PROGRESS_1}) {}

    // Commands 308 (withDialog) and 1001.
    CommandResult start(Workbench& wb, bool withDialog) override;

private:
    CommandResult run(Workbench& wb);
    void deliver(Workbench& wb) override;
    void progress(Workbench& wb, const Message& m) override;

    // Taken in run() and written back whole by deliver(), so progress and the delivered record
    // match the parameters the worker used, even if the shared record changes meanwhile.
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
        // The window's values are accepted into a copy, so a cancel leaves the record's previous
        // parameters and state untouched.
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
    // Must precede run(), whose snapshot includes this state; a further start then resumes the
    // running job instead of launching another.
    rec.Crtl = 3;
    return run(wb);
}

CommandResult MutInfWindow::run(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    m_copy = r.Mutinf;
    // Captured by the worker below, this keeps the series block alive even if the store exchanges
    // its own pointer during the run.
    const BlockPtr ts = r.Store.Pts.TSMatrix;
    const int N = r.Store.Header.Size;
    const int D = r.Store.Header.ndim;
    const MUT_INF_STR params = m_copy;
    return startTimed(
        wb, r.Store.Threads.tidMutualInformation,
        [ts, N, D, params](std::stop_token stop, const WorkerLink& link) {
            const auto progress = [&link](int done) { link.post(WM_USER_PROGRESS_1, done); };
            return mutinformation(ts->values(), N, D, params, progress, stop);
        },
        [](const MutInfResult& result) { return static_cast<bool>(result.MUTMatrix); });
}

void MutInfWindow::deliver(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    r.Store.Pts.MUTMatrix = std::move(m_outcome->result.MUTMatrix);
    r.Store.Stat.Mutinf_time = m_outcome->seconds;
    m_outcome.reset();
    // Until here size held the series length; from now on it is the result's extent, which the
    // export shape reads. The snapshot still carries Crtl 3, so the finished state must be set
    // after this assignment.
    m_copy.size = m_copy.end_delay;
    r.Mutinf = m_copy;
}

void MutInfWindow::progress(Workbench& wb, const Message& m) {
    // Scales the posted count to percent: delays 10 to 60 span 50, so a count of 20 shows 40.
    const int delays = m_copy.end_delay - m_copy.start_delay;
    wb.shell().setProgress(DLG_MUTINF_THREAD, static_cast<int>(m.mp1 * 100.0 / delays));
}

}  // namespace

void RegisterMutInf(Registry& registry) { RegisterJob(registry, std::make_shared<MutInfWindow>()); }

}  // namespace kov
