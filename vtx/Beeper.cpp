/*
 * Records each beep before trying the player, so one that falls back counts too.
 */
#include "Beeper.h"

#include <QApplication>

namespace vtx {

void Beeper::beep(int frequencyHz, int durationMs) {
    m_beeps.emplace_back(frequencyHz, durationMs);
    if (!m_player || !m_player(frequencyHz, durationMs)) {
        QApplication::beep();
    }
}

}  // namespace vtx
