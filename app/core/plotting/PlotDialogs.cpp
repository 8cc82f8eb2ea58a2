/*
 * Holds the editing rules of the plot dialogs. The classes copy a record when built, change that
 * copy as clicks arrive and return the result, so the caller's record stays as it was until the
 * caller takes the new one. The label and viewport rules keep no state and write straight into the
 * record passed in. Numeric page and button ids choose the field that changes.
 */
#include "PlotDialogs.h"

#include <algorithm>
#include <cmath>

namespace kov {

namespace {

// The step in SurfaceLogic::click and the division in WholeDegrees must use the same value, or a
// click would no longer count as one shown degree.
constexpr double kPi = 3.1415;  // the dialogs' value of pi

int getField(const PLOTDATA& pd, int page) {
    switch (page) {
        case 1159:
            return pd.color;
        case 1160:
            return pd.markerstyle;
        case 1163:
            return pd.grid;
        default:
            return pd.LineType;
    }
}

}  // namespace

int WholeDegrees(double radians) { return static_cast<int>(radians / kPi * 180.0); }

PltSetLogic::PltSetLogic(const PLOTDATA& plotData)
    : m_copy(plotData), m_lines(plotData.Lines == 1) {}

void PltSetLogic::click(int page, int button) {
    switch (page) {
        case 1159:
            if (button >= 1010 && button <= 1024) m_copy.color = static_cast<short>(button);
            break;
        case 1160:
            if (button >= 1040 && button <= 1104) m_copy.markerstyle = button;
            break;
        case 1163:
            if (button >= 1020 && button <= 1030) m_copy.grid = static_cast<short>(button);
            break;
        case 1191:
            // The two id ranges do not overlap, so a click sets either the style or the width and
            // leaves the other alone.
            if (button >= 1182 && button <= 1191) m_copy.LineType = button;
            if (button >= 1192 && button <= 1194) m_copy.LineWidth = button;
            break;
        default:
            break;
    }
}

int PltSetLogic::checked(int page) const { return getField(m_copy, page); }

void PltSetLogic::selectValue(int valueSet, int column) {
    if (column < 1 || column > 5) {
        return;
    }
    // Either set reports: both selected columns give the two colours.
    const int r = valueSet == 1195 ? column : std::clamp(redColumn(), 1, 5);
    // The set that was not clicked keeps its column, raised to 1 when its value is below the first
    // step: column 3 of 1195 with GreenValue 0 gives 0x900000 and 0x3000.
    const int g = valueSet == 1196 ? column : std::clamp(greenColumn(), 1, 5);
    m_copy.RedValue = r * 0x300000;
    m_copy.GreenValue = g * 0x3000;
}

int PltSetLogic::sample(int id) const {
    switch (id) {
        case 1197:
            return m_copy.RedValue;
        case 1198:
            return m_copy.GreenValue;
        case 1199:
            // Red and green sit in separate bytes, so the sum has no carry between them: 0x900000
            // + 0x3000 = 0x903000.
            return m_copy.RedValue + m_copy.GreenValue;
        default:
            return 0;
    }
}

PLOTDATA PltSetLogic::accept() const {
    PLOTDATA out = m_copy;
    // Until here the copy still holds the old Lines value, since setLines changes m_lines alone.
    out.Lines = m_lines ? 1 : 0;
    return out;
}

void LabelLogic::accept(PLOTDATA& pd, const std::string& x, const std::string& y,
                        const std::string& title) {
    pd.PlotxLabel = x.substr(0, 63);
    pd.PlotyLabel = y.substr(0, 63);
    pd.PlotTitle = title.substr(0, 63);
}

UserDlgLogic::UserDlgLogic(const INFOPLOT& info, Shell& shell) : m_info(info), m_shell(shell) {}

std::string UserDlgLogic::modeText() const {
    return oneDimensional() ? "1-dimensional plot mode" : "2-dimensional plot mode";
}

void UserDlgLogic::rowsChanged(int xRow, int yRow) {
    // Must come before the new rows are stored, or the change could not be seen.
    if (oneDimensional() && xRow != m_xRow) {
        m_shell.beep(400, 100);
    }
    m_xRow = xRow;
    m_yRow = yRow;
}

INFOPLOT UserDlgLogic::accept(const std::string& x, const std::string& y,
                              const std::string& title) const {
    INFOPLOT out = m_info;
    out.Text_x = x.substr(0, 49);
    out.Text_y = y.substr(0, 49);
    out.Text_Title = title.substr(0, 49);
    out.rc_x = m_xRow - 1;
    out.rc_y = m_yRow - 1;
    return out;
}

SurfaceLogic::SurfaceLogic(const RGBSETTINGS& rgb, Shell& shell) : m_rgb(rgb), m_shell(shell) {
    // cancel reads these back, so they are taken before a click can move the angles.
    m_rgb.phiold = m_rgb.phi;
    m_rgb.thetaold = m_rgb.theta;
}

void SurfaceLogic::click(int button) {
    const double step = kPi / 180.0;
    switch (button) {
        case 3205:
            m_rgb.phi -= step;
            break;
        case 3206:
            // Tested before the step: a shown 359 may still go up, while at 360 the click beeps
            // and leaves phi alone.
            if (WholeDegrees(m_rgb.phi) >= 360) {
                m_shell.beep(440, 100);
            } else {
                m_rgb.phi += step;
            }
            break;
        case 3207:
            m_rgb.theta += step;
            break;
        case 3208:
            m_rgb.theta -= step;
            break;
        default:
            break;
    }
}

std::string SurfaceLogic::phiText() const { return std::to_string(WholeDegrees(m_rgb.phi)); }
std::string SurfaceLogic::thetaText() const { return std::to_string(WholeDegrees(m_rgb.theta)); }

RGBSETTINGS SurfaceLogic::cancel() const {
    RGBSETTINGS out = m_rgb;
    out.phi = m_rgb.phiold;
    out.theta = m_rgb.thetaold;
    return out;
}

void ViewportLogic::accept(RGBSETTINGS& rgb, int offsetArm, int distanceArm) {
    // Reverses offsetArm and distanceArm: arm 2 gives distance 200, and 200 / 40 - 3 is 2 again.
    // Values between steps are rounded down, so offset 13 reads as arm 3 and comes back as 12.
    rgb.offset = offsetArm * 4;
    rgb.distance = distanceArm * 40 + 120;
}

}  // namespace kov
