#pragma once

#include <optional>
#include <span>
#include <string>

#include "recur.h"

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

// The picture a command draws of one column of a series (rows x ndim): x_size times by y_size
// lags, by default the settings dialog's start values with y lowered so that x + y still fits
// the series.
// The largest side a picture gets without a size: 16384 x 16384 pels take 256 MB.
inline constexpr int kRecurDefaultSideCap = 16384;

struct RecurPicturePlan {
    RecurrenceInput input;
    std::string refusal;  // an embedding the settings refuse, x + y beyond their limit, or an
                          // input CheckRecurrenceInput refuses; empty otherwise
};
RecurPicturePlan PlanRecurPicture(std::span<const double> series, int rows, int ndim, int column,
                                  int delay, int dim, std::optional<int> xSize,
                                  std::optional<int> ySize);

// Said of a picture whose compared vectors are all equal.
inline constexpr const char* kRecurFlatText =
    "all compared vectors are equal; the picture is uniform";

}  // namespace kov
