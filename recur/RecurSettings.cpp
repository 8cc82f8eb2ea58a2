#include "RecurSettings.h"

#include <algorithm>

namespace kov {

namespace {

// m(d + 1) in a width that cannot overflow for any int delay and dimension.
long long embeddingReach(int delay, int dim) {
    return static_cast<long long>(delay) * (static_cast<long long>(dim) + 1);
}

}  // namespace

RecurSettings::RecurSettings(int rows, int delay, int dim)
    : m_embedding(delay >= 1 && dim >= 1), m_max(0), m_x(0), m_y(0), m_yLimit(1) {
    const long long max = rows - embeddingReach(delay, dim);
    if (!m_embedding || max < 2) {
        return;
    }
    m_max = static_cast<int>(max);
    m_yLimit = m_max;
    // The suggested start is N/2 - m(d + 1); for short series that falls below 1, and the
    // picture then starts from the largest sizes that still fit.
    const long long start = rows / 2 - embeddingReach(delay, dim);
    if (start >= 1) {
        m_x = m_y = static_cast<int>(start);
    } else {
        m_x = m_max / 2;
        m_y = m_max - m_x;
    }
}

std::string RecurSettings::message() const {
    if (usable()) {
        return {};
    }
    return m_embedding ? "The time series is too short for a recurrence plot with this embedding"
                       : "Delay and embedding dimension must be at least 1";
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

RecurPicturePlan PlanRecurPicture(std::span<const double> series, int rows, int ndim, int column,
                                  int delay, int dim, std::optional<int> xSize,
                                  std::optional<int> ySize) {
    RecurPicturePlan plan;
    const RecurSettings settings(rows, delay, dim);
    if (!settings.usable()) {
        plan.refusal = settings.message();
        return plan;
    }
    // Without a size each side follows the settings dialog, capped at kRecurDefaultSideCap; the
    // height is lowered so that x + y still fits the series.
    const int x = xSize.value_or(std::min(settings.x(), kRecurDefaultSideCap));
    const int y = ySize.value_or(
        std::min<long long>({settings.y(), settings.max() - x, kRecurDefaultSideCap}));
    plan.input = {series, rows, ndim, column, delay, dim, x, y};
    if (static_cast<long long>(x) + y > settings.max()) {
        plan.refusal = "x-size + y-size must not exceed " + std::to_string(settings.max());
        return plan;
    }
    plan.refusal = CheckRecurrenceInput(plan.input);
    return plan;
}

}  // namespace kov
