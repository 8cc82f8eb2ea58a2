#pragma once

// Pieces the job files share: their completion rules, result plots and the timed worker body.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "CommandTable.h"
#include "ThreadControl.h"
#include "Workbench.h"

namespace kov {

using WorkbenchTest = std::function<bool(const Workbench&)>;
using WorkbenchStep = std::function<void(Workbench&)>;

// True once the job's state word (field `state` of record `record`) reads 2.
template <class Record>
WorkbenchTest StateDone(Record KOVRECORDS::*record, int Record::*state) {
    return [record, state](const Workbench& wb) { return wb.records().*record.*state == 2; };
}

// Completion own step that marks one result for saving (sets its SAVESTRUCT flag to 1).
WorkbenchStep SetSaveFlag(int SAVESTRUCT::*flag);

// The completion rule of a job started by menu item `command`: code `code`, applied when
// `finished` holds; availability event and check item are `command`, then `ownSteps` run.
CompletionRule JobCompletion(int code, int command, WorkbenchTest finished,
                             WorkbenchStep ownSteps = {});

// The plot selection `id` of a job's result: plot function `function`, titles `titleId`, the
// status texts of `id`, PaintFlag and Witch 1, enabled once `ready` holds.
PlotCommand JobPlot(int id, int function, int titleId, WorkbenchTest ready);

// What a timed worker hands back through its WM_CLOSE: its result and its run time.
template <class Result>
struct TimedOutcome {
    Result result;
    float seconds = 0.0f;
};

// The refusal a worker left in its finished run's outcome (empty without one).
template <class Outcome>
std::string RefusalOf(const std::shared_ptr<Outcome>& outcome) {
    return outcome ? outcome->result.refusal : std::string();
}

// The store's pointers and the window numbers a job's record carries: `window` is its
// thread-control window, the main window its parent.
template <class Record>
void AttachRecord(Record& rec, STORE& store, int window) {
    rec.pTs = &store.Pts;
    rec.pHeader = &store.Header;
    rec.pStat = &store.Stat;
    rec.hwndParent = kMainWindow;
    rec.hwnd = window;
}

// A job whose transform needs a power of two refuses any other series length (a macro can set
// one with SETTSLENGTH) with a message under `caption`. True when the length is usable.
bool LengthIsPowerOfTwo(Workbench& wb, const char* caption);

// Stop test of a worker: its stop token is set.
inline auto TokenStopped(std::stop_token stop) {
    return [stop](const auto&) { return stop.stop_requested(); };
}

// The body of a worker that times itself: runs `compute` on the process clock and returns
// without posting when `stopped(result)`; otherwise `keep(result, seconds)` stores the result
// and says whether there is one, and WM_CLOSE carries 1 or 0.
template <class Compute, class Stopped, class Keep>
void RunTimedWorker(const WorkerLink& link, Compute compute, Stopped stopped, Keep keep) {
    const float t1 = ProcessClockSeconds();
    auto result = compute();
    if (stopped(result)) {
        return;
    }
    const float seconds = ProcessClockSeconds() - t1;
    link.post(WM_CLOSE, keep(std::move(result), seconds) ? 1 : 0);
}

// RunTimedWorker for an outcome with `result` and `seconds`: both are stored, and
// `computed(result)` says whether the run has a result.
template <class Outcome, class Compute, class Stopped, class Computed>
void RunTimedInto(const WorkerLink& link, Outcome& outcome, Compute compute, Stopped stopped,
                  Computed computed) {
    RunTimedWorker(link, std::move(compute), std::move(stopped),
                   [&outcome, &computed](auto result, float seconds) {
                       outcome.seconds = seconds;
                       const bool ok = computed(result);
                       outcome.result = std::move(result);
                       return ok;
                   });
}

// The start of a file dialog: `folder` with a closing '/' and then `patterns` ("*", or the macro
// files' "*.cmd *.rex *.rexx").
std::string FolderPattern(std::string folder, const std::string& patterns);

}  // namespace kov
