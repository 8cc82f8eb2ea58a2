#pragma once

// The client view of the main window: PaintWindow drawn into a cache image at the widget's
// pixel ratio, the read-out hairline and the trackball drawn over it, so pointer moves never
// redraw the data. The pointer goes to the core's PlotMouse (y up), the right button opens the
// pop-up menu the core chooses, a resize reaches Workbench::clientSized.

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "PlotMouse.h"
#include "PlotZoom.h"
#include "PopupMenus.h"
#include "Workbench.h"

namespace kov {

class PlotView : public QWidget {
    Q_OBJECT
public:
    explicit PlotView(Workbench& wb, QWidget* parent = nullptr);

    // The plot state changed: the cache is drawn again at the next paint.
    void refresh();
    // Pop-up commands go here (default: Workbench::command).
    void setCommandHandler(std::function<void(int)> handler) { m_command = std::move(handler); }
    // Check marks of the pop-up menus (the shell's checkMenuItem forwards here).
    void checkItem(int id, bool on) { m_popups.check(id, on); }
    PopupMenus& popups() { return m_popups; }
    PlotMouse& mouse() { return m_mouse; }
    const QImage& cache() const { return m_cache; }
    // Number of times the data was drawn (pointer moves must not change it).
    int renders() const { return m_renders; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void render();
    // Window position with y up (0 at the bottom of the client).
    QPoint toWindow(const QPoint& p) const { return {p.x(), height() - p.y()}; }
    void openPopup(const QPoint& global);
    // Right button, Shift+left: rubber-band zoom; middle button, Ctrl+left: pan. False when
    // the press is not one of them or the plot takes neither.
    bool startZoomOrPan(QMouseEvent* e);
    void endZoomOrPan(QMouseEvent* e);

    Workbench& m_wb;
    PlotMouse m_mouse;
    ZoomDrag m_zoom;
    Qt::MouseButton m_zoomButton = Qt::NoButton;
    QPoint m_zoomPress;
    PopupMenus m_popups;
    std::function<void(int)> m_command;
    QImage m_cache;
    bool m_dirty = true;
    int m_renders = 0;
    bool m_trackDrawn = false;
};

}  // namespace kov
