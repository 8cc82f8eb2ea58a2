#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Shell.h"

namespace kov {

// Plays beeps and alarms in the order asked, on a thread of its own, never blocking the caller.
// A tone is a sine of the pitch for the length through the sound card; without one the
// system bell rings instead. Every call is recorded and, with KOV_BEEP_LOG naming a file,
// appended there as "beep F MS" or "alarm KIND".
class Beeper {
public:
    enum class Output { Sound, Silent };

    explicit Beeper(Output output = Output::Sound);
    ~Beeper();
    Beeper(const Beeper&) = delete;
    Beeper& operator=(const Beeper&) = delete;

    // Safe from any thread.
    void beep(int frequencyHz, int durationMs);
    void alarm(AlarmKind kind);

    // The calls so far, as they are written to the log ("beep 400 100", "alarm note").
    std::vector<std::string> calls() const;

private:
    struct Tone {
        int frequencyHz;
        int durationMs;
    };
    void record(const std::string& line);
    void play(const Tone& tone);
    void run(std::stop_token stop);

    Output m_output;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_cv;
    std::deque<Tone> m_tones;
    std::vector<std::string> m_calls;
    std::string m_logPath;
    std::jthread m_thread;
};

// The text of an alarm kind in the log: "note", "warning", "error".
const char* AlarmName(AlarmKind kind);

}  // namespace kov
