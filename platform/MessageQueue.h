#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace kov {

// The first user message number; completion, progress and macro messages count from it.
inline constexpr int WM_USER = 0x1000;

// A posted message: the target window's number, the message number and its two parameters.
struct Message {
    int target = 0;
    int msg = 0;
    std::intptr_t mp1 = 0;
    std::intptr_t mp2 = 0;
};

// The main thread's queue. Any thread posts; only the main thread takes messages and handles
// them in the order they were posted. In the window program a queued Qt call wakes the main
// thread; headless, a loop drains the queue.
class MessageQueue {
public:
    void post(const Message& m);
    // Takes the oldest message without waiting.
    std::optional<Message> tryTake();
    // Waits up to the timeout for a message.
    std::optional<Message> take(std::chrono::milliseconds timeout);
    bool empty() const;
    // Called after every post, on the posting thread, once the message is queued (outside the
    // queue's lock). The window program sets it to wake its main thread.
    void setWakeHook(std::function<void()> hook);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Message> m_messages;
    std::function<void()> m_wake;
};

}  // namespace kov
