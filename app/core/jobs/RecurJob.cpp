#include "RecurJob.h"

#include <memory>

#include "AnalysisJob.h"
#include "DataDir.h"
#include "JobHelpers.h"
#include "RecurSettings.h"
#include "Workbench.h"
#include "recur.h"
#include "rqa.h"
#include "TextNumbers.h"

namespace kov {

namespace {

inline constexpr int DLG_RECUR_SETTINGS = 2300;
inline constexpr int DLG_RECUR = 2200;
inline constexpr int ID_RECUR_STATUS = 2202;
inline constexpr int WM_USER_RECUR_PROGRESS = WM_USER + 10;
inline constexpr int WM_USER_RECUR_PAINTING = WM_USER + 11;

using RecurOutcome = TimedOutcome<RecurrenceResult>;

// RecurDlgProc: "Recurrence Plot (Thread Control)". "Stop" only closes the window; the picture
// is always computed to its end.
class RecurWindow : public AnalysisJob {
public:
    RecurWindow()
        : AnalysisJob({.commands = {431},
                       .dialogId = DLG_RECUR,
                       .title = "Recurrence Plot (Thread Control)",
                       .doneCode = kDoneRecurrence,
                       .state = {&KOVRECORDS::Recur, &RECUR::Crtl},
                       .stop = JobStop::Dismisses,
                       .progressMessage = WM_USER_RECUR_PROGRESS}) {}

    CommandResult start(Workbench& wb, bool withDialog) override;
    CompletionRule completion() const override;
    // Only a finished picture is released.
    void reset(KOVRECORDS& r) const override {
        if (r.Recur.Crtl == 2) {
            r.Recur.image.clear();
            r.Recur.Crtl = 0;
        }
    }

private:
    bool askSettings(Workbench& wb);
    CommandResult run(Workbench& wb);
    void deliver(Workbench& wb) override;
    void dropRun() override { m_outcome.reset(); }
    void progress(Workbench& wb, const Message& m) override;
    void other(Workbench& wb, const Message& m) override;

    std::shared_ptr<RecurOutcome> m_outcome;
    int m_lastShown = 0;
};

PlotCommand recurrencePlot(int id) {
    PlotCommand p;
    p.id = id;
    p.precondition = [](const Workbench& wb) { return wb.records().Recur.Crtl == 2; };
    p.PaintFlag = 2;
    p.Witch = 2;
    p.PlotFkt_ID = 9;
    p.plot_id = 0;
    p.titleId = 9017;
    p.statusId = 431;
    p.enablesPlotItems = false;
    return p;
}

CommandResult RecurWindow::start(Workbench& wb, bool /*withDialog*/) {
    KOVRECORDS& r = wb.records();
    if (r.Store.Header.ndim < 1 || !r.Store.Pts.TSMatrix) {
        return CommandResult::Refused;
    }
    if (r.Recur.Crtl == 2 && r.Recur.Witch == 0) {
        return wb.selectPlot(recurrencePlot(431));
    }
    r.Recur.Witch = 0;
    r.PlotData.plot_id = 0;
    if (r.Recur.Crtl == 3) {
        return resumeRunning(wb);
    }
    if (!askSettings(wb)) {
        return CommandResult::Refused;
    }
    return run(wb);
}

// The settings dialog on the record: both sizes start at N/2 - m(d + 1) and are kept inside
// N - m(d + 1) whatever the dialog answers.
bool RecurWindow::askSettings(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    const int delay = r.Store.Emb.Used_delay;
    const int dim = r.Store.Emb.Used_dim_E;
    RecurSettings settings(r.Store.Header.Size, delay, dim);
    if (delay < 1 || dim < 1 || !settings.usable()) {
        wb.shell().messageBox(
            "Kovalin:",
            delay < 1 || dim < 1 ? "Please set the embedding parameters first" : settings.message(),
            MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    // The dialog works on the settings' logic, so y-Size's limit follows every change there.
    RecurSettings shown = settings;
    if (!RunDialog(wb.shell(), DLG_RECUR_SETTINGS, shown)) {
        return false;
    }
    settings.spinChanged(shown.x(), shown.y());
    r.Recur.x_size = settings.x();
    r.Recur.y_size = settings.y();
    return true;
}

CommandResult RecurWindow::run(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    const HEADER& h = r.Store.Header;
    BlockPtr ts = r.Store.Pts.TSMatrix;
    const RecurrenceInput in{ts->values(),
                             h.Size,
                             h.ndim,
                             r.PlotData.plot_id,
                             r.Store.Emb.Used_delay,
                             r.Store.Emb.Used_dim_E,
                             r.Recur.x_size,
                             r.Recur.y_size};
    if (const std::string why = CheckRecurrenceInput(in); !why.empty()) {
        wb.shell().messageBox("Kovalin:", why, MsgButtons::Ok, MsgIcon::Error);
        return CommandResult::Refused;
    }
    r.Recur.Crtl = 3;
    m_lastShown = 0;
    wb.shell().setItemText(DLG_RECUR, ID_RECUR_STATUS, "Initialize the plot, please wait...");
    auto outcome = std::make_shared<RecurOutcome>();
    m_outcome = outcome;
    WorkerBody body = [outcome, ts, in](std::stop_token stop, const WorkerLink& link) {
        const auto compute = [&] {
            return CalcRecurrence(
                in, [&link](int percent) { link.post(WM_USER_RECUR_PROGRESS, percent); }, 0,
                [&link] { link.post(WM_USER_RECUR_PAINTING); }, stop);
        };
        // The picture is always computed to its end: every run that is not stopped has one.
        RunTimedInto(link, *outcome, compute, TokenStopped(stop),
                     [](const RecurrenceResult&) { return true; });
    };
    // A thread that cannot be created leaves Crtl at 3: the command then only brings the
    // window forward.
    return open(wb, std::move(body), r.Store.Threads.tidRecurrence) ? CommandResult::Started
                                                                    : CommandResult::Refused;
}

void RecurWindow::deliver(Workbench& wb) {
    RECUR& rec = wb.records().Recur;
    rec.image = std::move(m_outcome->result.image);
    rec.Dmax = m_outcome->result.Dmax;
    rec.rgb2 = RecurPalette();
    WriteRecurrenceTime(TraceDir().string(), m_outcome->seconds);
    if (m_outcome->result.flat) {
        wb.shell().messageBox(
            "Kovalin:", "All compared vectors are equal: the recurrence plot is uniform",
            MsgButtons::Ok, MsgIcon::Information);
    }
    m_outcome.reset();
}

void RecurWindow::progress(Workbench& wb, const Message& m) {
    showProgressStep(wb, m, 3, m_lastShown);
}

void RecurWindow::other(Workbench& wb, const Message& m) {
    showPhase(wb, m, WM_USER_RECUR_PAINTING, ID_RECUR_STATUS, "Calculating the recurrence plot.");
}

// A finished picture becomes the shown plot; there is no state-word test and no macro post.
CompletionRule RecurWindow::completion() const {
    CompletionRule done;
    done.code = kDoneRecurrence;
    done.ownSteps = [](Workbench& wb) {
        PlotCommand show = recurrencePlot(906);
        show.enablesPlotItems = true;
        wb.selectPlot(show);
    };
    done.postsMacro = false;
    return done;
}

// The status texts of the picture: RR and DET of its brightest pels (index 0, a squared
// distance below Dmax/64) along its rows, which are the diagonals of the recurrence matrix.
CTRLTEXT pictureStatus(const KOVRECORDS& r) {
    CTRLTEXT t;
    t.ControlText = "Recurrence Plot";
    if (r.Recur.Crtl != 2) {
        t.AddText_1 = t.AddText_2 = "None";
        return t;
    }
    const RqaPictureMeasures m =
        RqaOfLagPicture(r.Recur.image, r.Recur.x_size, r.Recur.y_size, RqaParams{}.lmin);
    t.AddText_1 = Formatted("RR = %.4f (brightest grey)", m.RR);
    t.AddText_2 = Formatted("DET = %.4f", m.DET);
    return t;
}

}  // namespace

void RegisterRecurrence(Registry& registry) {
    RegisterJob(registry, std::make_shared<RecurWindow>());
    registry.addStatusText(431, pictureStatus);
}

}  // namespace kov
