#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

namespace kov {

// The worker threads of the analysis jobs, at most one per job window. Workers run at idle
// scheduling priority and end cooperatively: stop() asks the worker to end at its next check
// and forgets it, so the job no longer counts; its thread is joined once it has returned (on
// the next reap(), start() or at destruction). Main thread only.
class JobRunner {
public:
    using Body = std::function<void(std::stop_token)>;

    JobRunner() = default;
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;
    // Asks every worker to stop and joins them all (lifted out of idle scheduling first).
    ~JobRunner();

    // Starts `body` on a new worker for `window`. Returns the worker's thread number (never 0),
    // or 0 when the thread cannot be created or a worker of that window is still running.
    std::uint32_t start(int window, Body body);
    // True while the window's worker has not returned from its body.
    bool running(int window) const;
    // Ends the window's worker cooperatively; it is joined later.
    void stop(int window);
    // Ends every worker cooperatively, as stop() does for one, lifted out of idle scheduling.
    void stopAll();
    // True while a worker has been started and neither stopped nor finished.
    bool anyActive() const { return !m_active.empty(); }
    // Joins the window's worker, which has announced its end (its last post is done).
    void finished(int window);
    // Joins every stopped or finished worker that has returned, without waiting.
    void reap();
    // Number of threads not yet joined (running, stopping or finished).
    std::size_t threads() const;

private:
    struct Worker {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    std::map<int, Worker> m_active;
    std::vector<Worker> m_retired;
    std::uint32_t m_nextId = 1;
};

// Lowers the calling thread to idle scheduling; failure is ignored.
void SetIdlePriority();
// Lifts every thread of the process that runs at idle scheduling (the workers and the helper
// threads they started, which inherit it) back to normal scheduling; failure is ignored. Ending
// every job does this first: on a machine that other programs keep busy, idle threads get
// almost no time, and would take seconds to see the stop and return.
void LiftIdleThreads();

}  // namespace kov
