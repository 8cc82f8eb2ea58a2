#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

#include "CommandTable.h"
#include "MessageQueue.h"
#include "Shell.h"

namespace kov {

class Workbench;

// A worker's only way out: posts to its thread-control window. mp2 carries the run number so
// the window can tell a stopped run's late post from the current one.
class WorkerLink {
public:
    WorkerLink(MessageQueue& queue, int window, std::intptr_t run)
        : m_queue(&queue), m_window(window), m_run(run) {}
    void post(int msg, std::intptr_t mp1 = 0) const { m_queue->post({m_window, msg, mp1, m_run}); }

private:
    MessageQueue* m_queue;
    int m_window;
    std::intptr_t m_run;
};

// The body of a job's worker. It reads only what the starting command handed it (its own
// copies of the series block and shapes), keeps its result to itself, checks the stop token
// at known points and returns without posting once it is set, and ends by posting WM_CLOSE:
// mp1 = 1 with a result, 0 when it could not produce one.
using WorkerBody = std::function<void(std::stop_token, const WorkerLink&)>;

// The WM_CLOSE mp1 of a worker whose body ran out of memory (std::bad_alloc, or a vector size
// past its maximum): the run ends without a result and with the memory refusal below.
inline constexpr std::intptr_t kWorkerNoMemory = -1;
inline constexpr const char* kNoMemoryText = "Cannot allocate the memory";

// The process clock in whole seconds, as the jobs time themselves.
float ProcessClockSeconds();

// What every thread-control window shares: opening it starts and counts the worker, the two
// kinds of Stop, and closing on the worker's WM_CLOSE. The analyses build on it through
// AnalysisJob (AnalysisJob.h), which handles their windows' messages.
class ThreadControl : public JobWindow {
public:
    ThreadControl(int dialogId, std::string title)
        : m_dialogId(dialogId), m_title(std::move(title)) {}
    int dialogId() const override { return m_dialogId; }

    // True while this window's worker has not returned.
    bool workerRunning(Workbench& wb) const;
    // Brings the window to the front.
    void toFront(Workbench& wb) const;
    // For a command that finds its job running (state 3): brings the window to the front and
    // answers Started while a run will still report, Refused for the window of a start whose
    // thread could not be created (a waiting macro must not wait for a report that never comes).
    CommandResult resumeRunning(Workbench& wb) const;

protected:
    // Shows and activates the window, starts the worker at idle priority, keeps its thread
    // number in `tid` and counts it in ThreadRunning. When no thread can be created: beeps
    // 100 Hz 100 ms, the window stays open, nothing is counted, returns false. A body that runs
    // out of memory ends its run with WM_CLOSE kWorkerNoMemory (nothing once stopped).
    bool open(Workbench& wb, WorkerBody body, std::uint32_t& tid);
    // A started run has not closed yet (its worker may have returned with its close queued).
    bool runOpen() const { return m_run != 0; }
    // A post of the run this window is waiting for.
    bool fromCurrentRun(const Message& m) const { return m_run != 0 && m.mp2 == m_run; }
    // The worker has posted its result: joins it and hides the window. The caller stores the
    // result, sets the state word to 2 and posts the completion code first.
    void closeFinished(Workbench& wb);
    // The result is stored: the state word goes to 2, completion `code` is posted, and the
    // window closes as closeFinished does.
    void closeDelivered(Workbench& wb, int& state, int code);
    // The worker ended without a result: joined, window hidden, no longer counted, a waiting
    // macro released with failure. The caller resets its state word.
    void closeFailed(Workbench& wb);
    // The worker ended without a result: the state word goes to 0, the window closes as
    // closeFailed does, and a non-empty `refusal` is shown in a message box under `caption`.
    void closeRefused(Workbench& wb, int& state, const std::string& refusal,
                      const std::string& caption, MsgIcon icon);
    // Stop that ends the worker: it is cancelled (posts nothing, its partial result is
    // dropped), the window is hidden, the job no longer counts and a waiting macro is released
    // with failure. The caller sets its state word to 0.
    void endWorker(Workbench& wb);
    // "Stop" of a window that ends its worker: with no run open only the window goes (a state
    // word of 3 returns to 0) and false is returned; otherwise the worker is ended, the state
    // word is 0 and true is returned: the caller then drops the run's outcome.
    bool stopRun(Workbench& wb, int& state);
    // Stop that leaves the worker running: only hides the window.
    void dismiss(Workbench& wb) const;
    // Posts the completion code to the main window.
    void postCompletion(Workbench& wb, int code) const;

private:
    void uncount(Workbench& wb) const;

    int m_dialogId;
    std::string m_title;
    std::intptr_t m_run = 0;
    std::intptr_t m_nextRun = 1;
};

}  // namespace kov
