/*
 * Turns beeps and alarm kinds into tones for the player and keeps a text line for each request.
 * The line is recorded before the tone is handed over, so the log shows what was asked for, not
 * what was heard.
 */
#include "Beeper.h"

#include <cstdlib>
#include <fstream>

namespace kov {

namespace {

struct AlarmTone {
    AlarmKind kind;
    int frequencyHz;
    int durationMs;
};

// One tone per alarm kind.
constexpr AlarmTone kAlarmTones[] = {{AlarmKind::Note, 880, 120},
                                     {AlarmKind::Warning, 660, 250},
                                     {AlarmKind::Error, 220, 400}};

}  // namespace

const char* AlarmName(AlarmKind kind) {
    switch (kind) {
        case AlarmKind::Note:
            return "note";
        case AlarmKind::Warning:
            return "warning";
        case AlarmKind::Error:
            return "error";
    }
    // Reached only by a value outside the enumerators.
    return "note";
}

Beeper::Beeper(Output output) : m_player(output) {
    // Read once, at construction; a later change of the variable has no effect on this object.
    if (const char* log = std::getenv("KOV_BEEP_LOG")) {
        m_logPath = log;
    }
}

void Beeper::beep(int frequencyHz, int durationMs) {
    record("beep " + std::to_string(frequencyHz) + " " + std::to_string(durationMs));
    m_player.beep(frequencyHz, durationMs);
}

void Beeper::alarm(AlarmKind kind) {
    record(std::string("alarm ") + AlarmName(kind));
    for (const AlarmTone& t : kAlarmTones) {
        if (t.kind == kind) {
            m_player.beep(t.frequencyHz, t.durationMs);
        }
    }
}

std::vector<std::string> Beeper::calls() const {
    std::lock_guard lock(m_mutex);
    // The copy is made under the lock, so the caller can walk it while other threads add calls.
    return m_calls;
}

void Beeper::record(const std::string& line) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(line);
    if (!m_logPath.empty()) {
        // Appending under the lock keeps the file in the order of m_calls; closing the stream each
        // time flushes the line.
        std::ofstream(m_logPath, std::ios::app) << line << '\n';
    }
}

}  // namespace kov
