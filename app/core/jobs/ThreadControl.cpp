/*
 * Carries a job window through the life of its worker: open, then a close with or without a
 * result, or a stop. Each start gets a fresh run number that travels with the worker's posts, and
 * m_run holds the number being waited for, or 0 when none is. ThreadRunning goes up in open and
 * down again when a run fails or is stopped; a delivered run posts its completion code and leaves
 * the count as it is.
 */
#include "ThreadControl.h"

#include <ctime>
#include <new>
#include <stdexcept>

#include "Workbench.h"

namespace kov {

// The division comes before the cast, so with an integer clock type 2.9 seconds read as 2.
float ProcessClockSeconds() { return static_cast<float>(std::clock() / CLOCKS_PER_SEC); }

namespace {

void NoMemoryClose(const std::stop_token& stop, const WorkerLink& link) {
    if (!stop.stop_requested()) {
        link.post(WM_CLOSE, kWorkerNoMemory);
    }
}

}  // namespace

bool ThreadControl::workerRunning(Workbench& wb) const { return wb.jobs().running(m_dialogId); }

void ThreadControl::toFront(Workbench& wb) const { wb.shell().showWindow(m_dialogId); }

bool ThreadControl::open(Workbench& wb, WorkerBody body, std::uint32_t& tid) {
    wb.shell().openWindow(m_dialogId, m_title);
    // Numbers start at 1 and a failed start uses one up too, so 0 can stand for "no run".
    const std::intptr_t run = m_nextRun++;
    WorkerLink link(wb.queue(), m_dialogId, run);
    tid = wb.jobs().start(m_dialogId, [body = std::move(body), link](std::stop_token stop) {
        try {
            body(stop, link);
        } catch (const std::bad_alloc&) {
            NoMemoryClose(stop, link);
        } catch (const std::length_error&) {
            NoMemoryClose(stop, link);
        }
    });
    // A thread number of 0 means that no thread was created. Clearing m_run lets runOpen tell this
    // window from one whose run will still report.
    if (tid == 0) {
        m_run = 0;
        wb.shell().beep(100, 100);
        return false;
    }
    m_run = run;
    ++wb.store().Threads.ThreadRunning;
    return true;
}

CommandResult ThreadControl::resumeRunning(Workbench& wb) const {
    toFront(wb);
    return runOpen() ? CommandResult::Started : CommandResult::Refused;
}

void ThreadControl::closeFinished(Workbench& wb) {
    m_run = 0;
    wb.jobs().finished(m_dialogId);
    wb.shell().hideWindow(m_dialogId);
}

// State word and completion code are set before the window closes, so the result is already marked
// as finished when the code is handled.
void ThreadControl::closeDelivered(Workbench& wb, int& state, int code) {
    state = 2;
    postCompletion(wb, code);
    closeFinished(wb);
}

// closeFinished does not touch ThreadRunning, so a run without a result is taken off the count
// here.
void ThreadControl::closeFailed(Workbench& wb) {
    closeFinished(wb);
    uncount(wb);
    wb.macroFailed();
}

void ThreadControl::closeRefused(Workbench& wb, int& state, const std::string& refusal,
                                 const std::string& caption, MsgIcon icon) {
    // State, count and waiting macro are settled before the message box opens, so nothing waits
    // for the user's answer.
    state = 0;
    closeFailed(wb);
    if (!refusal.empty()) {
        wb.shell().messageBox(caption, refusal, MsgButtons::Ok, icon);
    }
}

void ThreadControl::endWorker(Workbench& wb) {
    // Only a run that was started and has not reported is counted (a thread that could not be
    // created, or a run already closed, is not).
    const bool counted = m_run != 0;
    // Cleared before the worker is stopped: posts already in the queue then fail fromCurrentRun
    // and are ignored.
    m_run = 0;
    wb.jobs().stop(m_dialogId);
    wb.shell().hideWindow(m_dialogId);
    if (counted) {
        uncount(wb);
    }
    wb.macroFailed();
}

// With no run open, a state of 3 left by a failed start becomes 0, while a 2 stays, so a stored
// result keeps its mark.
bool ThreadControl::stopRun(Workbench& wb, int& state) {
    if (!runOpen()) {
        // The run has closed, or its thread was never created: only the window goes.
        if (state == 3) {
            state = 0;
        }
        dismiss(wb);
        return false;
    }
    endWorker(wb);
    state = 0;
    return true;
}

void ThreadControl::dismiss(Workbench& wb) const { wb.shell().hideWindow(m_dialogId); }

void ThreadControl::postCompletion(Workbench& wb, int code) const {
    wb.queue().post({kMainWindow, WM_USER_COMPLETION, code, 0});
}

void ThreadControl::uncount(Workbench& wb) const {
    unsigned long& running = wb.store().Threads.ThreadRunning;
    // The counter is unsigned: decrementing it at 0 would wrap to its largest value.
    if (running > 0) {
        --running;
    }
}

}  // namespace kov
