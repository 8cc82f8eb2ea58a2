#pragma once

// The main client's mouse rules: the trackball of the 3-D views, the read-out drag over curve
// and phase plots, the double click and the choice of the pop-up menu. The window layer
// forwards the pointer in window units with y pointing up (0 at the bottom of the client) and
// draws what this object asks for; every rule lives here and is tested without windows.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "RangeDrag.h"
#include "Shell.h"
#include "kov.h"

namespace kov {

class Workbench;

// Sets the check marks of 1101 (Axis), 1102 (Stretch) and 1103 (Shadow).
void Check3dPopup(Shell& shell, const MODELLSTRUCT& modell);
// Every check mark of the pop-up menus: 1101 ... 1103 from MODELLSTRUCT, 1151 and 1152 from
// CORDIMSTRUCT.
std::vector<std::pair<int, bool>> PopupMarks(const KOVRECORDS& r);

// The texts the read-out shows for the pointer at (Mousex, Mousey), computed from KOVMOUSE
// alone (the last curve or phase plot filled it): x and y in data units and, for a curve, the
// nearest row. `curve` is true for the curve plots (KOVMOUSE.PaintFlag is a PlotFkt_ID of
// PaintFlag 1, signalled by the caller).
struct ReadOutTexts {
    std::string x, y, row;
};
ReadOutTexts ReadOut(const KOVMOUSE& mouse, bool curve);

// The last curve or phase plot's rectangle from KOVMOUSE's offsets, ranges and scales: its
// lower left corner and size in client units, y up.
struct MousePlotRect {
    double left = 0;
    double bottom = 0;
    double width = 0;
    double height = 0;
    bool contains(double x, double y) const {
        return x >= left && x <= left + width && y >= bottom && y <= bottom + height;
    }
};
MousePlotRect PlotRectOf(const KOVMOUSE& mouse);

class PlotMouse {
public:
    // `redraw3D` draws the 3-D view at once with the current angles (real-time rotation and
    // the release); `drawTrackBall` redraws the trackball outline and marker at a position.
    explicit PlotMouse(Workbench& wb);

    void setRedraw3D(std::function<void()> redraw) { m_redraw3D = std::move(redraw); }
    void setDrawTrackBall(std::function<void(int x, int y)> draw) {
        m_drawTrackBall = std::move(draw);
    }

    void buttonDown(int x, int y);
    void move(int x, int y);
    void buttonUp(int x, int y);
    // A double click of button 1: in mode 3 or with the trackball on, the "3D-Surface" dialog
    // (command 502). Returns true when it was handled so.
    bool doubleClick();
    // The pop-up menu for a right click (1100, 1150 or 800), its check marks set.
    int popupMenu();

    // A press on an edge of an estimator plot's range drags the range (RangeDrag) instead of
    // the read-out; each change recomputes the estimate, its status texts and the plot.
    bool rangeDragging() const { return m_rangeDrag.active(); }
    bool overRangeEdge(int x, int y) const;

private:
    void trackMove(int x, int y);
    void trackRelease();
    void readOutToStatus();

    Workbench& m_wb;
    std::function<void()> m_redraw3D;
    std::function<void(int, int)> m_drawTrackBall;
    void rangeChanged();

    CTRLTEXT m_savedTexts;
    RangeDrag m_rangeDrag;
};

}  // namespace kov
