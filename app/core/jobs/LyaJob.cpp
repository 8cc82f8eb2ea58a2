#include "LyaJob.h"

#include <memory>
#include <string>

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
class LyaWindow : public ThreadControl {
public:
    using Compute = Result (*)(const LyapunovInput&, const LyapunovProgress&, std::stop_token,
                               NeighbourScan);

    LyaWindow(int dialogId, std::string title, Compute compute, int completion)
        : ThreadControl(dialogId, std::move(title)), m_compute(compute), m_completion(completion) {}

    // Crtl is the job's state word; tid its THREADSTRUCT field.
    CommandResult start(Workbench& wb, int& Crtl, std::uint32_t& tid) {
        if (!embeddingSet(wb)) {
            return CommandResult::Refused;
        }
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

    void handle(Workbench& wb, const Message& m) override {
        switch (m.msg) {
            case WM_COMMAND:
                if (m.mp1 == DID_OK || m.mp1 == DID_CANCEL) {
                    dismiss(wb);
                }
                break;
            case WM_USER_PROGRESS:
                if (fromCurrentRun(m) && m.mp1 >= m_shown + 1) {
                    m_shown = static_cast<int>(m.mp1);
                    wb.shell().setProgress(dialogId(), m_shown);
                }
                break;
            case WM_CLOSE:
                if (!fromCurrentRun(m)) {
                    break;
                }
                finish(wb, m.mp1 != 0);
                break;
            default:
                break;
        }
    }

protected:
    struct Outcome {
        Result result;
        float seconds = 0.0f;
    };

    // Moves the result into the store and the job's record.
    virtual void deliver(Workbench& wb, Outcome& outcome) = 0;
    // False for a completed run that produced nothing to deliver.
    virtual bool hasResult(const Result&) const { return true; }
    // The job's state word.
    virtual int& state(Workbench& wb) = 0;

private:
    void finish(Workbench& wb, bool computed) {
        std::shared_ptr<Outcome> outcome = std::move(m_outcome);
        if (!computed) {
            // A series the job refuses (values that are not numbers): no result.
            wb.shell().beep(100, 100);
            wb.shell().messageBox("Kovalin", outcome->result.refusal, MsgButtons::Ok,
                                  MsgIcon::Error);
            state(wb) = 0;
            closeFailed(wb);
            return;
        }
        for (const Beep& b : outcome->result.beeps) {
            wb.shell().beep(b.frequencyHz, b.durationMs);
        }
        if (!hasResult(outcome->result)) {
            // The beeps have said it: a run without a single estimate is no result.
            state(wb) = 0;
            closeFailed(wb);
            return;
        }
        wb.store().Stat.Lya_time = outcome->seconds;
        deliver(wb, *outcome);
        closeDelivered(wb, state(wb), m_completion);
    }

    Compute m_compute;
    int m_completion;
    int m_shown = 0;
    std::shared_ptr<Outcome> m_outcome;
};

// Both Lyapunov records take the embedding in use and the store's pointers the same way.
template <class Record>
void FillFromEmbedding(Record& rec, KOVRECORDS& r, int window) {
    rec.dim_E = r.Store.Emb.Used_dim_E;
    rec.delay = r.Store.Emb.Used_delay;
    rec.pHeader = &r.Store.Header;
    rec.pTs = &r.Store.Pts;
    rec.pStat = &r.Store.Stat;
    rec.pSpecial = &r.Store.Special;
    rec.hwndParent = kMainWindow;
    rec.hwnd = window;
    rec.Function = 316;
}

class LyapunovWindow : public LyaWindow<LyapunovResult> {
public:
    LyapunovWindow()
        : LyaWindow(DLG_LYAPUNOV, "Lyapunov Exponents (Thread Control)", Lyapunov_main,
                    kDoneLyapunov) {}

    CommandResult command(Workbench& wb) {
        KOVRECORDS& r = wb.records();
        LYASTRUCT& rec = r.Lyapunov;
        if (rec.Crtl != 3 && embeddingSet(wb)) {
            FillFromEmbedding(rec, r, DLG_LYAPUNOV);
        }
        return start(wb, rec.Crtl, r.Store.Threads.tidLyapunov);
    }

private:
    // A run that counted no reference point (Size 0) holds no estimate at all.
    bool hasResult(const LyapunovResult& result) const override { return result.Size > 0; }
    void deliver(Workbench& wb, Outcome& outcome) override {
        KOVRECORDS& r = wb.records();
        r.Store.Pts.LYAMatrix = std::move(outcome.result.LYAMatrix);
        r.Lyapunov.Size = outcome.result.Size;
    }
    int& state(Workbench& wb) override { return wb.records().Lyapunov.Crtl; }
};

class LyaBifWindow : public LyaWindow<LyaBifResult> {
public:
    LyaBifWindow()
        : LyaWindow(DLG_LYABIF, "Lyapunov Bifurcation (Thread Control)", LyapunovBif_main,
                    kDoneLyapunovBif) {}

    CommandResult command(Workbench& wb) {
        KOVRECORDS& r = wb.records();
        LYABIFSTRUCT& rec = r.Lya_Bif;
        if (rec.Crtl != 3 && embeddingSet(wb)) {
            FillFromEmbedding(rec, r, DLG_LYABIF);
            Init_Lya_Bifurcation(rec);
        }
        return start(wb, rec.Crtl, r.Store.Threads.tidLyapunovBif);
    }

private:
    void deliver(Workbench& wb, Outcome& outcome) override {
        LYABIFSTRUCT& rec = wb.records().Lya_Bif;
        rec.Size = outcome.result.Size;
        rec.cy = outcome.result.cy;
        rec.LMin = outcome.result.LMin;
        rec.LMax = outcome.result.LMax;
        rec.Raster = std::move(outcome.result.Raster);
    }
    int& state(Workbench& wb) override { return wb.records().Lya_Bif.Crtl; }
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

CompletionRule completion(int code, int command, WorkbenchTest finished) {
    // The flag is shared by both jobs, but only the exponents leave a table to export: after
    // the convergence picture alone, offering "Lyaponov Exponents" would make the save fail.
    return JobCompletion(code, command, std::move(finished), [](Workbench& wb) {
        if (wb.store().Pts.LYAMatrix) {
            wb.store().Saving.Lja = 1;
        }
    });
}

}  // namespace

void RegisterLyapunov(Registry& registry) {
    auto exponents = std::make_shared<LyapunovWindow>();
    auto convergence = std::make_shared<LyaBifWindow>();
    registry.addWindow(exponents);
    registry.addWindow(convergence);
    registry.addCommand(
        316, [exponents](Workbench& wb, std::intptr_t) { return exponents->command(wb); });
    registry.addCommand(
        318, [convergence](Workbench& wb, std::intptr_t) { return convergence->command(wb); });

    auto exponentsDone = [](const Workbench& wb) { return wb.records().Lyapunov.Crtl == 2; };
    auto convergenceDone = [](const Workbench& wb) { return wb.records().Lya_Bif.Crtl == 2; };
    registry.addCompletion(completion(kDoneLyapunov, 316, exponentsDone));
    registry.addCompletion(completion(kDoneLyapunovBif, 318, convergenceDone));

    // Released results take the exponents' state with them; the convergence record keeps its
    // state and picture.
    registry.addReset([](KOVRECORDS& r) {
        r.Lyapunov.Crtl = 0;
        r.Lyapunov.Size = 0;
    });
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
