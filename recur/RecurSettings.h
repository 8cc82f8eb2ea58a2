#pragma once

#include <string>

namespace kov {

// The logic of the settings dialog "Recurrence Plot Settings" (2300): x-Size (2301) and y-Size
// (2302) spin buttons kept so that x + y never exceeds N - m(d + 1), which keeps every vector of
// the picture inside the series.
class RecurSettings {
public:
    // N rows, delay m, dimension d.
    RecurSettings(int rows, int delay, int dim);

    // False when the delay or dimension is below 1 or the series is too short for any picture
    // with this embedding; message() says why.
    bool usable() const { return m_max >= 2; }
    std::string message() const;

    int max() const { return m_max; }
    int x() const { return m_x; }
    int y() const { return m_y; }
    int yLimit() const { return m_yLimit; }

    // A spin button reported a change: both values are read back and y is lowered if needed.
    void spinChanged(int x, int y);

private:
    bool m_embedding;  // delay and dimension are at least 1
    int m_max;
    int m_x;
    int m_y;
    int m_yLimit;
};

}  // namespace kov
