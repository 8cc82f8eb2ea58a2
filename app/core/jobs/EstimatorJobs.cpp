/*
 * Runs six time-series estimators (Lyapunov exponent, correlation sums, histogram mutual
 * information, false neighbours, surrogates, recurrence quantification) as worker-thread jobs
 * behind one window template, and registers their commands, plots and export shapes. A start takes
 * parameters from a dialog or from the macro record, marks the estimator's slot in the shared
 * ESTIMATORS record as running and hands the worker its own copies of the input. The worker fills
 * a shared outcome; on the main thread the export block or file is made first, and then the result
 * moves into the slot. Plots and status texts read that slot and depend on state 2 together with a
 * stored result.
 */
#include "EstimatorJobs.h"

#include <memory>
#include <string>
#include <utility>

#include "AnalysisJob.h"
#include "JobHelpers.h"
#include "ParameterDialog.h"
#include "TextNumbers.h"
#include "fft.h"
#include "load.h"
#include "neighbours.h"

namespace kov {

namespace {

// The checks of the parameter windows, applied in order: the first that fails is the refusal.
struct Rule {
    bool holds;
    const char* text;
};

// The braced list is built before the call, so the conditions of the later rules are computed even
// when an earlier one fails; the order decides just which message is shown. A condition must
// therefore be computable for values that an earlier rule refuses. An empty return means that each
// rule holds, which the dialog callback in start() takes as acceptance.
std::optional<DialogRefusal> firstBroken(std::initializer_list<Rule> rules) {
    for (const Rule& r : rules) {
        if (!r.holds) {
            return DialogRefusal{r.text, kCheckValuesTitle};
        }
    }
    return std::nullopt;
}

bool columnExists(int column, int columns) { return column >= 0 && column < columns; }

// A Theiler window is -1 (the default) or a count of steps.
bool theilerValid(int theiler) { return theiler >= -1; }

// The delay vectors of dimension `dim` and delay `delay` leave at least `spare` rows beyond
// their span.
bool embeddingFits(int rows, int delay, int dim, int spare) {
    // The span is (dim - 1) * delay, widened to long long before the multiplication so that a
    // large delay cannot overflow int. With delay 10, dim 5 and spare 8 the left side is 40 + 8 =
    // 48, so 49 rows pass and 48 do not.
    return static_cast<long long>(dim - 1) * delay + spare < rows;
}

}  // namespace

// Steps accept either the marker -1 or the closed range between the two constants. The length rule
// asks for twice the least number of fit points beyond the embedding span, so a series that barely
// holds a single delay vector is refused.
std::optional<DialogRefusal> CheckMaxLyapParams(const MaxLyapParams& p, int rows, int columns) {
    return firstBroken({
        {columnExists(p.column, columns), "The column does not exist."},
        {p.delay >= 1, "The delay must be at least 1."},
        {p.dim >= 1, "The embedding dimension must be at least 1."},
        {theilerValid(p.theiler), "The Theiler window must be -1 (automatic) or at least 0."},
        {p.steps == -1 || (p.steps >= kMaxLyapMinFitPoints && p.steps <= kMaxLyapMaxSteps),
         "The steps must be -1 (automatic) or 4 ... 20000."},
        {p.kantzRadius >= 0.0, "The neighbourhood radius must be 0 (nearest neighbour) or more."},
        {p.tolerance > 0.0, "The tolerance must be larger than 0."},
        {embeddingFits(rows, p.delay, p.dim, 2 * kMaxLyapMinFitPoints),
         "The series is too short for this delay and dimension."},
    });
}

// The length is tested for dimMax + 1, one dimension above the highest one asked for. With delay 5
// and dimMax 10 the span is 10 * 5 = 50; with the 2 spare rows the series needs at least 53 rows.
std::optional<DialogRefusal> CheckCorrSumParams(const CorrSumParams& p, int rows, int columns) {
    return firstBroken({
        {columnExists(p.column, columns), "The column does not exist."},
        {p.delay >= 1, "The delay must be at least 1."},
        {p.dimMax >= 3 && p.dimMax <= 30, "The highest dimension must be 3 ... 30."},
        {theilerValid(p.theiler), "The Theiler window must be -1 (automatic) or at least 0."},
        {p.agreement > 0.0 && p.agreement < 1.0, "The agreement must lie between 0 and 1."},
        {p.flatness > 0.0 && p.flatness < 1.0, "The flatness must lie between 0 and 1."},
        {embeddingFits(rows, p.delay, p.dimMax + 1, 2),
         "The series is too short for this delay and dimension."},
    });
}

std::optional<DialogRefusal> CheckMutualHistParams(const MutualHistParams& p, int rows,
                                                   int columns) {
    // The delay limit is strict against rows - 1: a series of 100 rows allows delays up to 98,
    // which still leaves two pairs of samples at the largest delay.
    return firstBroken({
        {columnExists(p.column, columns), "The column does not exist."},
        {p.maxDelay >= 2 && p.maxDelay < rows - 1,
         "The largest delay must be at least 2 and below the series length."},
        {p.bins >= 2 && p.bins <= 1024, "The bins must be 2 ... 1024."},
    });
}

// Unlike the Lyapunov and correlation-sum checks, this one has no automatic Theiler window, so -1
// is refused. The length is tested for dimMax + 1 because a false neighbour shows itself when one
// more coordinate is added.
std::optional<DialogRefusal> CheckFnnParams(const FnnParams& p, int rows, int columns) {
    return firstBroken({
        {columnExists(p.column, columns), "The column does not exist."},
        {p.delay >= 1, "The delay must be at least 1."},
        {p.dimMax >= 2 && p.dimMax <= 30, "The highest dimension must be 2 ... 30."},
        {p.theiler >= 0, "The Theiler window must be at least 0."},
        {p.rtol > 0.0, "The distance-growth tolerance must be larger than 0."},
        {p.atol > 0.0, "The attractor-size tolerance must be larger than 0."},
        {embeddingFits(rows, p.delay, p.dimMax + 1, 2),
         "The series is too short for this delay and dimension."},
    });
}

std::optional<DialogRefusal> CheckSurrogateParams(const SurrogateParams& p, int rows,
                                                  int columns) {
    // The rule on rows concerns the loaded series, not a parameter, so no edit in the window can
    // satisfy it for a series of, say, 1000 rows; 1024 passes. A count of 0 is valid and means a
    // surrogate without the rank test.
    return firstBroken({
        {columnExists(p.column, columns), "The column does not exist."},
        {IsPowerOfTwo(rows) && rows >= 4,
         "The series length must be a power of two for a surrogate."},
        {p.count >= 0 && p.count <= 999, "The surrogates of the test must be 0 ... 999."},
    });
}

std::optional<DialogRefusal> CheckRqaParams(const RqaRunParams& p, int rows, int columns) {
    // Number of delay vectors, which the window rules are measured against instead of the rows:
    // 1000 rows with dim 3 and delay 10 give 1000 - 2 * 10 = 980, so a window of 990 is refused.
    // It can be zero or negative for a short series, hence the signed 64-bit type.
    const long long vectors = rows - static_cast<long long>(p.dim - 1) * p.delay;
    // The radius has two rules because its meaning depends on the mode: as a recurrence rate it
    // must lie in (0, 1], otherwise zero or more is enough. A window of 0 switches windowing off
    // and makes the step irrelevant, so both window rules pass at once in that case.
    return firstBroken({
        {columnExists(p.column, columns), "The column does not exist."},
        {p.delay >= 1, "The delay must be at least 1."},
        {p.dim >= 1, "The embedding dimension must be at least 1."},
        {p.radiusMode != RqaRadius::Rate || (p.radius > 0.0 && p.radius <= 1.0),
         "The recurrence rate must lie above 0 and at most 1."},
        {p.radius >= 0.0, "The radius must not be negative."},
        {p.theiler >= 0, "The Theiler window must be at least 0."},
        {p.lmin >= 1 && p.vmin >= 1, "The least line lengths must be at least 1."},
        {vectors > 1 && vectors > p.theiler,
         "The series is too short for this delay, dimension and Theiler window."},
        {p.window == 0 || (p.window >= 2 && p.window <= vectors && p.window > p.theiler),
         "The window must be 0 (none) or hold 2 ... N vectors, more than the Theiler window."},
        {p.window == 0 || p.step >= 1, "The step of the windows must be at least 1."},
    });
}

// Repeats the fit on the stored divergence curve for a range picked by the caller, without a new
// run. It works on the slot in place with the tolerance of the stored parameters, and returns
// false unless a finished result (state 2) is there. The export block is not rebuilt here.
bool SetMaxLyapFitRange(ESTIMATORS& estimators, int first, int last) {
    auto& slot = estimators.MaxLyap;
    if (slot.Crtl != 2 || !slot.result) {
        return false;
    }
    FitMaxLyapunov(*slot.result, first, last, slot.params.tolerance);
    return true;
}

// Counterpart of SetMaxLyapFitRange for the plateau: lo and hi are passed on as values of type
// double, not as bin indices, and the stored result is changed in place. False means that there is
// no finished result to change.
bool SetCorrSumPlateauRange(ESTIMATORS& estimators, double lo, double hi) {
    auto& slot = estimators.CorrSum;
    if (slot.Crtl != 2 || !slot.result) {
        return false;
    }
    SetCorrSumPlateau(*slot.result, lo, hi);
    return true;
}

// Three outcomes are kept apart: an empty optional means the run was stopped, a result with a
// refusal text means the input or parameters do not allow it, and a result without one carries the
// surrogate series. The worker's success test in EstimatorWindow::run depends on this convention.
std::optional<SurrogateResult> CalcSurrogate(std::span<const double> ts, int N, int D,
                                             const SurrogateParams& params,
                                             const EstimatorProgress& progress,
                                             std::stop_token stop) {
    SurrogateResult r;
    if (params.column < 0 || params.column >= D) {
        r.refusal = "the column does not exist";
        return r;
    }
    // Buffer handed to ColumnSpan, which may let x refer to it; it has to stay alive as long as x
    // is used.
    std::vector<double> copy;
    const std::span<const double> x = ColumnSpan(ts, N, D, params.column, copy);
    std::optional<std::vector<double>> s =
        MakeSurrogate(x, params.method, params.seed, r.refusal, stop);
    // The stop is looked at before the missing series, since a stopped run would otherwise be
    // returned as a refusal, possibly with an empty text. A stop also wins over a series that was
    // completed in the meantime.
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    if (!s) {
        return r;
    }
    r.series = std::move(*s);
    if (params.count > 0) {
        // The test starts from seed + 1 so that its surrogates do not begin with the seed of the
        // series just made: seed 7 yields the delivered series and 8 starts the test.
        r.test = SurrogateRankTest(x, params.method, SurrogateStatistic{}, params.count,
                                   params.seed + 1, progress, stop);
        if (!r.test) {
            return std::nullopt;
        }
        // A refusal of the test becomes the refusal of the whole run, so the surrogate series made
        // before it is not delivered either.
        r.refusal = r.test->refusal;
    }
    return r;
}

// Computes the measures of the whole series and, when a window length is given, those of the
// sliding windows with the same settings. It follows the convention of CalcSurrogate: an empty
// optional for a stop, a refusal text for unsuitable input.
std::optional<RqaRunResult> CalcRqaRun(std::span<const double> ts, int N, int D, double t_sec,
                                       const RqaRunParams& params,
                                       const EstimatorProgress& progress, std::stop_token stop) {
    RqaRunResult r;
    r.t_sec = t_sec;
    if (params.column < 0 || params.column >= D) {
        r.refusal = "the column does not exist";
        return r;
    }
    std::vector<double> copy;
    const std::span<const double> x = ColumnSpan(ts, N, D, params.column, copy);
    RqaParams p;
    p.delay = params.delay;
    p.dim = params.dim;
    p.norm = params.norm;
    p.radiusMode = params.radiusMode;
    p.radius = params.radius;
    p.theiler = params.theiler;
    p.lmin = params.lmin;
    p.vmin = params.vmin;
    // The whole series takes the first half of the progress when windows follow.
    const int share = params.window > 0 ? 50 : 100;
    // Maps the 0 ... 100 percent of one stage onto its part of the whole: with from 50 and width
    // 50, 40 percent of the window stage is reported as 50 + 40 * 50 / 100 = 70. The inner
    // callback holds a reference to the caller's progress, so it must not outlive this call; an
    // empty progress is skipped.
    const auto part = [&progress](int from, int width) {
        return RqaProgress([&progress, from, width](int percent) {
            if (progress) {
                progress(from + percent * width / 100);
            }
        });
    };
    std::optional<RqaResult> whole = CalcRqa(x, {}, RqaMatrix::Self, p, part(0, share), stop);
    if (!whole) {
        return std::nullopt;
    }
    // The refusal is copied before the move in the next statement, which leaves the moved-from
    // strings in an unspecified state.
    r.refusal = whole->refusal;
    r.whole = std::move(*whole);
    // Windows are computed only after an accepted whole-series run, so a refusal found there is
    // not overwritten by that of the second stage.
    if (params.window > 0 && r.refusal.empty()) {
        std::optional<RqaWindowResult> windows = CalcWindowedRqa(
            x, {}, RqaMatrix::Self, p, params.window, params.step, part(share, 100 - share), stop);
        if (!windows) {
            return std::nullopt;
        }
        r.refusal = windows->refusal;
        r.windows = std::move(*windows);
    }
    return r;
}

namespace {

// What varies between the estimator jobs.
template <class Params, class Result>
struct EstimatorKind {
    using Compute = std::optional<Result> (*)(std::span<const double> ts, int N, int D,
                                              double t_sec, const Params& params,
                                              const EstimatorProgress& progress,
                                              std::stop_token stop);
    int command = 0;
    int direct = 0;  // 0: no macro form
    int done = 0;
    int dialog = 0;
    int threadDialog = 0;
    const char* title = "";
    // Pointer to the member of ESTIMATORS that holds this estimator's state, parameters and
    // result. It lets one window template serve each estimator, and it must be set before
    // registration because the window goes through it without a test.
    EstimatorSlot<Params, Result> ESTIMATORS::*slot = nullptr;
    // Runs on the worker thread and must return an empty optional when stopped. It is a plain
    // function pointer, so a lambda put here cannot capture; what it needs has to come through the
    // arguments.
    Compute compute = nullptr;
    // The macro form's parameters from the REXX record.
    void (*fromMacro)(const REXXSTRUCT& rexx, Params& params) = nullptr;
    // The parameter window opens on the embedding in use.
    void (*fromEmbedding)(const MAIN_EMB_PARAMETERS& emb, Params& params) = nullptr;
    // Work on the main thread once the result is in (the export's matrix, a file); returns a
    // refusal or nothing.
    std::string (*deliver)(KOVRECORDS& records, const Result& result,
                           const Params& params) = nullptr;
    // The result's selection flag of the Save dialog.
    int SAVESTRUCT::*saveFlag = nullptr;
    // The plot a run started from the menu shows when it ends.
    int resultPlot = 0;
    // The parameter window's rules.
    std::optional<DialogRefusal> (*check)(const Params& params, int rows, int columns) = nullptr;
};

// Meeting point of worker and window, held by both through a shared pointer. An empty result means
// that the run has not finished or was stopped.
template <class Params, class Result>
struct EstimatorOutcome {
    std::optional<Result> result;
    float seconds = 0.0f;
};

// The thread-control window of one estimator: progress in percent, "Stop" ends the run and
// drops it, a refusal is shown under the window's title.
template <class Params, class Result>
class EstimatorWindow : public AnalysisJob {
public:
    using Kind = EstimatorKind<Params, Result>;
    using Outcome = EstimatorOutcome<Params, Result>;

    // The base class is built before m_kind, so these settings read the constructor's argument and
    // not the member. The state accessor copies the member pointer, because the kind itself is a
    // local variable of RegisterEstimators and is gone when the job is used.
    explicit EstimatorWindow(const Kind& kind)
        : AnalysisJob({.commands = {kind.command},
                       .macroCommand = kind.direct,
                       .dialogId = kind.threadDialog,
                       .title = std::string(kind.title) + " (Thread Control)",
                       .doneCode = kind.done,
                       .state = StateWord([slot = kind.slot](KOVRECORDS& r) -> int& {
                           // This word carries the state of the run: 0 after reset, 3 while
                           // running, 2 when a result can be read.
                           return (r.Estimators.*slot).Crtl;
                       }),
                       .saveFlag = kind.saveFlag,
                       .refusalCaption = kind.title,
                       .refusalIcon = MsgIcon::Information,
                       .stop = JobStop::EndsRun,
                       .progressMessage = WM_USER_PROGRESS,
                       .resultPlots = {kind.resultPlot}}),
          m_kind(kind) {}

    // The result goes with the state.
    void reset(KOVRECORDS& r) const override {
        (r.Estimators.*m_kind.slot).Crtl = 0;
        (r.Estimators.*m_kind.slot).result.reset();
    }

    // Entry for both the menu and the macro. Without a loaded series it refuses. Otherwise it
    // collects the parameters, stores them in the slot and starts the worker; the rules in
    // m_kind.check are applied on the dialog path, through the callback below.
    CommandResult start(Workbench& wb, bool withDialog) override {
        KOVRECORDS& r = wb.records();
        auto& slot = r.Estimators.*m_kind.slot;
        const HEADER& h = r.Store.Header;
        if (h.Size <= 0 || h.ndim <= 0 || !r.Store.Pts.TSMatrix) {
            return CommandResult::Refused;
        }
        // A second start during a run returns to the running one. Starting another worker here
        // would replace m_outcome and lose the first run's result.
        if (slot.Crtl == 3) {
            return resumeRunning(wb);
        }
        // Edited as a copy, so a cancelled dialog leaves the slot's parameters as they were. It
        // begins with the last stored values, which is why a field that neither the embedding nor
        // the macro sets keeps its value from the previous run.
        Params params = slot.params;
        if (withDialog) {
            if (m_kind.fromEmbedding) {
                m_kind.fromEmbedding(r.Store.Emb, params);
            }
            const auto check = m_kind.check;
            const int rows = h.Size;
            const int columns = h.ndim;
            // The window works on its own copy; the accepted values come back here.
            const bool accepted = RunParameterDialog(
                wb.shell(), m_kind.dialog, params,
                [&params, check, rows, columns](const Params& edited) {
                    // An empty refusal is the sign to accept, and just then are the edited values
                    // copied out. After a refusal params still holds the values from before the
                    // edit.
                    std::optional<DialogRefusal> why = check(edited, rows, columns);
                    if (!why) {
                        params = edited;
                    }
                    return why;
                });
            if (!accepted) {
                return CommandResult::Refused;
            }
        } else {
            // Called without a null test, so a kind with a macro command in direct must also set
            // fromMacro. The mutual-information kind has neither.
            m_kind.fromMacro(r.KovRexx, params);
        }
        // Stored before the worker starts because finish() and the status texts read the
        // parameters from the slot, not from the worker. State 3 then makes a further start take
        // the resume branch above.
        slot.params = params;
        slot.Crtl = 3;
        return run(wb, params);
    }

private:
    // Gives the worker copies of the pointers, sizes and parameters, so that it does not have to
    // read the records, which belong to the main thread. Anything new that the computation needs
    // should be copied here in the same way.
    CommandResult run(Workbench& wb, const Params& params) {
        KOVRECORDS& r = wb.records();
        // The window and the worker each hold a share. If dropRun() lets go of the window's share
        // while the worker is still finishing, the worker goes on writing into an object that is
        // alive.
        auto outcome = std::make_shared<Outcome>();
        m_outcome = outcome;
        const BlockPtr ts = r.Store.Pts.TSMatrix;
        const int N = r.Store.Header.Size;
        const int D = r.Store.Header.ndim;
        const double t_sec = r.Store.Header.t_sec;
        WorkerBody body = [outcome, ts, N, D, t_sec, params, compute = m_kind.compute](
                              std::stop_token stop, const WorkerLink& link) {
            // Holds the link by reference, which is sound because the computation calls it within
            // this body. The percentage travels as a message and is shown by progress() on the
            // window's side.
            const EstimatorProgress progress = [&link](int percent) {
                link.post(WM_USER_PROGRESS, percent);
            };
            RunTimedInto(
                link, *outcome,
                [&] {
                    // as_const selects the const form of values(), so the worker gets a read-only
                    // view of the block it shares with the records.
                    return compute(std::as_const(*ts).values(), N, D, t_sec, params, progress,
                                   stop);
                },
                TokenStopped(stop),
                [](const std::optional<Result>& result) {
                    // Success needs both a result and an empty refusal. A stopped run fails the
                    // first condition and a refused one the second; refusal() later tells the two
                    // apart.
                    return result && result->refusal.empty();
                });
        };
        if (!open(wb, std::move(body), (r.Estimators.*m_kind.slot).tid)) {
            return CommandResult::Refused;
        }
        return CommandResult::Started;
    }

    void progress(Workbench& wb, const Message& m) override {
        // The first message parameter is the percentage posted by the worker in run().
        wb.shell().setProgress(m_kind.threadDialog, static_cast<int>(m.mp1));
    }

    // Gives up the window's share of the outcome and clears the refusal text, which would
    // otherwise be reported again for a later run.
    void dropRun() override {
        m_outcome.reset();
        m_refusal.clear();
    }
    // The worker's refusal, or the one of the main thread's work on a result.
    std::string refusal() const override {
        // The main thread's refusal comes first, because then the worker's result exists and has
        // an empty refusal of its own. Without an outcome or a result, as after a stop, m_refusal
        // is empty here and so is the answer.
        if (!m_refusal.empty() || !m_outcome || !m_outcome->result) {
            return m_refusal;
        }
        return m_outcome->result->refusal;
    }

    // The main thread's work on a result (the export's matrix, a file) may still refuse it.
    void finish(Workbench& wb, bool withResult) override {
        // Must come before the base class's finish: the export reads *m_outcome->result, which
        // deliver() below moves away. When the export refuses, the base class is told that there
        // is no result, although the worker had one.
        if (withResult && m_kind.deliver) {
            KOVRECORDS& r = wb.records();
            m_refusal = m_kind.deliver(r, *m_outcome->result, (r.Estimators.*m_kind.slot).params);
        }
        AnalysisJob::finish(wb, withResult && m_refusal.empty());
    }

    // Moves the result out of the outcome instead of copying it, then releases the outcome, so
    // this can be done once per run. It relies on a result being there and does not test for it.
    void deliver(Workbench& wb) override {
        auto& slot = wb.records().Estimators.*m_kind.slot;
        slot.result = std::move(m_outcome->result);
        slot.seconds = m_outcome->seconds;
        m_outcome.reset();
    }

    // A copy, since the kind passed at registration does not live as long as the job.
    Kind m_kind;
    // Null before the first run, after deliver() and after dropRun().
    std::shared_ptr<Outcome> m_outcome;
    // Text from m_kind.deliver; empty when that step succeeded or was not reached.
    std::string m_refusal;
};

template <class Params, class Result>
void registerEstimator(Registry& registry, const EstimatorKind<Params, Result>& kind) {
    RegisterJob(registry, std::make_shared<EstimatorWindow<Params, Result>>(kind));
}

// A macro argument left out arrives as 0; these parameters then keep their defaults.
int orDefault(int value, int fallback) { return value != 0 ? value : fallback; }

// Writes the surrogate as a one-column file under the chosen name, or does nothing when no name is
// given. The header starts as a copy of the loaded series' header, so its other fields carry over;
// size and column count must be replaced because the source may have several columns. A failed
// write returns a text, which turns the finished run into a refusal.
std::string writeSurrogate(KOVRECORDS& records, const SurrogateResult& result,
                           const SurrogateParams& params) {
    if (params.file.empty()) {
        return {};
    }
    HEADER out = records.Store.Header;
    out.FileName = params.file;
    out.Size = static_cast<int>(result.series.size());
    out.ndim = 1;
    return SaveNLD(out, result.series) == 0 ? std::string() : "Cannot write " + params.file;
}

// A read-only rows x columns block filled by value(row, column); empty when memory is short.
template <class Value>
BlockPtr exportBlock(std::size_t rows, std::size_t columns, Value value) {
    // Values lie row by row: with 2 columns, row 3 and column 1 land at index 3 * 2 + 1 = 7. A
    // block that could not be allocated stays null; the exporters still report success, and
    // rowsOf() then counts 0 rows.
    BlockPtr b = AllocateBlock(rows * columns);
    if (b) {
        for (std::size_t i = 0; i < rows; ++i) {
            for (std::size_t c = 0; c < columns; ++c) {
                (*b)[i * columns + c] = value(i, c);
            }
        }
        // Comes after the loops, because the cells are written through the same block.
        b->makeReadOnly();
    }
    return b;
}

// Two columns per step k: the divergence and the number of pairs behind it, stored as a double
// since a block holds one type. The 2 must agree with the column count in exportShapes().
std::string exportMaxLyap(KOVRECORDS& records, const MaxLyapResult& r, const MaxLyapParams&) {
    records.Store.Pts.MAXLYAPMatrix =
        exportBlock(r.divergence.size(), 2, [&](std::size_t k, std::size_t c) {
            return c == 0 ? r.divergence[k] : static_cast<double>(r.pairs[k]);
        });
    return {};
}

// The width depends on the result: one column for eps, dims columns of sums, then m columns of
// slopes and m of K2 values. With dims 6 and m 4 that makes 1 + 6 + 2 * 4 = 15 columns.
std::string exportCorrSum(KOVRECORDS& records, const CorrSumResult& r, const CorrSumParams&) {
    const int m = r.dimMax();
    const auto columns = static_cast<std::size_t>(1 + r.dims + 2 * m);
    records.Store.Pts.CORRSUMMatrix =
        exportBlock(r.eps.size(), columns, [&](std::size_t b, std::size_t c) {
            const int bin = static_cast<int>(b);
            const int k = static_cast<int>(c);
            if (k == 0) {
                return r.eps[b];
            }
            if (k <= r.dims) {
                return r.sum(k, bin);
            }
            // The offsets bring both groups back to dimensions counted from 1. With dims 6 and m
            // 4, columns 7 ... 10 are slope(1 ... 4) and columns 11 ... 14 are k2At(1 ... 4), as
            // 11 - 6 - 4 = 1.
            return k <= r.dims + m ? r.slope(k - r.dims, bin) : r.k2At(k - r.dims - m, bin);
        });
    return {};
}

std::string exportMutualHist(KOVRECORDS& records, const MutualHistResult& r,
                             const MutualHistParams&) {
    records.Store.Pts.MIHISTMatrix = exportBlock(
        r.information.size(), 1, [&](std::size_t t, std::size_t) { return r.information[t]; });
    return {};
}

std::string exportFnn(KOVRECORDS& records, const FnnResult& r, const FnnParams&) {
    // The column order of the export. The row count comes from falseShare alone, so the other four
    // curves must be at least as long. A further curve needs the 5 changed here and in
    // exportShapes().
    const std::vector<double>* const curves[] = {&r.falseShare, &r.firstShare, &r.secondShare,
                                                 &r.E1, &r.E2};
    records.Store.Pts.FNNMatrix = exportBlock(
        r.falseShare.size(), 5, [&](std::size_t i, std::size_t c) { return (*curves[c])[i]; });
    return {};
}

// One row per window (the whole series as one window when there are none): the centre time,
// then the measures.
std::string exportRqa(KOVRECORDS& records, const RqaRunResult& r, const RqaRunParams&) {
    const RqaWindowResult& w = r.windows;
    // Middle of the positions 0 ... N - 1, which may fall between two of them: N = 5 gives 2, N =
    // 100 gives 49.5. It is multiplied by t_sec below to become a time.
    const double wholeCentre = static_cast<double>(r.whole.N - 1) / 2.0;
    const std::size_t rows = w.centre.empty() ? 1 : w.centre.size();
    records.Store.Pts.RQAMatrix = exportBlock(rows, 12, [&](std::size_t i, std::size_t c) {
        if (c == 0) {
            return (w.centre.empty() ? wholeCentre : w.centre[i]) * r.t_sec;
        }
        const RqaMeasures& m = w.centre.empty() ? r.whole.measures : w.measures[i];
        // Column 0 is the time, so column c holds measure c - 1; the 12 columns need 11 measures.
        // The number 12 appears again in exportShapes().
        return RqaMeasureValues(m)[c - 1];
    });
    return {};
}

// Rows of a stored export block of `columns` columns.
int rowsOf(const BlockPtr& block, std::size_t columns) {
    // A null block counts as 0 rows; 24 values in 12 columns make 2 rows. A wrong column count
    // would go unnoticed and yield a wrong number of rows.
    return block ? static_cast<int>(block->size() / columns) : 0;
}

// Derives the table sizes from the stored blocks, so the column counts here have to match those of
// the export functions above.
void exportShapes(const KOVRECORDS& r, RESULTSHAPES& shapes) {
    const PTSSTR& p = r.Store.Pts;
    shapes.MaxLyap_rows = rowsOf(p.MAXLYAPMatrix, 2);
    shapes.MutualHist_rows = rowsOf(p.MIHISTMatrix, 1);
    shapes.Fnn_rows = rowsOf(p.FNNMatrix, 5);
    shapes.Rqa_rows = rowsOf(p.RQAMatrix, 12);
    const auto& corr = r.Estimators.CorrSum.result;
    // This width is not fixed, so it is computed from the result by the same formula as in
    // exportCorrSum(). Without a result it is 0, and the test below then avoids a division by zero
    // in rowsOf().
    shapes.CorrSum_columns = corr ? 1 + corr->dims + 2 * corr->dimMax() : 0;
    shapes.CorrSum_rows =
        shapes.CorrSum_columns > 0
            ? rowsOf(p.CORRSUMMatrix, static_cast<std::size_t>(shapes.CorrSum_columns))
            : 0;
}

// What varies between the estimators' plots.
struct EstimatorPlot {
    // Serves as the id of the command, of its status text and of its availability entry.
    int id;
    int function;
    int run;  // the command whose completion enables the plot
    const char* title;
    const char* xLabel;
    const char* yLabel;
    // Guards status: the status functions dereference the result without a test, so they may be
    // called just when this returns true.
    bool (*ready)(const ESTIMATORS& e);
    CTRLTEXT (*status)(const ESTIMATORS& e);
};

// Both parts are needed: a slot may still hold an earlier result while a new run is in state 3,
// and such a result is not to be shown.
template <class Slot>
bool delivered(const Slot& slot) {
    return slot.Crtl == 2 && slot.result.has_value();
}

CTRLTEXT statusOf(const char* control, std::string first, std::string second) {
    CTRLTEXT t;
    t.ControlText = control;
    t.AddText_1 = std::move(first);
    t.AddText_2 = std::move(second);
    return t;
}

CTRLTEXT divergenceStatus(const ESTIMATORS& e) {
    const MaxLyapResult& r = *e.MaxLyap.result;
    // A negative first index marks a result without a fitted range, so no exponent is shown for
    // it.
    if (r.fitFirst < 0) {
        return statusOf("Largest Lyapunov Exponent", "no straight range", "");
    }
    return statusOf("Largest Lyapunov Exponent",
                    Formatted("\u03bb1 = %.4f nats/unit", r.lambdaNats),
                    "fit k = " + std::to_string(r.fitFirst) + " ... " + std::to_string(r.fitLast));
}

// Shared by the D2 and K2 texts, which differ in caption and value but belong to the same plateau.
// plateauFirst and plateauLast are indices into eps; a negative first one means that no plateau
// exists, and the value passed in is then ignored.
CTRLTEXT plateauStatus(const CorrSumResult& r, const char* control, const std::string& value) {
    if (r.plateauFirst < 0) {
        return statusOf(control, "no plateau", "");
    }
    return statusOf(control, value,
                    Formatted("eps %.4g", r.eps[static_cast<std::size_t>(r.plateauFirst)]) +
                        Formatted(" ... %.4g", r.eps[static_cast<std::size_t>(r.plateauLast)]));
}

// Entries must have static lifetime, because registerPlot() keeps references to them in its
// callbacks. Two plots may name the same run, as the slopes and K2 do, and are then both enabled
// by its completion.
const EstimatorPlot kEstimatorPlots[] = {
    {kCmdPlotDivergence, kPlotFktDivergence, kCmdMaxLyap, "Divergence of Nearest Neighbours",
     "time k\u00b7\u0394t", "S(k) = \u27e8ln distance\u27e9",
     [](const ESTIMATORS& e) { return delivered(e.MaxLyap); }, divergenceStatus},
    {kCmdPlotLocalSlopes, kPlotFktLocalSlopes, kCmdCorrSum,
     "Local Slopes of the Correlation Sums", "log\u2081\u2080 \u03b5 (data units)",
     "d ln C(\u03b5) / d ln \u03b5", [](const ESTIMATORS& e) { return delivered(e.CorrSum); },
     [](const ESTIMATORS& e) {
         const CorrSumResult& r = *e.CorrSum.result;
         return plateauStatus(r, "Correlation Dimension", Formatted("D2 = %.4f", r.d2));
     }},
    {kCmdPlotK2, kPlotFktK2, kCmdCorrSum, "Correlation Entropy K2(\u03b5)",
     "log\u2081\u2080 \u03b5 (data units)", "K2 (nats per time unit)",
     [](const ESTIMATORS& e) { return delivered(e.CorrSum); },
     [](const ESTIMATORS& e) {
         const CorrSumResult& r = *e.CorrSum.result;
         return plateauStatus(r, "Correlation Entropy", Formatted("K2 = %.4f nats/unit", r.k2));
     }},
    {kCmdPlotMutualHist, kPlotFktMutualHist, kCmdMutualHist, "Mutual Information (Histogram)",
     "delay \u03c4 (samples)", "I(\u03c4) (nats)",
     [](const ESTIMATORS& e) { return delivered(e.MutualHist); },
     [](const ESTIMATORS& e) {
         return statusOf("Mutual Information",
                         "first minimum: " + std::to_string(e.MutualHist.result->firstMinimum),
                         "");
     }},
    {kCmdPlotFnn, kPlotFktFnn, kCmdFnn, "False Nearest Neighbours", "embedding dimension m",
     "share of false neighbours", [](const ESTIMATORS& e) { return delivered(e.Fnn); },
     [](const ESTIMATORS& e) {
         return statusOf("False Nearest Neighbours",
                         "m = " + std::to_string(e.Fnn.result->fnnDim), "");
     }},
    {kCmdPlotCao, kPlotFktCao, kCmdFnn, "Cao's E1 and E2", "embedding dimension m",
     "E1(m), E2(m)", [](const ESTIMATORS& e) { return delivered(e.Fnn); },
     [](const ESTIMATORS& e) {
         return statusOf("Cao's Method", "m = " + std::to_string(e.Fnn.result->caoDim), "");
     }},
    {kCmdPlotSurrogate, kPlotFktSurrogate, kCmdSurrogate, "Surrogate Test",
     "time-reversal asymmetry (lag 1)", "surrogates",
     [](const ESTIMATORS& e) {
         // A finished surrogate run is not enough here: with a count of 0, as in the macro form,
         // no test exists and there is nothing to plot.
         return delivered(e.Surrogate) && e.Surrogate.result->test &&
                !e.Surrogate.result->test->surrogates.empty();
     },
     [](const ESTIMATORS& e) {
         const SurrogateTest& t = *e.Surrogate.result->test;
         // The measured series is ranked along with its surrogates, hence the + 1: 99 surrogates
         // give "rank ... of 100".
         const int all = static_cast<int>(t.surrogates.size()) + 1;
         return statusOf("Surrogate Test", Formatted("rank %d of %d", t.rank, all),
                         Formatted("significance p = %.3g", t.significance));
     }},
    {kCmdPlotRqaHistograms, kPlotFktRqaHistograms, kCmdRqa, "Line Lengths of the Recurrences",
     "log\u2081\u2080 line length l (samples)", "log\u2081\u2080 lines of length l",
     [](const ESTIMATORS& e) { return delivered(e.Rqa); },
     [](const ESTIMATORS& e) {
         // These are the measures of the whole series, even when the run also computed windows.
         const RqaMeasures& m = e.Rqa.result->whole.measures;
         return statusOf("Recurrence Quantification", Formatted("DET = %.4f", m.DET),
                         Formatted("LAM = %.4f", m.LAM));
     }},
};

// The recurrence measures over the window centres, one plot command per measure.
CTRLTEXT windowsStatus(const ESTIMATORS& e) {
    const RqaRunParams& p = e.Rqa.params;
    const RqaWindowResult& w = e.Rqa.result->windows;
    if (w.centre.empty()) {
        return statusOf("Recurrence Quantification", "no windows", "");
    }
    // Window and step come from the slot's parameters, the radius from the result. It is the
    // radius of the first window, so other windows may have used a different one.
    return statusOf("Recurrence Quantification",
                    "window " + std::to_string(p.window) + ", step " + std::to_string(p.step),
                    Formatted("radius %.4g", w.radius.empty() ? 0.0 : w.radius[0]));
}

const std::vector<EstimatorPlot>& rqaMeasurePlots() {
    // The plots below keep c_str() pointers into these strings, so the titles are finished first
    // and then neither changed nor destroyed while the program uses them. Building each title in
    // the loop that fills the plots would leave dangling pointers.
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> t;
        for (const char* name : kRqaMeasureNames) {
            t.push_back(std::string(name) + " over Time");
        }
        return t;
    }();
    static const std::vector<EstimatorPlot> plots = [] {
        std::vector<EstimatorPlot> v;
        for (std::size_t k = 0; k < kRqaMeasureNames.size(); ++k) {
            // The command id encodes the measure: entry k gets kCmdPlotRqaMeasure + k, and
            // registerPlot() subtracts the base again to find k. The ids from the base upward must
            // therefore stay free for as many commands as there are measure names.
            v.push_back({kCmdPlotRqaMeasure + static_cast<int>(k), kPlotFktRqaWindows, kCmdRqa,
                         titles[k].c_str(), "window centre t (s)", kRqaMeasureNames[k],
                         [](const ESTIMATORS& e) { return delivered(e.Rqa); }, windowsStatus});
        }
        return v;
    }();
    return plots;
}

// Ties one table entry to its command, status text and availability. The callbacks hold a
// reference to the entry, so it must come from a table with static lifetime and not from a
// temporary.
void registerPlot(Registry& registry, const EstimatorPlot& plot) {
    PlotCommand p;
    p.id = plot.id;
    p.precondition = [ready = plot.ready](const Workbench& wb) {
        return ready(wb.records().Estimators);
    };
    p.PaintFlag = 2;
    p.Witch = 2;
    p.PlotFkt_ID = plot.function;
    p.statusId = plot.id;
    p.extra = [&plot](Workbench& wb) {
        PLOTDATA& pd = wb.records().PlotData;
        // The measure plots share one paint function, so the chosen measure is left in RqaShown
        // for it. For the third measure, plot.id is the base + 2 and RqaShown becomes 2.
        if (plot.function == kPlotFktRqaWindows) {
            wb.records().Estimators.RqaShown = plot.id - kCmdPlotRqaMeasure;
        }
        pd.PlotTitle = plot.title;
        pd.PlotxLabel = plot.xLabel;
        pd.PlotyLabel = plot.yLabel;
    };
    registry.addPlot(std::move(p));
    // Falls back to an empty text when the plot is not ready, which keeps plot.status from
    // dereferencing a missing result.
    registry.addStatusText(plot.id, [&plot](const KOVRECORDS& r) {
        return plot.ready(r.Estimators) ? plot.status(r.Estimators) : CTRLTEXT{};
    });
    registry.addAvailability({plot.run, {}, {plot.id}, {}});
}

}  // namespace

// Collects the ids of both plot tables, the fixed ones first. The vector is built on the first
// call and kept, so the returned span stays valid after the function returns.
std::span<const int> EstimatorPlotCommands() {
    static const std::vector<int> ids = [] {
        std::vector<int> v;
        for (const EstimatorPlot& p : kEstimatorPlots) {
            v.push_back(p.id);
        }
        for (const EstimatorPlot& p : rqaMeasurePlots()) {
            v.push_back(p.id);
        }
        return v;
    }();
    return ids;
}

// Fills one kind per estimator and registers it, then adds what they share: export shapes, menu
// availability and plots. Each kind must be complete before registerEstimator(), which copies it;
// a later change to the local variable would have no effect.
void RegisterEstimators(Registry& registry) {
    EstimatorKind<MaxLyapParams, MaxLyapResult> lyap;
    lyap.command = kCmdMaxLyap;
    lyap.direct = kRexxCmdMaxLyapDirect;
    lyap.done = kDoneMaxLyap;
    lyap.dialog = DLG_MAXLYAP;
    lyap.threadDialog = DLG_MAXLYAP_THREAD;
    lyap.title = "Largest Lyapunov Exponent";
    lyap.slot = &ESTIMATORS::MaxLyap;
    lyap.compute = CalcMaxLyapunov;
    // Column, radius and tolerance are not set here, so a macro run takes them from the last
    // stored parameters. The four values are passed on as given, without the fallback that the
    // false-neighbour form uses for its dimension.
    lyap.fromMacro = [](const REXXSTRUCT& x, MaxLyapParams& p) {
        p.delay = x.ipar_1;
        p.dim = x.ipar_2;
        p.theiler = x.ipar_3;
        p.steps = x.ipar_4;
    };
    // An embedding value of 0 or less counts as not set and leaves the parameter from the last run
    // in the window.
    lyap.fromEmbedding = [](const MAIN_EMB_PARAMETERS& e, MaxLyapParams& p) {
        p.delay = e.Used_delay > 0 ? e.Used_delay : p.delay;
        p.dim = e.Used_dim_E > 0 ? e.Used_dim_E : p.dim;
    };
    lyap.deliver = exportMaxLyap;
    lyap.saveFlag = &SAVESTRUCT::MaxLyap;
    lyap.resultPlot = kCmdPlotDivergence;
    lyap.check = CheckMaxLyapParams;
    registerEstimator(registry, lyap);

    EstimatorKind<CorrSumParams, CorrSumResult> corr;
    corr.command = kCmdCorrSum;
    corr.direct = kRexxCmdCorrSumDirect;
    corr.done = kDoneCorrSum;
    corr.dialog = DLG_CORRSUM;
    corr.threadDialog = DLG_CORRSUM_THREAD;
    corr.title = "Correlation Sums";
    corr.slot = &ESTIMATORS::CorrSum;
    corr.compute = CalcCorrSum;
    corr.fromMacro = [](const REXXSTRUCT& x, CorrSumParams& p) {
        p.delay = x.ipar_1;
        p.dimMax = x.ipar_2;
        p.theiler = x.ipar_3;
    };
    // Just the delay is taken over: dimMax is the top of a range of dimensions, not the embedding
    // dimension in use.
    corr.fromEmbedding = [](const MAIN_EMB_PARAMETERS& e, CorrSumParams& p) {
        p.delay = e.Used_delay > 0 ? e.Used_delay : p.delay;
    };
    corr.deliver = exportCorrSum;
    corr.saveFlag = &SAVESTRUCT::CorrSum;
    corr.resultPlot = kCmdPlotLocalSlopes;
    corr.check = CheckCorrSumParams;
    registerEstimator(registry, corr);

    EstimatorKind<MutualHistParams, MutualHistResult> mi;
    mi.command = kCmdMutualHist;
    mi.done = kDoneMutualHist;
    mi.dialog = DLG_MUTUALHIST;
    mi.threadDialog = DLG_MUTUALHIST_THREAD;
    mi.title = "Mutual Information (Histogram)";
    mi.slot = &ESTIMATORS::MutualHist;
    // An adapter to the common Compute signature: CalcMutualHist takes no sampling time, so that
    // argument is left unnamed and dropped.
    mi.compute = [](std::span<const double> ts, int N, int D, double, const MutualHistParams& p,
                    const EstimatorProgress& progress,
                    std::stop_token stop) { return CalcMutualHist(ts, N, D, p, progress, stop); };
    mi.deliver = exportMutualHist;
    mi.saveFlag = &SAVESTRUCT::MutualHist;
    mi.resultPlot = kCmdPlotMutualHist;
    mi.check = CheckMutualHistParams;
    registerEstimator(registry, mi);

    EstimatorKind<FnnParams, FnnResult> fnn;
    fnn.command = kCmdFnn;
    fnn.direct = kRexxCmdFnnDirect;
    fnn.done = kDoneFnn;
    fnn.dialog = DLG_FNN;
    fnn.threadDialog = DLG_FNN_THREAD;
    fnn.title = "False Nearest Neighbours";
    fnn.slot = &ESTIMATORS::Fnn;
    fnn.compute = [](std::span<const double> ts, int N, int D, double, const FnnParams& p,
                     const EstimatorProgress& progress,
                     std::stop_token stop) { return CalcFnn(ts, N, D, p, progress, stop); };
    fnn.fromMacro = [](const REXXSTRUCT& x, FnnParams& p) {
        p.delay = x.ipar_1;
        // A 0 falls back to the default of a fresh FnnParams, not to the value of the last run; 8
        // stays 8. The delay has no such fallback.
        p.dimMax = orDefault(x.ipar_2, FnnParams{}.dimMax);
    };
    fnn.fromEmbedding = [](const MAIN_EMB_PARAMETERS& e, FnnParams& p) {
        p.delay = e.Used_delay > 0 ? e.Used_delay : p.delay;
    };
    fnn.deliver = exportFnn;
    fnn.saveFlag = &SAVESTRUCT::Fnn;
    fnn.resultPlot = kCmdPlotFnn;
    fnn.check = CheckFnnParams;
    registerEstimator(registry, fnn);

    EstimatorKind<SurrogateParams, SurrogateResult> surrogate;
    surrogate.command = kCmdSurrogate;
    surrogate.direct = kRexxCmdSurrogateDirect;
    surrogate.done = kDoneSurrogate;
    surrogate.dialog = DLG_SURROGATE;
    surrogate.threadDialog = DLG_SURROGATE_THREAD;
    surrogate.title = "Surrogate Data";
    surrogate.slot = &ESTIMATORS::Surrogate;
    surrogate.compute = [](std::span<const double> ts, int N, int D, double,
                           const SurrogateParams& p, const EstimatorProgress& progress,
                           std::stop_token stop) {
        return CalcSurrogate(ts, N, D, p, progress, stop);
    };
    // The macro form: method in ipar_1 (0 phase, 1 iAAFT), seed in ipar_2, the file in RxText;
    // no rank test.
    surrogate.fromMacro = [](const REXXSTRUCT& x, SurrogateParams& p) {
        p.method = x.ipar_1 == 0 ? SurrogateMethod::Phase : SurrogateMethod::Iaaft;
        // The step through uint32_t keeps a negative seed from being sign-extended: -1 becomes
        // 4294967295 and not the largest 64-bit value.
        p.seed = static_cast<std::uint64_t>(static_cast<std::uint32_t>(x.ipar_2));
        p.count = 0;
        p.file = x.RxText;
    };
    // The series goes to its own file here. No save flag is set for this kind, and it has no block
    // in the export.
    surrogate.deliver = writeSurrogate;
    surrogate.resultPlot = kCmdPlotSurrogate;
    surrogate.check = CheckSurrogateParams;
    registerEstimator(registry, surrogate);

    EstimatorKind<RqaRunParams, RqaRunResult> rqa;
    rqa.command = kCmdRqa;
    rqa.direct = kRexxCmdRqaDirect;
    rqa.done = kDoneRqa;
    rqa.dialog = DLG_RQA;
    rqa.threadDialog = DLG_RQA_THREAD;
    rqa.title = "Recurrence Quantification";
    rqa.slot = &ESTIMATORS::Rqa;
    rqa.compute = CalcRqaRun;
    // The macro form: delay, dimension, Theiler window, lmin, vmin in ipar_1 ... ipar_5 and the
    // radius (data units) in dpar_1; column 0, maximum norm, no windows.
    rqa.fromMacro = [](const REXXSTRUCT& x, RqaRunParams& p) {
        // Starts from the defaults, unlike the other macro forms, so the column, norm and window
        // of an earlier dialog run do not leak into a macro run.
        p = RqaRunParams{};
        p.delay = x.ipar_1;
        p.dim = x.ipar_2;
        p.theiler = x.ipar_3;
        p.lmin = x.ipar_4;
        p.vmin = x.ipar_5;
        p.radiusMode = RqaRadius::Given;
        p.radius = x.dpar_1;
    };
    rqa.fromEmbedding = [](const MAIN_EMB_PARAMETERS& e, RqaRunParams& p) {
        p.delay = e.Used_delay > 0 ? e.Used_delay : p.delay;
        p.dim = e.Used_dim_E > 0 ? e.Used_dim_E : p.dim;
    };
    rqa.deliver = exportRqa;
    rqa.saveFlag = &SAVESTRUCT::Rqa;
    rqa.check = CheckRqaParams;
    registerEstimator(registry, rqa);
    // Registered once for the whole group, since exportShapes() fills in the sizes of the five
    // exported tables together.
    registry.addResultShapes(exportShapes);
    // "~Estimators" is available while a series is loaded.
    registry.addAvailability({101, {}, {}, {MENU_ESTIMATORS}});
    const std::span<const int> plots = EstimatorPlotCommands();
    // The menu stands in the third list, the one in which registerPlot() names the plot that a run
    // enables, while the plot ids stand in the fourth. The plots thus wait for the completion of
    // their own run.
    registry.addAvailability(
        {102, {}, {MENU_ESTIMATORS}, std::vector<int>(plots.begin(), plots.end())});
    // The loop variable must remain a reference: registerPlot() stores the address of what it is
    // given, and a copy would be gone after each pass.
    for (const EstimatorPlot& plot : kEstimatorPlots) {
        registerPlot(registry, plot);
    }
    for (const EstimatorPlot& plot : rqaMeasurePlots()) {
        registerPlot(registry, plot);
    }
}

}  // namespace kov
