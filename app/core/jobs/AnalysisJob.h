#pragma once

// The template of an analysis job. An analysis is a table row (AnalysisRow: its commands, its
// thread-control window, completion code, state word, save flag and refusal caption) and a class
// on AnalysisJob that starts its worker and stores the result. The message switch of the window,
// the registration, Stop, finish, dismiss and reset are written here once.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "CommandTable.h"
#include "JobHelpers.h"
#include "ThreadControl.h"
#include "Workbench.h"

namespace kov {

// A job's state word in the records: 0/1 not calculated, 3 running, 2 done.
class StateWord {
public:
    template <class Record>
    StateWord(Record KOVRECORDS::*record, int Record::*word)
        : m_word([record, word](KOVRECORDS& r) -> int& { return r.*record.*word; }) {}
    // A word kept outside the records (an analysis added without a record of its own).
    explicit StateWord(std::function<int&(KOVRECORDS&)> word) : m_word(std::move(word)) {}

    int& operator()(KOVRECORDS& r) const { return m_word(r); }
    // The records a completion test reads are the workbench's own, never a constant object.
    int operator()(const KOVRECORDS& r) const { return m_word(const_cast<KOVRECORDS&>(r)); }

private:
    std::function<int&(KOVRECORDS&)> m_word;
};

// What "Stop" (DID_CANCEL) of the thread-control window does.
enum class JobStop {
    EndsRun,      // ends an open run (state word 0); with none open only the window goes
    EndsRunning,  // as EndsRun, but only while the state word reads 3; the run's results go too
    EndsWorker,   // always ends the worker; the state word goes to 0
    HidesWindow,  // only hides the window (3 becomes 1); the run still reports. OK does the same.
    Dismisses,    // only hides the window, the state word unchanged; the run still reports
};

struct AnalysisRow {
    std::vector<int> commands{};  // menu commands that start the job; the first is its menu item
    int macroCommand = 0;         // the direct form a macro sends (no parameter window); 0: none
    int dialogId = 0;             // the thread-control window
    std::string title{};          // its title
    int doneCode = 0;             // completion code posted with the result
    StateWord state;              // the job's state word
    int SAVESTRUCT::*saveFlag = nullptr;  // set to 1 on completion; nullptr: none
    ShapesHook shapes{};  // the result's shapes the export reads from the record; empty: none
    std::string refusalCaption{};  // caption of the message box of a run without a result
    MsgIcon refusalIcon = MsgIcon::Information;
    JobStop stop = JobStop::EndsRun;
    int progressMessage = 0;  // the worker's progress post (only the current run's); 0: none
};

class AnalysisJob : public ThreadControl {
public:
    explicit AnalysisJob(AnalysisRow row);

    const AnalysisRow& row() const { return m_row; }
    // The commands of the row: `withDialog` is false for the macro's direct form.
    virtual CommandResult start(Workbench& wb, bool withDialog) = 0;
    // The one message switch: Stop and OK, the worker's progress and its WM_CLOSE.
    void handle(Workbench& wb, const Message& m) final;
    // The completion rule: code, state 2, the menu item's availability and check mark, the save
    // flag.
    virtual CompletionRule completion() const;
    // The results are discarded: the state word goes to 0.
    virtual void reset(KOVRECORDS& r) const { m_row.state(r) = 0; }

protected:
    // The worker's WM_CLOSE: with a result it is stored (deliver) and the job closes as done;
    // without one the run closes as refused. A worker out of memory comes here without one.
    virtual void finish(Workbench& wb, bool withResult);
    // Stores the run's result in the records and drops the run.
    virtual void deliver(Workbench& wb) = 0;
    // Drops the run's outcome. Never reads it: after Stop the worker may still be writing it.
    virtual void dropRun() = 0;
    // The refusal a finished run's outcome carries (empty without one); read on its WM_CLOSE.
    virtual std::string refusal() const { return {}; }
    // The refusal of the run being closed: the memory refusal for a worker out of memory, else
    // refusal().
    std::string runRefusal() const { return m_noMemory ? kNoMemoryText : refusal(); }
    // A run without a result: the state word goes to 0, the window closes, runRefusal() is shown.
    virtual void refused(Workbench& wb);
    // DID_CANCEL, by the row's JobStop.
    virtual void stop(Workbench& wb);
    // After Stop ended the run: releases what the run had left in the store.
    virtual void stopped(Workbench& /*wb*/) {}
    // The row's progress message of the current run.
    virtual void progress(Workbench& /*wb*/, const Message& /*m*/) {}
    // Any other message of the window.
    virtual void other(Workbench& /*wb*/, const Message& /*m*/) {}

    int& state(Workbench& wb) const;
    // Moves the window's slider to the run's progress m.mp1 once it is `step` past `shown`.
    void showProgressStep(Workbench& wb, const Message& m, int step, int& shown) const;
    // A post `msg` of the current run puts `text` into the window's item `item`.
    void showPhase(Workbench& wb, const Message& m, int msg, int item,
                   const std::string& text) const;

private:
    AnalysisRow m_row;
    bool m_noMemory = false;  // the WM_CLOSE being handled is the worker's kWorkerNoMemory
};

// Registers the job: its window, its commands, its completion rule, its reset and its result's
// shapes.
void RegisterJob(Registry& registry, std::shared_ptr<AnalysisJob> job);

// A job whose worker runs on its own copy of the job's record, its pointers into the store
// cleared, and hands back the copy with its Outcome (which says whether it `stopped`, whether
// it is `done()`, and carries its `refusal`).
template <class Record, class Outcome>
class RecordRunJob : public AnalysisJob {
public:
    using AnalysisJob::AnalysisJob;

protected:
    struct Run {
        Record record;
        Outcome outcome;
    };
    using Compute =
        std::function<Outcome(std::span<const double> ts, int rows, int cols, Record& record,
                              const WorkerLink& link, std::stop_token stop)>;

    // Starts the worker on a copy of `record` over the series; false when no thread could be
    // created. The worker posts nothing once stopped, else WM_CLOSE with 1 when done.
    bool startRun(Workbench& wb, const Record& record, std::uint32_t& tid, Compute compute) {
        auto run = std::make_shared<Run>();
        run->record = record;
        run->record.pTs = nullptr;
        run->record.pHeader = nullptr;
        run->record.pStat = nullptr;
        m_run = run;
        const BlockPtr ts = wb.store().Pts.TSMatrix;
        const int rows = wb.store().Header.Size;
        const int cols = wb.store().Header.ndim;
        WorkerBody body = [run, ts, rows, cols, compute = std::move(compute)](
                              std::stop_token stop, const WorkerLink& link) {
            run->outcome =
                compute(std::as_const(*ts).values(), rows, cols, run->record, link, stop);
            if (run->outcome.stopped || stop.stop_requested()) {
                return;
            }
            link.post(WM_CLOSE, run->outcome.done() ? 1 : 0);
        };
        return open(wb, std::move(body), tid);
    }

    void dropRun() override { m_run.reset(); }
    // A run without a result always carries its refusal.
    std::string refusal() const override { return m_run ? m_run->outcome.refusal : std::string(); }

    std::shared_ptr<Run> m_run;
};

// A job whose worker times itself and hands back a TimedOutcome of its Result, whose refusal
// (if any) is the result's `refusal`.
template <class Result>
class TimedJob : public AnalysisJob {
public:
    using AnalysisJob::AnalysisJob;

protected:
    using Outcome = TimedOutcome<Result>;
    using Compute = std::function<Result(std::stop_token stop, const WorkerLink& link)>;
    using Computed = std::function<bool(const Result&)>;

    // Starts the worker: it runs `compute` on the process clock and `computed` says whether
    // the run has a result. Refused when no thread could be created.
    CommandResult startTimed(Workbench& wb, std::uint32_t& tid, Compute compute,
                             Computed computed) {
        auto outcome = std::make_shared<Outcome>();
        m_outcome = outcome;
        WorkerBody body = [outcome, compute = std::move(compute), computed = std::move(computed)](
                              std::stop_token stop, const WorkerLink& link) {
            RunTimedInto(
                link, *outcome, [&] { return compute(stop, link); }, TokenStopped(stop), computed);
        };
        return open(wb, std::move(body), tid) ? CommandResult::Started : CommandResult::Refused;
    }

    void dropRun() override { m_outcome.reset(); }
    std::string refusal() const override { return RefusalOf(m_outcome); }

    std::shared_ptr<Outcome> m_outcome;
};

// An analysis of the loaded series that is its row and two functions: `compute` runs on the
// worker over the series (N rows of D columns, row by row) and returns the result, `store`
// puts the result and its run time into the records on the main thread. It is refused
// without a series, brings its window forward while it runs, and takes no parameters.
template <class Result>
class ComputeJob : public AnalysisJob {
public:
    using Compute =
        std::function<Result(std::span<const double> ts, int N, int D, std::stop_token stop)>;
    using Store = std::function<void(KOVRECORDS& r, Result&& result, float seconds)>;

    ComputeJob(AnalysisRow row, Compute compute, Store store)
        : AnalysisJob(std::move(row)), m_compute(std::move(compute)), m_store(std::move(store)) {}

    CommandResult start(Workbench& wb, bool /*withDialog*/) override {
        const STORE& s = wb.store();
        if (s.Header.Size <= 0 || s.Header.ndim <= 0 || !s.Pts.TSMatrix) {
            return CommandResult::Refused;
        }
        int& word = state(wb);
        if (word == 3) {
            return resumeRunning(wb);
        }
        word = 3;
        auto outcome = std::make_shared<Outcome>();
        m_outcome = outcome;
        const BlockPtr ts = s.Pts.TSMatrix;
        const int N = s.Header.Size;
        const int D = s.Header.ndim;
        WorkerBody body = [outcome, ts, N, D, compute = m_compute](std::stop_token stop,
                                                                   const WorkerLink& link) {
            RunTimedInto(
                link, *outcome, [&] { return compute(ts->values(), N, D, stop); },
                TokenStopped(stop), [](const Result&) { return true; });
        };
        return open(wb, std::move(body), m_tid) ? CommandResult::Started : CommandResult::Refused;
    }

private:
    using Outcome = TimedOutcome<Result>;

    void deliver(Workbench& wb) override {
        m_store(wb.records(), std::move(m_outcome->result), m_outcome->seconds);
        m_outcome.reset();
    }
    void dropRun() override { m_outcome.reset(); }

    Compute m_compute;
    Store m_store;
    std::shared_ptr<Outcome> m_outcome;
    std::uint32_t m_tid = 0;
};

}  // namespace kov
