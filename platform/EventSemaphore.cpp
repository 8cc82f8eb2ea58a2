/*
 * Counts posts under a mutex and wakes waiters while the count is above zero. Waiting doesn't
 * lower the count, so one post releases all waiters and later waits return at once until reset()
 * clears it.
 */
#include "EventSemaphore.h"

namespace kov {

void EventSemaphore::reset() {
    std::lock_guard lock(m_mutex);
    m_posts = 0;
}

void EventSemaphore::post() {
    {
        std::lock_guard lock(m_mutex);
        ++m_posts;
    }
    m_cv.notify_all();
}

void EventSemaphore::wait() {
    std::unique_lock lock(m_mutex);
    // The predicate covers a post made before the wait began as well as spurious wakeups.
    m_cv.wait(lock, [this] { return m_posts > 0; });
}

bool EventSemaphore::waitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, timeout, [this] { return m_posts > 0; });
}

unsigned long EventSemaphore::postCount() const {
    std::lock_guard lock(m_mutex);
    return m_posts;
}

}  // namespace kov
