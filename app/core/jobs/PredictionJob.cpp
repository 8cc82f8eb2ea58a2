#include "PredictionJob.h"

#include <memory>
#include <string>
#include <utility>

#include "AcfJob.h"
#include "AnalysisJob.h"
#include "JobHelpers.h"
#include "Prediction.h"
#include "fft.h"
#include "kovKernel.h"

namespace kov {

namespace {

inline constexpr int DLG_FNB = 2000;
inline constexpr int kFnbText = 2002;

// What the worker hands back through its WM_CLOSE.
struct FnbOutcome {
    FnbResult result;
    AcfResult acf;  // filled only when the run had to compute the autocorrelation
    double mainFrequency = 0.0;
    float seconds = 0.0f;
};

void takeRecommendation(Workbench& wb);

// FnbDlgProc: "Prediction Error (Thread Control)". "Stop" ends the worker. Nothing of a run
// reaches the store before it has finished, so a stopped run leaves the store as it found it:
// its table and an autocorrelation it computed are dropped with it, and an autocorrelation
// that existed before keeps its matrix, state, plots and save flags.
class FnbWindow : public AnalysisJob {
public:
    FnbWindow()
        : AnalysisJob(
              {.commands = {307},
               .dialogId = DLG_FNB,
               .title = "Prediction Error (Thread Control)",
               .doneCode = kDonePrediction,
               .state = {&KOVRECORDS::Fnb, &FNBSTRUCT::Crtl},
               .shapes = [](const KOVRECORDS& r, RESULTSHAPES& s) { s.Fnb_Size = r.Fnb.Size; },
               .refusalCaption = "Kovalin",
               .refusalIcon = MsgIcon::Error,
               .stop = JobStop::EndsWorker,
               .progressMessage = WM_USER_PROGRESS,
               .resultPlots = {429}}) {}

    CommandResult start(Workbench& wb, bool withDialog) override;
    // The recommendation becomes the embedding in use; the autocorrelation's items follow.
    CompletionRule completion() const override {
        CompletionRule done = AnalysisJob::completion();
        done.ownSteps = takeRecommendation;
        done.availabilityEvents = {307, 301};
        done.checkItems = {307, 301, 303};
        return done;
    }

private:
    void deliver(Workbench& wb) override;
    void dropRun() override { m_outcome.reset(); }
    std::string refusal() const override { return RefusalOf(m_outcome); }
    void progress(Workbench& wb, const Message& m) override {
        wb.shell().setProgress(DLG_FNB, static_cast<int>(m.mp1));
    }
    void other(Workbench& wb, const Message& m) override {
        if (m.msg == WM_USER_FOUND && fromCurrentRun(m)) {
            wb.shell().setItemText(DLG_FNB, kFnbText, FnbDelayText(static_cast<int>(m.mp1)));
        }
    }

    std::shared_ptr<FnbOutcome> m_outcome;
};

CommandResult FnbWindow::start(Workbench& wb, bool /*withDialog*/) {
    KOVRECORDS& r = wb.records();
    const HEADER& h = r.Store.Header;
    if (h.ndim <= 0 || !r.Store.Pts.TSMatrix) return CommandResult::Refused;
    if (r.Fnb.Crtl == 3) {
        return resumeRunning(wb);
    }
    // A finished result is not recomputed; a waiting macro is told so.
    if (r.Fnb.Crtl == 2) return CommandResult::Refused;
    // The prediction error needs the autocorrelation, computed here when there is none yet.
    if (!r.Store.Pts.ACFMatrix && !LengthIsPowerOfTwo(wb, "Prediction Error")) {
        return CommandResult::Refused;
    }
    r.Fnb.Crtl = 3;
    r.Fnb.Size = r.Pref.Max_Dim_E;
    r.Fnb.hwndParent = kMainWindow;
    r.Fnb.hwnd = DLG_FNB;
    auto outcome = std::make_shared<FnbOutcome>();
    m_outcome = outcome;
    const BlockPtr ts = r.Store.Pts.TSMatrix;
    const BlockPtr acf = r.Store.Pts.ACFMatrix;
    const int N = h.Size;
    const int D = h.ndim;
    const int mMax = r.Fnb.Size;
    const double tSec = h.t_sec;
    WorkerBody body = [outcome, ts, acf, N, D, mMax, tSec](std::stop_token stop,
                                                           const WorkerLink& link) {
        const auto compute = [&]() -> FnbResult {
            FnbProgress progress{[&link](int delay) { link.post(WM_USER_FOUND, delay); },
                                 [&link](int percent) { link.post(WM_USER_PROGRESS, percent); }};
            PredictionRun run =
                PredictionWithAcf(ts->values(), N, D, mMax,
                                  acf ? std::as_const(*acf).values() : std::span<const double>(),
                                  tSec, progress, stop);
            outcome->acf = std::move(run.acf);
            outcome->mainFrequency = run.mainFrequency;
            return std::move(run.result);
        };
        RunTimedInto(link, *outcome, compute, TokenStopped(stop),
                     [](const FnbResult& result) { return result.FNBMatrix != nullptr; });
    };
    const bool started = open(wb, std::move(body), r.Store.Threads.tidPredictionError);
    // The worker's posts wait in the queue, so the delay found still comes after this text.
    wb.shell().setItemText(DLG_FNB, kFnbText, kFnbDelayWaitText);
    return started ? CommandResult::Started : CommandResult::Refused;
}

void FnbWindow::deliver(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    FnbResult& res = m_outcome->result;
    r.Store.Pts.FNBMatrix = std::move(res.FNBMatrix);
    r.Fnb.final_delay = res.final_delay;
    r.Fnb.final_dim_E = res.final_dim_E;
    r.Fnb.greater_delay = res.greater_delay;
    r.Fnb.Mean = res.Mean;
    r.Fnb.Sigma = res.Sigma;
    r.Store.Stat.Fnb_time = m_outcome->seconds;
    if (m_outcome->acf.ACFMatrix) {
        StoreAutocorrelation(r, std::move(m_outcome->acf), m_outcome->mainFrequency);
    }
    m_outcome.reset();
}

// The own steps of completion 904: the recommendation becomes the embedding in use.
void takeRecommendation(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    STORE& s = r.Store;
    r.AcfMode.Status = 2;
    s.Rec.dim_E_old = s.Rec.dim_E;
    s.Rec.dim_E = r.Fnb.final_dim_E;
    s.Rec.delay = r.Fnb.final_delay;
    s.Emb.Recommended_delay = s.Emb.Used_delay = r.Fnb.final_delay;
    s.Emb.Recommended_dim_E = s.Emb.Used_dim_E = r.Fnb.final_dim_E;
    s.Emb.Used_max_delay = r.Fnb.greater_delay;
    wb.EnableMenuItem(204);
    wb.EnableMenuItem(s.Emb.Used_dim_E < 3 ? 439 : 438);
    ChangePointers(s.Pts, s.Rec, s.Header);
    wb.refreshEmbeddedHeader();
    s.Saving.Prediction = 1;
}

}  // namespace

void RegisterPrediction(Registry& registry) {
    RegisterJob(registry, std::make_shared<FnbWindow>());
}

}  // namespace kov
