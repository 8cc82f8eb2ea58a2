#include "RecurSettings.h"

#include <algorithm>

namespace kov {

RecurSettings::RecurSettings(int rows, int delay, int dim)
    : m_max(rows - delay * (dim + 1)), m_x(0), m_y(0), m_yLimit(0) {
    m_yLimit = std::max(m_max, 1);
    // The suggested start is N/2 - m(d + 1); for short series that falls below 1, and the
    // picture then starts from the largest sizes that still fit.
    const int start = rows / 2 - delay * (dim + 1);
    if (start >= 1) {
        m_x = m_y = start;
    } else if (usable()) {
        m_x = m_max / 2;
        m_y = m_max - m_x;
    }
}

std::string RecurSettings::message() const {
    return usable() ? std::string{}
                    : "The time series is too short for a recurrence plot with this embedding";
}

void RecurSettings::spinChanged(int x, int y) {
    // y needs at least one lag, so x stops one short of the maximum.
    m_x = std::clamp(x, 1, std::max(m_max - 1, 1));
    m_y = std::clamp(y, 1, m_yLimit);
    if (m_x + m_y > m_max) {
        m_yLimit = std::max(m_max - m_x, 1);
        m_y = m_yLimit;
    }
}

}  // namespace kov
