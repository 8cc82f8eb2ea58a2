#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QSocketNotifier;

// Hands work from any thread to the thread that made the mailbox, the window thread, where the
// event loop runs it in posting order (also inside a modal dialog's loop). Posting takes only a
// lock and writes to an eventfd; no Qt object is touched off the window thread, so every
// hand-over stays visible to the thread sanitizer, which cannot see the locks inside Qt.
// Work still queued when the mailbox goes is dropped.
class ThreadMailbox {
public:
    ThreadMailbox();
    ~ThreadMailbox();
    ThreadMailbox(const ThreadMailbox&) = delete;
    ThreadMailbox& operator=(const ThreadMailbox&) = delete;

    // Callable from any thread while the mailbox exists.
    void post(std::function<void()> work);

private:
    void runPosted();

    int m_wakeup;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
};
