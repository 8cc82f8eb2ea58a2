#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace kov {

// SIGINT, SIGTERM and SIGHUP turned into an ordinary call on a thread of our own. The constructor
// blocks them on the calling thread, so every thread it starts afterwards inherits the mask and no
// handler of a library (the interpreter installs one) ever runs on a thread that cannot take it;
// one waiting thread receives them and calls `onSignal` with the signal's number, once per
// signal. Construct it on the main thread before any other thread starts; the destructor joins
// the waiting thread and restores the mask.
class TerminationSignals {
public:
    using Handler = std::function<void(int signal)>;

    explicit TerminationSignals(Handler onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The first signal received, 0 while none came.
    int received() const { return m_received.load(); }
    // The conventional exit status of a process ended by `received()`: 128 + its number.
    int exitStatus() const { return 128 + received(); }

private:
    void deliver(int signal);

    sigset_t m_signals{};
    sigset_t m_previous{};
    Handler m_onSignal;
    std::atomic<int> m_received = 0;
    std::jthread m_waiter;
};

// Runs `start` with the termination signals unblocked on the calling thread, so that a program
// it starts (which inherits the mask) can still be ended by them. Returns what `start` returns.
bool WithTerminationSignalsOpen(const std::function<bool()>& start);

}  // namespace kov
