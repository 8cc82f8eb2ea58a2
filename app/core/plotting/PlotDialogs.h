#pragma once

// The rules of the plot dialogs, without windows: "Plot Settings" (1161), the label dialog
// (1900), "User defined plot" (1178), "3D-Surface" (3201) and the "Viewport Editor" (1400).
// Each works on a copy of its record; the Qt dialog shows the copy, forwards every click and
// takes the record back on OK.

#include <string>

#include "Shell.h"
#include "kov.h"

namespace kov {

// 1161: pages 1159 (colour), 1160 (marker, "Plot with lines" 1119), 1163 (grids), 1191 (line
// style and width), 1194 (RGB value sets 1195, 1196 and samples 1197-1199).
class PltSetLogic {
public:
    explicit PltSetLogic(const PLOTDATA& plotData);
    const PLOTDATA& record() const { return m_copy; }
    // A radio button of a page was clicked (page id, button id); ids outside the page's range
    // change nothing.
    void click(int page, int button);
    void setLines(bool on) { m_lines = on; }
    bool lines() const { return m_lines; }
    // The value sets: column 1 ... 5 of 1195 (red) or 1196 (green).
    void selectValue(int valueSet, int column);
    // Columns preselected from the current values (1 ... 5, 0 when the value is not a step).
    int redColumn() const { return m_copy.RedValue / 0x300000; }
    int greenColumn() const { return m_copy.GreenValue / 0x3000; }
    // The sample colours 1197 (red), 1198 (green), 1199 (yellow = their sum), 0xRRGGBB.
    int sample(int id) const;
    // The checked button of a page.
    int checked(int page) const;
    // OK: Lines from 1119, the copy as the new record.
    PLOTDATA accept() const;

private:
    PLOTDATA m_copy;
    bool m_lines;
};

// 1900: entry fields 1902 (x), 1901 (y), 1903 (title); OK copies at most 63 characters each.
struct LabelLogic {
    static void accept(PLOTDATA& pd, const std::string& x, const std::string& y,
                       const std::string& title);
};

// 1178: two "Row :" spin buttons 1168 (x) and 1172 (y) of range 1 ... Max.
class UserDlgLogic {
public:
    UserDlgLogic(const INFOPLOT& info, Shell& shell);
    const INFOPLOT& record() const { return m_info; }
    bool oneDimensional() const { return m_info.MenuID == 405; }
    std::string modeText() const;
    int rowMax() const { return m_info.Max; }
    // A spin button changed: both values are read; in the 1-D mode a change of the x row beeps.
    void rowsChanged(int xRow, int yRow);
    // OK: texts (at most 49 characters), rc_x = x row - 1, rc_y = y row - 1.
    INFOPLOT accept(const std::string& x, const std::string& y, const std::string& title) const;

private:
    INFOPLOT m_info;
    Shell& m_shell;
    int m_xRow = 1;
    int m_yRow = 1;
};

// 3201: 3205 phi - 1 degree, 3206 phi + 1 degree (beep at 360 degrees), 3207 theta + 1, 3208
// theta - 1; the texts 3209, 3210 show whole degrees.
class SurfaceLogic {
public:
    SurfaceLogic(const RGBSETTINGS& rgb, Shell& shell);
    void click(int button);
    std::string phiText() const;
    std::string thetaText() const;
    const RGBSETTINGS& record() const { return m_rgb; }
    // Cancel: the angles of the moment the dialog opened.
    RGBSETTINGS cancel() const;

private:
    RGBSETTINGS m_rgb;
    Shell& m_shell;
};

// 1400: sliders 1405 (offset / 4) and 1406 (distance / 40 - 3), 25 increments each.
struct ViewportLogic {
    static int offsetArm(const RGBSETTINGS& rgb) { return rgb.offset / 4; }
    static int distanceArm(const RGBSETTINGS& rgb) { return rgb.distance / 40 - 3; }
    static void accept(RGBSETTINGS& rgb, int offsetArm, int distanceArm);
};

// Degrees as the dialogs show them: value / 3.1415 * 180, truncated toward zero.
int WholeDegrees(double radians);

}  // namespace kov
