/*
 * Drives one job run through its thread-control window: Cancel goes to stop, the worker's WM_CLOSE
 * goes to finish, which either stores the result and closes the job as done or closes it as
 * refused. WM_CLOSE and progress posts count only when they come from the current run, so a late
 * post of an ended run changes nothing. RegisterJob ties a job to its commands, completion rule
 * and reset.
 */
#include "AnalysisJob.h"

#include "JobHelpers.h"

namespace kov {

// The base takes the dialog id and title before m_row is initialised, so row is still intact when
// they are read.
AnalysisJob::AnalysisJob(AnalysisRow row)
    : ThreadControl(row.dialogId, row.title), m_row(std::move(row)) {}

int& AnalysisJob::state(Workbench& wb) const { return m_row.state(wb.records()); }

// With step 3 and shown 0, posts of 1 and 2 are skipped, 3 moves the slider and the next move
// needs 6. The caller must set shown back to 0 for a new run.
void AnalysisJob::showProgressStep(Workbench& wb, const Message& m, int step, int& shown) const {
    if (m.mp1 >= shown + step) {
        shown = static_cast<int>(m.mp1);
        wb.shell().setProgress(dialogId(), shown);
    }
}

void AnalysisJob::showPhase(Workbench& wb, const Message& m, int msg, int item,
                            const std::string& text) const {
    if (m.msg == msg && fromCurrentRun(m)) {
        wb.shell().setItemText(dialogId(), item, text);
    }
}

void AnalysisJob::handle(Workbench& wb, const Message& m) {
    if (m.msg == WM_COMMAND) {
        if (m.mp1 == DID_CANCEL || (m.mp1 == DID_OK && m_row.stop == JobStop::HidesWindow)) {
            stop(wb);
        } else if (m.mp1 == DID_OK) {
            dismiss(wb);
        }
    } else if (m.msg == WM_CLOSE) {
        if (fromCurrentRun(m)) {
            // Holds only during finish, where runRefusal reads it to choose the memory text.
            m_noMemory = m.mp1 == kWorkerNoMemory;
            finish(wb, m.mp1 > 0);
            m_noMemory = false;
        }
    } else if (m_row.progressMessage != 0 && m.msg == m_row.progressMessage) {
        if (fromCurrentRun(m)) {
            progress(wb, m);
        }
    } else {
        other(wb, m);
    }
}

void AnalysisJob::finish(Workbench& wb, bool withResult) {
    if (!withResult) {
        refused(wb);
        return;
    }
    deliver(wb);
    closeDelivered(wb, state(wb), m_row.doneCode);
}

void AnalysisJob::refused(Workbench& wb) {
    // Read before dropRun, which releases the outcome that carries the text.
    const std::string why = runRefusal();
    dropRun();
    closeRefused(wb, state(wb), why, m_row.refusalCaption, m_row.refusalIcon);
}

void AnalysisJob::stop(Workbench& wb) {
    int& word = state(wb);
    switch (m_row.stop) {
        case JobStop::EndsRun:
            if (stopRun(wb, word)) {
                dropRun();
                stopped(wb);
            }
            break;
        case JobStop::EndsRunning:
            if (word == 3) {
                stopRun(wb, word);
                dropRun();
                stopped(wb);
            }
            break;
        case JobStop::EndsWorker:
            endWorker(wb);
            // Set whatever the word held, so a finished job's 2 becomes 0 too.
            word = 0;
            dropRun();
            break;
        case JobStop::Dismisses:
            dismiss(wb);
            break;
        case JobStop::HidesWindow:
            // Only a running job is left going; a late press must not forget a finished one.
            if (word == 3) {
                word = 1;
            }
            dismiss(wb);
            break;
    }
}

CompletionRule AnalysisJob::completion() const {
    const StateWord word = m_row.state;
    WorkbenchStep save;
    if (m_row.saveFlag != nullptr) {
        save = SetSaveFlag(m_row.saveFlag);
    }
    // Needs at least one entry in the row's commands.
    return JobCompletion(
        m_row.doneCode, m_row.commands.front(),
        [word](const Workbench& wb) { return word(wb.records()) == 2; }, std::move(save));
}

void RegisterJob(Registry& registry, std::shared_ptr<AnalysisJob> job) {
    registry.addWindow(job);
    for (int id : job->row().commands) {
        registry.addCommand(id,
                            [job](Workbench& wb, std::intptr_t) { return job->start(wb, true); });
    }
    if (job->row().macroCommand != 0) {
        registry.addCommand(job->row().macroCommand,
                            [job](Workbench& wb, std::intptr_t) { return job->start(wb, false); });
    }
    registry.addCompletion(job->completion());
    registry.addReset([job](KOVRECORDS& r) { job->reset(r); });
    if (job->row().shapes) {
        registry.addResultShapes(job->row().shapes);
    }
}

}  // namespace kov
