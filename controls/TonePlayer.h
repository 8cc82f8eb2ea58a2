#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Plays tones in the order asked on a thread of its own, never blocking the caller: a sine of the
// pitch for the length through the default sound device, or, without one, a bell. Tones still
// queued when the player goes are played first. Every tone asked for is recorded.
class TonePlayer {
public:
    enum class Output { Sound, Silent };
    // The bell without a sound device: the window system's (rung on the thread that made the
    // player, which must then be the application's) or the terminal's, '\a' on standard error.
    enum class Bell { Window, Terminal };

    explicit TonePlayer(Output output = Output::Sound, Bell bell = Bell::Window);
    ~TonePlayer();
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;

    // Safe from any thread.
    void beep(int frequencyHz, int durationMs);

    // The tones asked for so far, as (pitch, length).
    std::vector<std::pair<int, int>> tones() const;

private:
    struct Tone {
        int frequencyHz;
        int durationMs;
    };
    void play(const Tone& tone);
    void ringBell();
    void ringOwedWindowBells();
    void run(std::stop_token stop);

    Output m_output;
    Bell m_bell;
    // Receives the window bells the player thread owes; they ring on the thread that made it.
    QObject m_bellContext;
    std::atomic<int> m_owedWindowBells{0};
    mutable std::mutex m_mutex;
    std::condition_variable_any m_cv;
    std::deque<Tone> m_queue;
    std::vector<std::pair<int, int>> m_tones;
    std::jthread m_thread;
};
