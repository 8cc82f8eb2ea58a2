#include "TerminationSignals.h"

#include <pthread.h>

#include <ctime>

namespace kov {

namespace {

// How often the waiting thread looks at its stop request.
constexpr long kPollNanoseconds = 50'000'000;

}  // namespace

TerminationSignals::TerminationSignals(Handler onSignal) : m_onSignal(std::move(onSignal)) {
    sigemptyset(&m_signals);
    sigaddset(&m_signals, SIGINT);
    sigaddset(&m_signals, SIGTERM);
    sigaddset(&m_signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &m_signals, &m_previous);
    m_waiter = std::jthread([this](std::stop_token stop) {
        const timespec poll{0, kPollNanoseconds};
        while (!stop.stop_requested()) {
            const int signal = sigtimedwait(&m_signals, nullptr, &poll);
            if (signal > 0) {
                deliver(signal);
            }
        }
    });
}

TerminationSignals::~TerminationSignals() {
    m_waiter.request_stop();
    m_waiter.join();
    // A signal that came after the last wait is taken here rather than left pending, where the
    // restored mask would let it end the process by its default action.
    const timespec now{0, 0};
    for (int signal; (signal = sigtimedwait(&m_signals, nullptr, &now)) > 0;) {
        int none = 0;
        m_received.compare_exchange_strong(none, signal);
    }
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

void TerminationSignals::deliver(int signal) {
    int none = 0;
    m_received.compare_exchange_strong(none, signal);
    if (m_onSignal) {
        m_onSignal(signal);
    }
}

bool WithTerminationSignalsOpen(const std::function<bool()>& start) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    sigset_t previous;
    pthread_sigmask(SIG_UNBLOCK, &signals, &previous);
    const bool started = start();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return started;
}

}  // namespace kov
