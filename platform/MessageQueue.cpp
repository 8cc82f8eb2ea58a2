/*
 * Passes messages between threads through a deque guarded by one mutex. post() appends, then
 * signals both a thread blocked in take() and the optional wake hook; tryTake() and take() remove
 * from the front.
 */
#include "MessageQueue.h"

namespace kov {

void MessageQueue::post(const Message& m) {
    std::function<void()> wake;
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(m);
        // The hook is copied under the lock and called after it is released, so it may use this
        // queue without deadlock, and a concurrent setWakeHook() can't destroy it during the call.
        wake = m_wake;
    }
    m_cv.notify_one();
    if (wake) {
        wake();
    }
}

void MessageQueue::setWakeHook(std::function<void()> hook) {
    std::lock_guard lock(m_mutex);
    m_wake = std::move(hook);
}

std::optional<Message> MessageQueue::tryTake() {
    std::lock_guard lock(m_mutex);
    if (m_messages.empty()) {
        return std::nullopt;
    }
    Message m = m_messages.front();
    m_messages.pop_front();
    return m;
}

std::optional<Message> MessageQueue::take(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // Returns false only if the queue is still empty at the timeout; a message already queued is
    // taken without waiting.
    if (!m_cv.wait_for(lock, timeout, [this] { return !m_messages.empty(); })) {
        return std::nullopt;
    }
    Message m = m_messages.front();
    m_messages.pop_front();
    return m;
}

bool MessageQueue::empty() const {
    std::lock_guard lock(m_mutex);
    return m_messages.empty();
}

}  // namespace kov
