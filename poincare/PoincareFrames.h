#pragma once

// The four Poincare child frames inside the main client: "3D View", "xz View", "yz View" and
// "Poincare Map" (objectName = their class "PM_3D", "PM_XZ", "PM_YZ", "PM_VIEW"), each with a
// title bar, drawing its view from the POINCARE record. Poincare_init tiles them 2 x 2 over the
// client and shows them; KillPoincare hides them, frees PMMatrix and clears CanDrawMap. A click
// in the xz or yz view moves the plane; the frames' menu 1110 switches "Show Box" and "Show
// Direction".

#include <QWidget>
#include <array>

#include "PoincareViews.h"

class QMenu;

namespace kov {

class PoincareFrames {
public:
    // The frames are children of `client`, hidden until Poincare_init.
    PoincareFrames(QWidget* client, POINCARE& record);

    void Poincare_init();
    void KillPoincare();
    QWidget* frame(PoincareView v) const { return m_frames[static_cast<std::size_t>(v)]; }
    QMenu* menu() const { return m_menu; }
    void redraw();

private:
    QWidget* m_client;
    POINCARE& m_pc;
    std::array<QWidget*, 4> m_frames{};
    QMenu* m_menu = nullptr;
};

// Runs the level change of a click at painter y in a side view.
void MovePoincarePlane(POINCARE& pc, const QRectF& viewRect, double y);

}  // namespace kov
