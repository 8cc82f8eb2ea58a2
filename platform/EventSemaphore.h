#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace kov {

// An event semaphore with reset / post / wait semantics: post sets it (and counts
// the posts since the last reset), wait blocks until it is set.
class EventSemaphore {
public:
    explicit EventSemaphore(std::string name = {}) : m_name(std::move(name)) {}

    void reset();
    void post();
    void wait();
    // Returns false when the time ran out before a post.
    bool waitFor(std::chrono::milliseconds timeout);
    // Posts since the last reset.
    unsigned long postCount() const;
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    unsigned long m_posts = 0;
};

}  // namespace kov
