/*
 * Runs the quadratic autocorrelation on a worker thread and offers its plot. The start command
 * checks that a series and a finished autocorrelation are there, sets the state word to 3 and
 * hands the worker the autocorrelation block with the series' shape. While it computes, the worker
 * posts percentages that move the slider of the job window. Its table waits in m_outcome until
 * deliver moves it into the store, where the plot finds it once the state word is 2.
 */
#include "SqacfJob.h"

#include <algorithm>
#include <memory>
#include <string>

#include "Acf_2.h"
#include "AnalysisJob.h"
#include "JobHelpers.h"

namespace kov {

namespace {

// SqAcfDlgProc: "Quadratic Autocorrelation (Thread Control)". "Stop" ends the worker and
// discards its table; the state returns to 0.
class SqAcfWindow : public TimedJob<SqAcfResult> {
public:
    SqAcfWindow()
        : TimedJob({.commands = {302},
                    .dialogId = DLG_SQACF,
                    .title = "Quadratic Autocorrelation (Thread Control)",
                    .doneCode = kDoneSqAcf,
                    .state = {&KOVRECORDS::SqAcf, &SQACF::Crtl},
                    .saveFlag = &SAVESTRUCT::Sqacf,
                    .refusalCaption = "Quadratic Autocorrelation:",
                    .refusalIcon = MsgIcon::Information,
                    .stop = JobStop::EndsRun,
                    .progressMessage = WM_USER_SQPROGRESS}) {}

    CommandResult start(Workbench& wb, bool withDialog) override;

private:
    void deliver(Workbench& wb) override;
    void stopped(Workbench& wb) override { wb.store().Pts.SQACFMatrix.reset(); }
    void progress(Workbench& wb, const Message& m) override;

    int m_shown = 0;  // v_old: the last progress value shown
};

CommandResult SqAcfWindow::start(Workbench& wb, bool /*withDialog*/) {
    KOVRECORDS& r = wb.records();
    SQACF& job = r.SqAcf;
    const HEADER& h = r.Store.Header;
    if (h.ndim <= 0 || !r.Store.Pts.TSMatrix) {
        return CommandResult::Refused;
    }
    if (job.Crtl == 3) {
        return resumeRunning(wb);
    }
    // A finished table is not computed again: the command answers Done, so a repeated call counts
    // as success.
    if (job.Crtl == 2) {
        return CommandResult::Done;
    }
    // The autocorrelation is this job's input, so both its status and its block are tested before
    // any state changes.
    const BlockPtr acf = r.Store.Pts.ACFMatrix;
    if (r.AcfMode.Status != 2 || !acf) {
        return CommandResult::Refused;
    }
    AttachRecord(job, r.Store, DLG_SQACF);
    job.Crtl = 3;
    m_shown = 0;
    const int N = h.Size;
    const int D = h.ndim;
    // The worker holds its own block pointer and copies of N and D and does not read the records
    // while it runs. The last argument tells whether the run produced a table.
    return startTimed(
        wb, r.Store.Threads.tidsqacf,
        [acf, N, D](std::stop_token stop, const WorkerLink& link) {
            // Only changes of the percentage can move the slider, so repeats are not posted.
            int posted = -1;
            auto progress = [&link, &posted](int percent) {
                if (percent != posted) {
                    posted = percent;
                    link.post(WM_USER_SQPROGRESS, percent);
                }
            };
            return Calc_ACF_2(acf->values(), N, D, progress, stop);
        },
        [](const SqAcfResult& result) { return static_cast<bool>(result.SQACFMatrix); });
}

void SqAcfWindow::deliver(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    // Table and time are taken out before the reset below, which drops this window's hold on the
    // outcome.
    r.Store.Pts.SQACFMatrix = std::move(m_outcome->result.SQACFMatrix);
    r.Store.Stat.Sqacf_time = m_outcome->seconds;
    m_outcome.reset();
}

void SqAcfWindow::progress(Workbench& wb, const Message& m) {
    // m_shown keeps the value before clamping: a post of 103 stores 103 and sets the slider to
    // 100, and a second 103 does nothing. As start resets it to 0, a first post of 0 moves nothing
    // either.
    if (m.mp1 != m_shown) {
        m_shown = static_cast<int>(m.mp1);
        // The last values pass 100; the slider stops at its end.
        wb.shell().setProgress(DLG_SQACF, std::min(m_shown, 100));
    }
}

// State word and table are tested together because they are kept in different records and cleared
// separately; stopped, for one, drops just the table.
bool sqAcfFinished(const Workbench& wb) {
    return wb.records().SqAcf.Crtl == 2 && wb.store().Pts.SQACFMatrix;
}

}  // namespace

void RegisterSqAcf(Registry& registry) {
    RegisterJob(registry, std::make_shared<SqAcfWindow>());
    registry.addPlot(JobPlot(434, 15, 9022, [](const Workbench& wb) {
        return wb.store().Header.ndim >= 1 && sqAcfFinished(wb);
    }));
}

}  // namespace kov
