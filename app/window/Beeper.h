#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "Shell.h"
#include "TonePlayer.h"

namespace kov {

// The workbench's beeps and alarms, played in the order asked by the shared tone player (never
// blocking the caller). Every call is recorded and, with KOV_BEEP_LOG naming a file, appended
// there as "beep F MS" or "alarm KIND".
class Beeper {
public:
    using Output = TonePlayer::Output;

    explicit Beeper(Output output = Output::Sound);

    // Safe from any thread.
    void beep(int frequencyHz, int durationMs);
    void alarm(AlarmKind kind);

    // The calls so far, as they are written to the log ("beep 400 100", "alarm note").
    std::vector<std::string> calls() const;

private:
    void record(const std::string& line);

    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::string m_logPath;
    TonePlayer m_player;
};

// The text of an alarm kind in the log: "note", "warning", "error".
const char* AlarmName(AlarmKind kind);

}  // namespace kov
