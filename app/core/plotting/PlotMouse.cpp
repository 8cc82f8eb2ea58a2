/*
 * Turns pointer events into trackball rotation, range dragging or a coordinate read-out, depending
 * on PaintFlag in the workbench's shared records. A press picks the kind of drag, moves carry it
 * on and the release ends it; the state between these calls lives in the records, the range drag
 * and the saved status texts. Mode 3 is handled first and returns before the curve and phase rules
 * are reached. ReadOut and PlotRectOf compute from KOVMOUSE alone and change nothing.
 */
#include "PlotMouse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CorDimJob.h"
#include "TextNumbers.h"
#include "Workbench.h"

namespace kov {

namespace {

bool inCurveOrPhase(int paintFlag) { return paintFlag == 1 || paintFlag == 2; }

}  // namespace

void Check3dPopup(Shell& shell, const MODELLSTRUCT& modell) {
    shell.checkMenuItem(1101, modell.Axis);
    shell.checkMenuItem(1102, modell.Stretch);
    shell.checkMenuItem(1103, modell.Shadow);
}

std::vector<std::pair<int, bool>> PopupMarks(const KOVRECORDS& r) {
    return {{1101, r.Modell.Axis},
            {1102, r.Modell.Stretch},
            {1103, r.Modell.Shadow},
            {1151, r.CorDim.A_Show},
            {1152, r.CorDim.Taylor_Show}};
}

ReadOutTexts ReadOut(const KOVMOUSE& m, bool curve) {
    ReadOutTexts t;
    double x = m.Min_x + (m.Mousex - m.x_offset) * static_cast<double>(m.xPixelStep);
    const double y = m.Min_y + (m.Mousey - m.y_offset) * static_cast<double>(m.yPixelStep);
    if (curve) {
        // The nearest whole row, held inside the plotted range: with Min_x 1 and Max_x 100.5, a
        // position of 103.2 reads as row 100. The x text then shows this row instead of the raw
        // position.
        const double row = std::clamp(std::round(x), static_cast<double>(m.Min_x),
                                      static_cast<double>(std::floor(m.Max_x)));
        x = row;
        t.row = Formatted("Row = %.0f", row);
    } else {
        t.row = "None";
    }
    t.x = Formatted("x = %.5g", x);
    t.y = Formatted("y = %.5g", y);
    return t;
}

// Range times scale gives the size: a range of 50 at scale 8 is 400 units wide.
MousePlotRect PlotRectOf(const KOVMOUSE& m) {
    return {static_cast<double>(m.x_offset), static_cast<double>(m.y_offset),
            (m.Max_x - m.Min_x) * static_cast<double>(m.xScale),
            (m.Max_y - m.Min_y) * static_cast<double>(m.yScale)};
}

PlotMouse::PlotMouse(Workbench& wb) : m_wb(wb) {}


void PlotMouse::buttonDown(int x, int y) {
    KOVRECORDS& r = m_wb.records();
    if (r.PaintFlag == 3) {
        if (r.TrackBallFlag) {
            r.TrackDown = 1;
        }
        return;
    }
    if (!inCurveOrPhase(r.PaintFlag)) {
        return;
    }
    // The range drag gets the press first; when it takes it, the read-out state below stays
    // untouched.
    if (m_rangeDrag.press(r, x, y)) {
        return;
    }
    KOVMOUSE& m = r.KovMouse;
    // buttonUp puts these texts back when the read-out ends.
    m_savedTexts = r.CtrlText;
    m.Used_Mousex = -1;
    m.Used_Mousey = -1;
    m.RunningFlag = true;
    m.MovingFlag = true;
    // Holds a PlotFkt_ID here, while r.PaintFlag holds the mode tested above.
    m.PaintFlag = static_cast<short>(r.PlotData.PlotFkt_ID);
    m.Mousex = x;
    m.Mousey = y;
    readOutToStatus();
}

void PlotMouse::move(int x, int y) {
    KOVRECORDS& r = m_wb.records();
    if (r.PaintFlag == 3) {
        if (r.TrackDown) {
            trackMove(x, y);
        }
        return;
    }
    if (m_rangeDrag.active()) {
        if (m_rangeDrag.move(r, x)) {
            rangeChanged();
        }
        return;
    }
    KOVMOUSE& m = r.KovMouse;
    // The position is stored even without a drag; MovingFlag decides just whether it is shown.
    m.Mousex = x;
    m.Mousey = y;
    if (m.MovingFlag) {
        readOutToStatus();
    }
}

bool PlotMouse::overRangeEdge(int x, int y) const {
    return RangeDrag::overEdge(m_wb.records(), x, y);
}

void PlotMouse::rangeChanged() {
    const int id = RangeDrag::plotCommand(m_wb.records());
    // With 0 no texts are set up, and the plot is just drawn again.
    if (id != 0) {
        m_wb.SetupControlText(id);
        m_wb.showStatusTexts();
    }
    m_wb.invalidate();
}

void PlotMouse::buttonUp(int x, int y) {
    KOVRECORDS& r = m_wb.records();
    if (r.PaintFlag == 3) {
        if (r.TrackBallFlag) {
            trackRelease();
        }
        return;
    }
    if (m_rangeDrag.active()) {
        // The release position is passed on as a last move, before the drag is closed.
        m_rangeDrag.move(r, x);
        m_rangeDrag.release();
        rangeChanged();
        return;
    }
    KOVMOUSE& m = r.KovMouse;
    // A release without a matching press stops here; otherwise stale saved texts would overwrite
    // CtrlText.
    if (!m.RunningFlag && !m.MovingFlag) {
        return;
    }
    m.Mousex = x;
    m.Mousey = y;
    m.MovingFlag = false;
    m.RunningFlag = false;
    readOutToStatus();
    r.CtrlText = m_savedTexts;
    m_wb.showStatusTexts();
}

void PlotMouse::readOutToStatus() {
    KOVRECORDS& r = m_wb.records();
    const ReadOutTexts t = ReadOut(r.KovMouse, r.PaintFlag == 1);
    m_wb.shell().setStatusTexts(t.x + "   " + t.y, t.row, r.CtrlText.AddText_2);
    r.KovMouse.Used_Mousex = r.KovMouse.Mousex;
    r.KovMouse.Used_Mousey = r.KovMouse.Mousey;
}

void PlotMouse::trackMove(int x, int y) {
    KOVRECORDS& r = m_wb.records();
    const TrackBallCircle ball = TrackBallOf(r.PlotData.cxClient, r.PlotData.cyClient);
    const int rad = ball.radius;
    const double dx = r.TrackLastx - ball.x;
    const double dy = r.TrackLasty - ball.y;
    const bool realTime = r.PlotData.RealTimeFlag == 1;
    // Inside the circle both quotients lie between -1 and 1, where asin is defined, and rad > 0
    // rules out a division by zero. An offset of half the radius turns the view by asin(0.5),
    // about 0.524 rad or 30 degrees.
    if (realTime && rad > 0 && dx * dx + dy * dy < static_cast<double>(rad) * rad) {
        r.dphi = std::asin(dx / rad);
        r.Rgb.phi += r.dphi;
        r.dtheta = std::asin(dy / rad);
        r.Rgb.theta += r.dtheta;
        if (m_redraw3D) {
            m_redraw3D();
        }
    }
    if (m_drawTrackBall) {
        m_drawTrackBall(x, y);
    }
    r.TrackLastx = static_cast<std::uint16_t>(x);
    r.TrackLasty = static_cast<std::uint16_t>(y);
    if (realTime) {
        // Offsets are measured from the ball's centre, not from the last move, so the base angles
        // are restored after drawing; without this the turns would add up with each move.
        r.Rgb.phi = r.Rgb.phiold;
        r.Rgb.theta = r.Rgb.thetaold;
    }
    r.Moving = 1;
}

void PlotMouse::trackRelease() {
    KOVRECORDS& r = m_wb.records();
    r.TrackDown = 0;
    // A press and release without a move in between leaves the view alone.
    if (!r.Moving) {
        return;
    }
    r.Moving = 0;
    const TrackBallCircle ball = TrackBallOf(r.PlotData.cxClient, r.PlotData.cyClient);
    const int rad = ball.radius;
    if (rad > 0) {
        const double ux = r.TrackLastx - ball.x;
        const double uy = r.TrackLasty - ball.y;
        // Each axis is tested alone, unlike the circle in trackMove: offsets of 0.9 radius on both
        // axes lie outside the circle, yet both turn the view here.
        if (std::fabs(ux) < rad) {
            r.dphi = std::asin(ux / rad);
            r.Rgb.phi += r.dphi;
        }
        if (std::fabs(uy) < rad) {
            r.dtheta = std::asin(uy / rad);
            r.Rgb.theta += r.dtheta;
        }
    }
    // Must run before the angles are restored below, as the drawing needs the turned ones. The
    // test matters because calling an empty std::function throws.
    if (m_redraw3D) {
        m_redraw3D();
    }
    m_wb.showStatusTexts();
    if (m_drawTrackBall) {
        m_drawTrackBall(r.TrackLastx, r.TrackLasty);
    }
    r.Rgb.phi = r.Rgb.phiold;
    r.Rgb.theta = r.Rgb.thetaold;
}

bool PlotMouse::doubleClick() {
    KOVRECORDS& r = m_wb.records();
    if (r.PaintFlag != 3 && r.TrackBallFlag == 0) {
        m_wb.startSibling();
        return false;
    }
    m_wb.command(502);
    return true;
}

int PlotMouse::popupMenu() {
    KOVRECORDS& r = m_wb.records();
    Check3dPopup(m_wb.shell(), r.Modell);
    CheckCDPopup(m_wb.shell(), r.CorDim);
    const int witch = r.PlotData.Witch;
    // Tested before PlotFkt_ID, so Witch 4 gives 1100 even with PlotFkt_ID 13.
    if (witch == 4 || witch == 6) {
        return 1100;
    }
    const int fkt = r.PlotData.PlotFkt_ID;
    return fkt == 13 || fkt == 14 ? 1150 : 800;
}

}  // namespace kov
