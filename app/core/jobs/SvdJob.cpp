/*
 * Computes the singular values of the series on a worker thread, with parameters from a dialog or
 * from a macro. start settles what an earlier run left behind, fills SvdStruct and sets its state
 * word to 3; run then copies what the worker needs and launches it. When the run ends, finish
 * drops the record's series reference, and deliver moves the matrix and the time into the store.
 * The state word alone cannot tell an open run from a failed start, so start also asks runOpen.
 */
#include "SvdJob.h"

#include <memory>
#include <string>

#include "AnalysisJob.h"
#include "JobHelpers.h"
#include "ParameterDialog.h"
#include "svd.h"

namespace kov {

namespace {

// SvdThreadDlgProc: "Singular Value Decomposition (Thread Control)". "Stop" only hides the
// window (Crtl 1); the worker finishes and its result is reported as usual.
class SvdWindow : public TimedJob<SvdResult> {
public:
    SvdWindow()
        : TimedJob({.commands = {309},
                    .macroCommand = 1002,
                    .dialogId = DLG_SVD_THREAD,
                    .title = "Singular Value Decomposition (Thread Control)",
                    .doneCode = kDoneSvd,
                    .state = {&KOVRECORDS::SvdStruct, &SVDSTRUCT::Crtl},
                    .saveFlag = &SAVESTRUCT::Svd,
                    .shapes = [](const KOVRECORDS& r,
                                 RESULTSHAPES& s) { s.Svd_size = r.SvdStruct.size; },
                    .refusalCaption = "Singular Value Decomposition:",
                    .refusalIcon = MsgIcon::Information,
                    .stop = JobStop::HidesWindow}) {}

    // Commands 309 (withDialog) and 1002.
    CommandResult start(Workbench& wb, bool withDialog) override;
    // Unlike a finished run, discarding the results also returns the state word to 0, which lets
    // start compute again.
    void reset(KOVRECORDS& r) const override {
        r.SvdStruct.Crtl = 0;
        r.SvdStruct.Ts.reset();
    }

private:
    CommandResult run(Workbench& wb);
    // The run's series reference goes whether or not it has a result.
    void finish(Workbench& wb, bool withResult) override {
        // The worker captured its own reference to the series, so the record's can go before the
        // base class handles the end of the run.
        wb.records().SvdStruct.Ts.reset();
        AnalysisJob::finish(wb, withResult);
    }
    void deliver(Workbench& wb) override;
};

CommandResult SvdWindow::start(Workbench& wb, bool withDialog) {
    KOVRECORDS& r = wb.records();
    SVDSTRUCT& rec = r.SvdStruct;
    const HEADER& h = r.Store.Header;
    if (h.ndim <= 0 || !r.Store.Pts.TSMatrix) {
        return CommandResult::Refused;
    }
    // An existing result refuses a new run. The message appears just for the dialog form with no
    // macro running, so a macro is not held up by a box.
    if (rec.Crtl == 2) {
        if (withDialog && !r.KovRexx.IsRunning) {
            wb.shell().messageBox("Kovalin:", "The singular values is already calculated!",
                                  MsgButtons::Ok, MsgIcon::Information);
        }
        return CommandResult::Refused;
    }
    // Running, or left running by "Stop": that run reports (its worker may have returned with
    // its close still queued); a second worker never starts beside it.
    if (runOpen()) {
        // Turns the 1 left by "Stop" back into 3, so that the record reads as running again while
        // its window is shown.
        rec.Crtl = 3;
        toFront(wb);
        return CommandResult::Started;
    }
    // This test must follow runOpen: an open run can have state 3 too, and would otherwise be
    // refused here.
    if (rec.Crtl == 3) {
        toFront(wb);  // the window of a start whose thread could not be created
        return CommandResult::Refused;
    }
    rec.hwndParent = kMainWindow;
    rec.pHeader = &r.Store.Header;
    rec.pTs = &r.Store.Pts;
    rec.Ts = r.Store.Pts.TSMatrix;
    if (withDialog) {
        // The dialog's accept step writes to a copy, so a cancelled dialog leaves delay, dim_E and
        // no_process as they were. The copy is made after Ts is set and so carries the series
        // reference back on acceptance.
        SVDSTRUCT edited = rec;
        const bool ok =
            RunParameterDialog(wb.shell(), DLG_SVD, SvdDlgInit(h.Size),
                               [&edited](const SvdFields& f) { return SvdDlgAccept(f, edited); });
        if (!ok) {
            // Ts was set before the dialog opened, so cancelling has to release it here; no run
            // follows that would do it.
            rec.Ts.reset();
            return CommandResult::Refused;
        }
        rec = edited;
    } else {
        // The macro form takes its values unchecked by this method: ipar_1 = 2, ipar_2 = 5 and
        // ipar_3 = 1 give delay 2, dim_E 5 and no_process 1.
        const REXXSTRUCT& rexx = r.KovRexx;
        rec.delay = rexx.ipar_1;
        rec.dim_E = rexx.ipar_2;
        rec.no_process = rexx.ipar_3;
    }
    rec.Crtl = 3;
    return run(wb);
}

CommandResult SvdWindow::run(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    const BlockPtr ts = r.SvdStruct.Ts;
    const int N = r.Store.Header.Size;
    const int D = r.Store.Header.ndim;
    // A fresh structure with just the three parameters goes to the worker, so pHeader and pTs,
    // which point into the live store, stay out of its reach.
    SVDSTRUCT params;
    params.delay = r.SvdStruct.delay;
    params.dim_E = r.SvdStruct.dim_E;
    params.no_process = r.SvdStruct.no_process;
    return startTimed(
        wb, r.Store.Threads.tidSvd,
        [ts, N, D, params](std::stop_token stop, const WorkerLink&) {
            return svd(ts->values(), N, D, params, {}, stop);
        },
        [](const SvdResult& result) { return static_cast<bool>(result.SVDMatrix); });
}

void SvdWindow::deliver(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    // A result that did not converge is announced by a beep of 1000 Hz for 1000 ms but is stored
    // like any other.
    if (!m_outcome->result.converged) {
        wb.shell().beep(1000, 1000);
    }
    r.Store.Pts.SVDMatrix = std::move(m_outcome->result.SVDMatrix);
    r.Store.Stat.Svd_time = m_outcome->seconds;
    m_outcome.reset();
    // dim_E still belongs to this run, since start leaves the parameters alone while a run is
    // open. With dim_E 5 the export shape becomes 5.
    r.SvdStruct.size = r.SvdStruct.dim_E;
}

}  // namespace

void RegisterSvd(Registry& registry) { RegisterJob(registry, std::make_shared<SvdWindow>()); }

}  // namespace kov
