/*
 * Turns the dialog's text into a sampling interval, accepting a number only when it fills the
 * whole text: "0.5s" is refused.
 */
#include "SampleTimeDialog.h"

#include <charconv>
#include <cmath>

namespace kov {

std::optional<double> SampleTimeOf(const SAMPLETIMEDIALOG& dialog) {
    const std::string& text = dialog.Sample_time;
    double v = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v) || v <= 0) {
        return std::nullopt;
    }
    return v;
}

}  // namespace kov
