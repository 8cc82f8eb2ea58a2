#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace vtx {

// DosBeep for the window: plays the pitch for the duration through a tone player when one is
// given and works, else rings the system bell; records every beep so tests can see them.
class Beeper {
public:
    using TonePlayer = std::function<bool(int frequencyHz, int durationMs)>;

    void setTonePlayer(TonePlayer player) { m_player = std::move(player); }
    void beep(int frequencyHz, int durationMs);
    const std::vector<std::pair<int, int>>& beeps() const { return m_beeps; }

private:
    TonePlayer m_player;
    std::vector<std::pair<int, int>> m_beeps;
};

}  // namespace vtx
