/*
 * Keeps the current worker of each window in m_active and the workers told to stop, but not yet
 * joined, in m_retired. start() fills the first map, stop() moves an entry to the second list, and
 * erasing an entry from either joins its thread through the jthread destructor. Owner and worker
 * share a done flag, set after the body returns, which tells start() and reap() that a join will
 * not hold up the caller.
 */
#include "JobRunner.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string>
#include <system_error>

namespace kov {

void SetIdlePriority() {
    sched_param param{};
    // SCHED_IDLE accepts no static priority but 0.
    param.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
}

void LiftIdleThreads() {
    std::error_code error;
    // Holds one entry per thread, named by its id; if it cannot be opened, the loop runs zero
    // times.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const std::string name = entry.path().filename().string();
        pid_t tid = 0;
        const auto [end, failed] = std::from_chars(name.data(), name.data() + name.size(), tid);
        if (failed != std::errc() || end != name.data() + name.size()) {
            continue;
        }
        if (sched_getscheduler(tid) == SCHED_IDLE) {
            const sched_param param{};
            sched_setscheduler(tid, SCHED_OTHER, &param);
        }
    }
}

JobRunner::~JobRunner() {
    if (threads() != 0) {
        LiftIdleThreads();
    }
    // Every worker is asked before the first join, so they wind down together instead of one after
    // another.
    for (auto& [window, worker] : m_active) {
        worker.thread.request_stop();
    }
    for (Worker& worker : m_retired) {
        worker.thread.request_stop();
    }
    // jthread's destructor joins.
}

std::uint32_t JobRunner::start(int window, Body body) {
    reap();
    auto it = m_active.find(window);
    if (it != m_active.end()) {
        if (!it->second.done->load(std::memory_order_acquire)) {
            return 0;
        }
        m_active.erase(it);  // joins a worker that has returned
    }
    Worker worker;
    // Shared ownership keeps the flag at one address while the Worker moves between containers.
    worker.done = std::make_shared<std::atomic<bool>>(false);
    try {
        worker.thread =
            std::jthread([body = std::move(body), done = worker.done](std::stop_token stop) {
                SetIdlePriority();
                body(stop);
                done->store(true, std::memory_order_release);
            });
    } catch (const std::system_error&) {
        return 0;
    }
    m_active.emplace(window, std::move(worker));
    const std::uint32_t id = m_nextId++;
    // After 4294967295 the counter wraps to 0, which start() reserves for failure, so it is
    // skipped.
    if (m_nextId == 0) {
        m_nextId = 1;
    }
    return id;
}

bool JobRunner::running(int window) const {
    const auto it = m_active.find(window);
    return it != m_active.end() && !it->second.done->load(std::memory_order_acquire);
}

void JobRunner::stop(int window) {
    auto it = m_active.find(window);
    if (it == m_active.end()) {
        return;
    }
    it->second.thread.request_stop();
    // Leaving m_active frees the window at once: start() can launch a new worker while the old one
    // is still returning.
    m_retired.push_back(std::move(it->second));
    m_active.erase(it);
}

void JobRunner::stopAll() {
    if (threads() != 0) {
        LiftIdleThreads();
    }
    // stop() erases the entry it is given, so each round takes begin() afresh.
    while (!m_active.empty()) {
        stop(m_active.begin()->first);
    }
}

void JobRunner::finished(int window) {
    auto it = m_active.find(window);
    if (it != m_active.end()) {
        m_active.erase(it);
    }
}

void JobRunner::reap() {
    std::erase_if(m_retired,
                  [](const Worker& w) { return w.done->load(std::memory_order_acquire); });
}

std::size_t JobRunner::threads() const { return m_active.size() + m_retired.size(); }

}  // namespace kov
