#include "FillFactorJob.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AnalysisJob.h"
#include "Embedding.h"
#include "JobHelpers.h"
#include "Rand15.h"

namespace kov {

namespace {

inline constexpr int DLG_FILL_INIT = 1214;
inline constexpr int DLG_FILL = 1207;
inline constexpr int kFillPercentItem = 1208;
inline constexpr int kFillPairItem = 1216;

// (tau, d) of a cell in one word: d never exceeds 21.
std::int64_t packPair(int tau, int d) { return (static_cast<std::int64_t>(tau) << 8) | d; }

// What the worker hands back through its WM_CLOSE. The cell just done travels through `pair`:
// a WM_USER_PAIR is posted only while none is on its way, so a fast run does not flood the queue
// and the window always shows the latest cell.
struct FillOutcome {
    FillFactorResult result;
    float seconds = 0.0f;
    std::atomic<std::int64_t> pair{0};
    std::atomic<bool> pairPosted{false};
};

bool seriesLoaded(const Workbench& wb) {
    return wb.store().Header.ndim > 0 && wb.store().Header.Size > 0 && wb.store().Pts.TSMatrix;
}

void fillShapes(const KOVRECORDS& r, RESULTSHAPES& shapes) {
    shapes.Emb_Lenght = r.Embedding.Lenght;
    shapes.Emb_dim_E = r.Embedding.dim_E;
}

// EmbeddingProc: "Fill-factor (Thread Control)". "Break" asks first, then ends the worker; a
// stopped run leaves nothing in the store.
class FillWindow : public AnalysisJob {
public:
    FillWindow()
        : AnalysisJob({.commands = {310},
                       .macroCommand = 1000,
                       .dialogId = DLG_FILL,
                       .title = "Fill-factor (Thread Control)",
                       .doneCode = kDoneFillFactor,
                       .state = {&KOVRECORDS::Embedding, &EMBEDDING::Status},
                       .shapes = fillShapes,
                       .refusalCaption = "Kovalin",
                       .refusalIcon = MsgIcon::Error,
                       .progressMessage = WM_CONTROL,
                       .resultPlots = {418}}) {}

    // 310: the parameter window 1214, then the job; 1000: the job with the macro's ipar_1 ..
    // ipar_3 as column, highest dimension, percent.
    CommandResult start(Workbench& wb, bool withDialog) override {
        return withDialog ? menuCommand(wb) : macroCommand(wb);
    }
    // The run time and the save flag of the fill factor.
    CompletionRule completion() const override {
        CompletionRule done = AnalysisJob::completion();
        done.ownSteps = [](Workbench& wb) {
            KOVRECORDS& r = wb.records();
            r.Store.Stat.Fill_time = r.Embedding.CalcTime;
            r.Store.Saving.FillFactor = 1;
        };
        return done;
    }

private:
    CommandResult menuCommand(Workbench& wb);
    CommandResult macroCommand(Workbench& wb);
    CommandResult run(Workbench& wb);
    void stop(Workbench& wb) override;
    void progress(Workbench& wb, const Message& m) override;
    void other(Workbench& wb, const Message& m) override;
    void showPair(Workbench& wb);
    void deliver(Workbench& wb) override;
    void dropRun() override { m_outcome.reset(); }
    std::string refusal() const override { return RefusalOf(m_outcome); }

    std::shared_ptr<FillOutcome> m_outcome;
};

CommandResult FillWindow::menuCommand(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    if (!seriesLoaded(wb)) return CommandResult::Refused;
    EMBEDDING& emb = r.Embedding;
    if (emb.Status == 2) {
        wb.shell().messageBox(kFillAlreadyCaption, kFillAlreadyText, MsgButtons::Ok,
                              MsgIcon::Information);
        wb.shell().hideWindow(DLG_FILL);
        return CommandResult::Done;
    }
    if (emb.Status == 3) return resumeRunning(wb);
    InitEmbDialog dialog(emb, r.Store.Header);
    if (!RunDialog(wb.shell(), DLG_FILL_INIT, dialog)) return CommandResult::Refused;
    dialog.ok(emb);
    return run(wb);
}

CommandResult FillWindow::macroCommand(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    if (!seriesLoaded(wb)) return CommandResult::Refused;
    EMBEDDING& emb = r.Embedding;
    if (emb.Status == 2) return CommandResult::Done;
    if (emb.Status == 3) return resumeRunning(wb);
    // Status 0 and 1 both mean "not calculated"; every load leaves 1.
    emb.TsColomn = r.KovRexx.ipar_1;
    emb.MaxEmbDim = r.KovRexx.ipar_2;
    emb.Procent = r.KovRexx.ipar_3;
    return run(wb);
}

CommandResult FillWindow::run(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    EMBEDDING& emb = r.Embedding;
    const HEADER& h = r.Store.Header;
    emb.Status = 3;
    emb.Parenthwnd = kMainWindow;
    emb.hwnd = DLG_FILL;
    emb.pHeader = &r.Store.Header;
    emb.Ts = &r.Store.Pts;
    auto outcome = std::make_shared<FillOutcome>();
    m_outcome = outcome;
    const BlockPtr ts = r.Store.Pts.TSMatrix;
    const int N = h.Size;
    const int D = h.ndim;
    const int column = emb.TsColomn;
    const int maxEmbDim = emb.MaxEmbDim;
    const int procent = emb.Procent;
    WorkerBody body = [outcome, ts, N, D, column, maxEmbDim, procent](std::stop_token stop,
                                                                      const WorkerLink& link) {
        int lastPercent = -1;  // EmbeddingTS reports one cell at a time
        const FillProgress progress = [&](int tau, int d, int percent) {
            outcome->pair.store(packPair(tau, d), std::memory_order_relaxed);
            if (!outcome->pairPosted.exchange(true, std::memory_order_acq_rel)) {
                link.post(WM_USER_PAIR);
            }
            if (percent != lastPercent) {
                lastPercent = percent;
                link.post(WM_CONTROL, percent);
            }
        };
        const auto compute = [&] {
            const std::vector<int> randomList =
                FillFactorStartRows(N, maxEmbDim, procent, [] { return ProgramRandom::next(); });
            return EmbeddingTS(ts->values(), N, D, column, maxEmbDim, procent, randomList, 0,
                               progress, stop);
        };
        RunTimedInto(link, *outcome, compute, TokenStopped(stop),
                     [](const FillFactorResult& result) { return result.DIMMatrix != nullptr; });
    };
    // A thread that cannot be created leaves Status at 3: the window stays open until "Break".
    return open(wb, std::move(body), r.Store.Threads.tidFillFactor) ? CommandResult::Started
                                                                    : CommandResult::Refused;
}

void FillWindow::stop(Workbench& wb) {
    EMBEDDING& emb = wb.records().Embedding;
    if (emb.Status != 3) {
        dismiss(wb);
        return;
    }
    const MsgAnswer answer = wb.shell().messageBox(kFillBreakCaption, kFillBreakQuestion,
                                                   MsgButtons::OkCancel, MsgIcon::Question);
    // The run may have ended while the question was up: its result stands.
    if (answer != MsgAnswer::Ok || emb.Status != 3 || !runOpen()) return;
    endWorker(wb);
    emb.Status = 0;
    m_outcome.reset();
}

void FillWindow::showPair(Workbench& wb) {
    EMBEDDING& emb = wb.records().Embedding;
    // Cleared before reading, so a cell done meanwhile posts again.
    m_outcome->pairPosted.store(false, std::memory_order_release);
    const std::int64_t pair = m_outcome->pair.load(std::memory_order_relaxed);
    emb.tau = static_cast<int>(pair >> 8);
    emb.dim = static_cast<int>(pair & 0xFF);
    wb.shell().setItemText(DLG_FILL, kFillPairItem, FillPairText(emb.tau, emb.dim));
}

void FillWindow::deliver(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    EMBEDDING& emb = r.Embedding;
    FillFactorResult& res = m_outcome->result;
    r.Store.Pts.DIMMatrix = std::move(res.DIMMatrix);
    emb.dim_E = res.dim_E;
    emb.Lenght = res.Lenght;
    emb.Calculation = 0;
    emb.CalcTime = m_outcome->seconds;
    m_outcome.reset();
}

void FillWindow::progress(Workbench& wb, const Message& m) {
    EMBEDDING& emb = wb.records().Embedding;
    emb.Procent = static_cast<int>(m.mp1);
    wb.shell().setItemText(DLG_FILL, kFillPercentItem, std::to_string(emb.Procent));
}

void FillWindow::other(Workbench& wb, const Message& m) {
    if (m.msg == WM_USER_PAIR && fromCurrentRun(m) && m_outcome) {
        showPair(wb);
    }
}

bool fillFactorFinished(const Workbench& wb) {
    return wb.records().Embedding.Status == 2 && wb.store().Pts.DIMMatrix;
}

}  // namespace

void RegisterFillFactor(Registry& registry) {
    RegisterJob(registry, std::make_shared<FillWindow>());
    registry.addSeriesReady([](KOVRECORDS& r) {
        r.Embedding.Status = 1;
        SetEmbeddingDefaults(r.Embedding);
    });

    registry.addPlot(JobPlot(418, 3, 9014, [](const Workbench& wb) {
        return wb.store().Header.ndim >= 1 && fillFactorFinished(wb);
    }));
}

}  // namespace kov
