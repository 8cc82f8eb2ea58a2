#include "LyaJob.h"

#include <memory>
#include <string>

#include "AnalysisJob.h"
#include "JobHelpers.h"
#include "TextNumbers.h"
#include "lyapunov.h"
#include "lyapunov_bifurcation.h"

namespace kov {

namespace {

constexpr int DLG_LYAPUNOV = 2900;
constexpr int DLG_LYABIF = 3600;

// Both jobs need a series and an embedding.
bool embeddingSet(const Workbench& wb) {
    const STORE& s = wb.store();
    return s.Header.ndim > 0 && s.Pts.TSMatrix && s.Emb.Used_delay != 0 && s.Emb.Used_dim_E != 0;
}

// What the job hands to its worker: its own reference to the series and the figures it reads.
LyapunovInput jobInput(const Workbench& wb, const BlockPtr& ts) {
    const STORE& s = wb.store();
    return {ts->values(),     s.Header.Size,    s.Header.ndim,
            s.Emb.Used_delay, s.Emb.Used_dim_E, s.Header.t_sec};
}

// The thread-control window of a Lyapunov job: a progress slider and a "STOP" that only hides
// the window; the worker finishes and reports. Result is what the worker hands back.
template <class Result>
class LyaWindow : public AnalysisJob {
public:
    using Compute = Result (*)(const LyapunovInput&, const LyapunovProgress&, std::stop_token,
                               NeighbourScan);

    LyaWindow(int command, int dialogId, std::string title, Compute compute, int completion,
              StateWord state, int resultPlot)
        : AnalysisJob({.commands = {command},
                       .dialogId = dialogId,
                       .title = std::move(title),
                       .doneCode = completion,
                       .state = std::move(state),
                       .refusalCaption = "Kovalin",
                       .refusalIcon = MsgIcon::Error,
                       .stop = JobStop::Dismisses,
                       .progressMessage = WM_USER_PROGRESS,
                       .resultPlots = {resultPlot}}),
          m_compute(compute) {}

    // The flag is shared by both jobs, but only the exponents leave a table to export: after
    // the convergence picture alone, offering "Lyapunov Exponents" would make the save fail.
    CompletionRule completion() const override {
        CompletionRule done = AnalysisJob::completion();
        done.ownSteps = [](Workbench& wb) {
            if (wb.store().Pts.LYAMatrix) {
                wb.store().Saving.Lja = 1;
            }
        };
        return done;
    }

protected:
    using Outcome = TimedOutcome<Result>;

    // tid is the job's THREADSTRUCT field.
    CommandResult run(Workbench& wb, std::uint32_t& tid) {
        if (!embeddingSet(wb)) {
            return CommandResult::Refused;
        }
        int& Crtl = state(wb);
        if (Crtl == 3) {
            return resumeRunning(wb);
        }
        Crtl = 3;
        m_shown = 0;
        auto outcome = std::make_shared<Outcome>();
        m_outcome = outcome;
        BlockPtr ts = wb.store().Pts.TSMatrix;
        const LyapunovInput in = jobInput(wb, ts);
        const Compute compute = m_compute;
        WorkerBody body = [outcome, ts, in, compute](std::stop_token stop, const WorkerLink& link) {
            const auto progress = [&link](int percent) { link.post(WM_USER_PROGRESS, percent); };
            RunTimedInto(
                link, *outcome, [&] { return compute(in, progress, stop, NeighbourScan::Indexed); },
                [](const Result& result) { return result.stopped; },
                [](const Result& result) { return result.refusal.empty(); });
        };
        if (!open(wb, std::move(body), tid)) {
            return CommandResult::Refused;
        }
        return CommandResult::Started;
    }

    // Moves the result into the store and the job's record.
    virtual void store(Workbench& wb, Outcome& outcome) = 0;
    // False for a completed run that produced nothing to deliver.
    virtual bool hasResult(const Result&) const { return true; }

private:
    void progress(Workbench& wb, const Message& m) override { showProgressStep(wb, m, 1, m_shown); }

    void finish(Workbench& wb, bool computed) override {
        if (!computed) {
            // A series the job refuses (values that are not numbers): no result.
            wb.shell().beep(100, 100);
            wb.shell().messageBox(row().refusalCaption, runRefusal(), MsgButtons::Ok,
                                  row().refusalIcon);
            failed(wb);
            return;
        }
        for (const Beep& b : m_outcome->result.beeps) {
            wb.shell().beep(b.frequencyHz, b.durationMs);
        }
        if (!hasResult(m_outcome->result)) {
            // The beeps have said it: a run without a single estimate is no result.
            failed(wb);
            return;
        }
        deliver(wb);
        closeDelivered(wb, state(wb), row().doneCode);
    }

    std::string refusal() const override {
        return m_outcome ? m_outcome->result.refusal : std::string();
    }

    void failed(Workbench& wb) {
        dropRun();
        state(wb) = 0;
        closeFailed(wb);
    }

    void deliver(Workbench& wb) override {
        const std::shared_ptr<Outcome> outcome = std::move(m_outcome);
        wb.store().Stat.Lya_time = outcome->seconds;
        store(wb, *outcome);
    }

    void dropRun() override { m_outcome.reset(); }

    Compute m_compute;
    int m_shown = 0;
    std::shared_ptr<Outcome> m_outcome;
};

// Both Lyapunov records take the embedding in use and the store's pointers the same way.
template <class Record>
void FillFromEmbedding(Record& rec, KOVRECORDS& r, int window) {
    rec.dim_E = r.Store.Emb.Used_dim_E;
    rec.delay = r.Store.Emb.Used_delay;
    AttachRecord(rec, r.Store, window);
    rec.pSpecial = &r.Store.Special;
    rec.Function = 316;
}

class LyapunovWindow : public LyaWindow<LyapunovResult> {
public:
    LyapunovWindow()
        : LyaWindow(316, DLG_LYAPUNOV, "Lyapunov Exponents (Thread Control)", Lyapunov_main,
                    kDoneLyapunov, {&KOVRECORDS::Lyapunov, &LYASTRUCT::Crtl}, 427) {}

    CommandResult start(Workbench& wb, bool /*withDialog*/) override {
        KOVRECORDS& r = wb.records();
        LYASTRUCT& rec = r.Lyapunov;
        if (rec.Crtl != 3 && embeddingSet(wb)) {
            FillFromEmbedding(rec, r, DLG_LYAPUNOV);
        }
        return run(wb, r.Store.Threads.tidLyapunov);
    }
    // Released results take the exponents' state and count with them.
    void reset(KOVRECORDS& r) const override {
        r.Lyapunov.Crtl = 0;
        r.Lyapunov.Size = 0;
    }

private:
    // A run that counted no reference point (Size 0) holds no estimate at all, nor does one
    // whose fit became singular (its rows are all zeros).
    bool hasResult(const LyapunovResult& result) const override {
        return result.Size > 0 && !result.singularFit;
    }
    void store(Workbench& wb, Outcome& outcome) override {
        KOVRECORDS& r = wb.records();
        r.Store.Pts.LYAMatrix = std::move(outcome.result.LYAMatrix);
        r.Lyapunov.Size = outcome.result.Size;
    }
};

class LyaBifWindow : public LyaWindow<LyaBifResult> {
public:
    LyaBifWindow()
        : LyaWindow(318, DLG_LYABIF, "Lyapunov Bifurcation (Thread Control)", LyapunovBif_main,
                    kDoneLyapunovBif, {&KOVRECORDS::Lya_Bif, &LYABIFSTRUCT::Crtl}, 437) {}

    CommandResult start(Workbench& wb, bool /*withDialog*/) override {
        KOVRECORDS& r = wb.records();
        LYABIFSTRUCT& rec = r.Lya_Bif;
        if (rec.Crtl != 3 && embeddingSet(wb)) {
            FillFromEmbedding(rec, r, DLG_LYABIF);
            Init_Lya_Bifurcation(rec);
        }
        return run(wb, r.Store.Threads.tidLyapunovBif);
    }
    // The convergence record keeps its state and picture when the results are released.
    void reset(KOVRECORDS& /*r*/) const override {}

private:
    void store(Workbench& wb, Outcome& outcome) override {
        LYABIFSTRUCT& rec = wb.records().Lya_Bif;
        rec.Size = outcome.result.Size;
        rec.cy = outcome.result.cy;
        rec.LMin = outcome.result.LMin;
        rec.LMax = outcome.result.LMax;
        rec.Raster = std::move(outcome.result.Raster);
    }
};

// 427: the number of exponents, then the final exponents split by sign.
CTRLTEXT exponentsText(const KOVRECORDS& r) {
    const LYASTRUCT& rec = r.Lyapunov;
    CTRLTEXT t{Formatted("Lyapunov Exponents : %d", rec.dim_E), " ", " "};
    const BlockPtr& lya = r.Store.Pts.LYAMatrix;
    if (!lya || static_cast<std::size_t>(rec.Size + 1) * rec.dim_E > lya->size()) {
        return t;
    }
    for (int i = 0; i < rec.dim_E; ++i) {
        const double value = (*lya)[static_cast<std::size_t>(rec.Size) * rec.dim_E + i];
        (value < 0.0 ? t.AddText_1 : t.AddText_2) += Formatted("%.3f ", value);
    }
    return t;
}

CTRLTEXT convergenceText(const KOVRECORDS& r) {
    CTRLTEXT t;
    t.ControlText = "Lyapunov Bifurcation";
    t.AddText_1 = Formatted("Dimension = %d", r.Store.Emb.Used_dim_E);
    t.AddText_2 = Formatted("Range = %.2f -> %.2f", static_cast<double>(r.Lya_Bif.LMin),
                         static_cast<double>(r.Lya_Bif.LMax));
    return t;
}

}  // namespace

void RegisterLyapunov(Registry& registry) {
    RegisterJob(registry, std::make_shared<LyapunovWindow>());
    RegisterJob(registry, std::make_shared<LyaBifWindow>());
    auto exponentsDone = [](const Workbench& wb) { return wb.records().Lyapunov.Crtl == 2; };
    auto convergenceDone = [](const Workbench& wb) { return wb.records().Lya_Bif.Crtl == 2; };
    registry.addResultShapes([](const KOVRECORDS& r, RESULTSHAPES& shapes) {
        shapes.Lya_Size = r.Lyapunov.Size;
        shapes.Lya_dim_E = r.Lyapunov.dim_E;
    });

    registry.addPlot(JobPlot(427, 10, 9018, [exponentsDone](const Workbench& wb) {
        return exponentsDone(wb) && wb.store().Pts.LYAMatrix;
    }));
    registry.addPlot(JobPlot(437, 16, 9023, convergenceDone));
    registry.addStatusText(427, exponentsText);
    registry.addStatusText(437, convergenceText);
}

}  // namespace kov
