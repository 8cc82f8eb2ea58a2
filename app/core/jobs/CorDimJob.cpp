/*
 * Runs the correlation-dimension computation of the loaded series on a worker and feeds two plots
 * with the result. The start command puts the parameters into the record and gives the worker a
 * copy, on which corrint works while it reports percentages. When the worker closes, the matrices
 * and fitted values go back into the records; Stop drops the stored matrices instead. The pop-up
 * switches flip a flag in the record and redraw.
 */
#include "CorDimJob.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "AnalysisJob.h"
#include "JobHelpers.h"

namespace kov {

namespace {

// The stored matrices have neps rows in use and int_dim + 1 columns; dim_E already holds the
// next run's dimension while that run is on its way.
void corDimShapes(const KOVRECORDS& r, RESULTSHAPES& s) {
    s.Cordim_neps = r.CorDim.neps;
    s.Cordim_dim_E = r.CorDim.int_dim;
}

// CorrDimDlgProc: "Correlation Dimension (Thread Control)". Its Stop ends the worker and
// releases the results.
class CorDimWindow : public RecordRunJob<CORDIMSTRUCT, CorrIntOutcome> {
public:
    CorDimWindow()
        : RecordRunJob({.commands = {305},
                        .dialogId = DLG_CORDIM,
                        .title = "Correlation Dimension (Thread Control)",
                        .doneCode = kDoneCorDim,
                        .state = {&KOVRECORDS::CorDim, &CORDIMSTRUCT::Crtl},
                        .saveFlag = &SAVESTRUCT::Cordim,
                        .shapes = corDimShapes,
                        .refusalCaption = "Correlation Dimension",
                        .refusalIcon = MsgIcon::Error,
                        .stop = JobStop::EndsRunning,
                        .progressMessage = WM_USER_PROGRESS,
                        .resultPlots = {432}}) {}

    CommandResult start(Workbench& wb, bool withDialog) override;

private:
    void deliver(Workbench& wb) override;
    void stopped(Workbench& wb) override;
    void progress(Workbench& wb, const Message& m) override;

    int m_vOld = 0;
};

// A zero delay or a zero dimension counts as not set; both are needed before the job may start.
bool embeddingSet(const STORE& s) { return s.Emb.Used_delay != 0 && s.Emb.Used_dim_E != 0; }

CommandResult CorDimWindow::start(Workbench& wb, bool /*withDialog*/) {
    KOVRECORDS& r = wb.records();
    const HEADER& h = r.Store.Header;
    if (h.Size <= 0 || h.ndim <= 0 || !r.Store.Pts.TSMatrix || !embeddingSet(r.Store)) {
        return CommandResult::Refused;
    }
    CORDIMSTRUCT& c = r.CorDim;
    // Only a running job is resumed. A finished one, state 2, falls through and is computed again.
    if (c.Crtl == 3) {
        return resumeRunning(wb);
    }
    AttachRecord(c, r.Store, DLG_CORDIM);
    c.delay = r.Store.Emb.Used_delay;
    c.used_dim_E = r.Store.Emb.Used_dim_E;
    // The run takes the maximum dimension from the preferences, while the dimension in use is kept
    // apart in used_dim_E. The stored result is still described by int_dim, which changes only in
    // deliver.
    c.dim_E = r.Pref.Max_Dim_E;
    // From here corDimFinished is false, so matrices left from an earlier run do not count as a
    // finished result while the new run is on its way.
    c.Crtl = 3;
    // Without this the last percentage of the previous run would suppress an equal first post of
    // this one.
    m_vOld = 0;

    // The worker reads only its own copies and writes only its run's record.
    const bool started =
        startRun(wb, c, r.Store.Threads.tidcordim,
                 [](std::span<const double> ts, int rows, int cols, CORDIMSTRUCT& record,
                    const WorkerLink& link, std::stop_token stop) {
                     // Capturing link by reference holds because corrint is called, and returns,
                     // inside this lambda.
                     const CorrIntProgress progress = [&link](int percent) {
                         link.post(WM_USER_PROGRESS, percent);
                     };
                     return corrint(ts, rows, cols, record, {}, progress, stop);
                 });
    return started ? CommandResult::Started : CommandResult::Refused;
}

// After Stop: the results go.
void CorDimWindow::stopped(Workbench& wb) {
    // The matrices here come from an earlier finished run, since a run's own blocks reach the
    // store only in deliver. Stopping a recalculation therefore discards the older result as well.
    KOVRECORDS& r = wb.records();
    PTSSTR& p = r.Store.Pts;
    p.CORMatrix.reset();
    p.CORTMatrix.reset();
    p.INTMatrix.reset();
    p.INTTMatrix.reset();
    r.Store.Saving.Cordim = 2;
}

// Copies field by field, not the whole record: the worker's copy has its pTs, pHeader and pStat
// cleared, and its A_Show and Taylor_Show date from the start of the run, so assigning it would
// undo switches made meanwhile.
void CorDimWindow::deliver(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    const CORDIMSTRUCT& done = m_run->record;
    const CorrIntBlocks& blocks = m_run->outcome.blocks;
    PTSSTR& p = r.Store.Pts;
    p.CORMatrix = blocks.CORMatrix;
    p.CORTMatrix = blocks.CORTMatrix;
    p.INTMatrix = blocks.INTMatrix;
    p.INTTMatrix = blocks.INTTMatrix;
    CORDIMSTRUCT& c = r.CorDim;
    c.neps = done.neps;
    c.epsmin = done.epsmin;
    c.epsmax = done.epsmax;
    c.offset = done.offset;
    c.offset_T = done.offset_T;
    c.int_Size = done.int_Size;
    c.int_dim = done.int_dim;
    c.A_dim = done.A_dim;
    c.A_sigma = done.A_sigma;
    c.A_index = done.A_index;
    c.A_fitlen = done.A_fitlen;
    r.Store.Stat.CorDim_time = m_run->outcome.runSeconds;
    // Comes last because done and blocks refer into the run.
    m_run.reset();
}

void CorDimWindow::progress(Workbench& wb, const Message& m) {
    // Repeated percentages are skipped: posts of 12, 12 and 13 move the slider twice.
    if (m.mp1 != m_vOld) {
        m_vOld = static_cast<int>(m.mp1);
        wb.shell().setProgress(DLG_CORDIM, m_vOld);
    }
}

// State 2 alone is not enough; the correlation and the integral matrix must both be in the store.
bool corDimFinished(const Workbench& wb) {
    return wb.records().CorDim.Crtl == 2 && wb.store().Pts.CORMatrix && wb.store().Pts.INTMatrix;
}

PlotCommand corDimPlot(int id, int function, int title) {
    PlotCommand p = JobPlot(id, function, title, corDimFinished);
    p.PaintFlag = 2;
    p.Witch = 2;
    p.plot_id = 0;
    return p;
}

// For example, A_dim 2.0567 and A_sigma 0.034 give "D(2) = 2.057" and a deviation of 0.03.
CTRLTEXT dimensionText(const KOVRECORDS& r) {
    char dim[64];
    char sigma[64];
    std::snprintf(dim, sizeof dim, "D(2) = %.3f", r.CorDim.A_dim);
    std::snprintf(sigma, sizeof sigma, "s(r) = \u00b1 %.2f", r.CorDim.A_sigma);
    CTRLTEXT t;
    t.ControlText = "Correlation Dimension";
    t.AddText_1 = dim;
    t.AddText_2 = sigma;
    return t;
}

// A pop-up switch of the correlation plots: toggled, then the plot is drawn again.
CommandFn toggle(bool CORDIMSTRUCT::*flag) {
    // The record is looked up at each press, so the handler keeps only the member pointer.
    return [flag](Workbench& wb, std::intptr_t) {
        CORDIMSTRUCT& c = wb.records().CorDim;
        c.*flag = !(c.*flag);
        wb.invalidate();
        return CommandResult::Done;
    };
}

}  // namespace

// Sets the marks from the flags as they stand now; toggle itself makes no call to update them.
void CheckCDPopup(Shell& shell, const CORDIMSTRUCT& corDim) {
    shell.checkMenuItem(1151, corDim.A_Show);
    shell.checkMenuItem(1152, corDim.Taylor_Show);
}

void RegisterCorDim(Registry& registry) {
    RegisterJob(registry, std::make_shared<CorDimWindow>());

    registry.addPlot(corDimPlot(433, 14, 9021));
    registry.addPlot(corDimPlot(432, 13, 9020));
    registry.addStatusText(432, dimensionText);
    registry.addCommand(1151, toggle(&CORDIMSTRUCT::A_Show));
    registry.addCommand(1152, toggle(&CORDIMSTRUCT::Taylor_Show));
}

}  // namespace kov
