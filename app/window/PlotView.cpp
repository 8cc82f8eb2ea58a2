/*
 * Shows the current plot from a cached image and turns mouse input into zooms, pans, range drags
 * and pop-up menus. render() draws the records into m_cache; paintEvent calls it only when the
 * cache is dirty or missing, then copies the cache and lays the hairline, rubber band and
 * trackball on top. So a changed plot needs refresh(), while a changed overlay needs only
 * update(). A press is offered to m_zoom first, and while its drag is active the press, move and
 * release handlers keep the event from m_mouse.
 */
#include "PlotView.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <optional>

#include "plot.h"

namespace kov {

namespace {

// The last curve or phase plot's rectangle in widget units (KOVMOUSE measures y up from the
// client's bottom).
QRectF plotRectOf(const KOVMOUSE& m, int height) {
    // Flips y, because Qt measures down from the top: in a widget 400 high, a plot with bottom 50
    // and height 300 gets its top edge at 400 - 50 - 300 = 50.
    const MousePlotRect r = PlotRectOf(m);
    return QRectF(r.left, height - r.bottom - r.height, r.width, r.height);
}

}  // namespace

PlotView::PlotView(Workbench& wb, QWidget* parent)
    : QWidget(parent), m_wb(wb), m_mouse(wb), m_popups(this) {
    setObjectName("KOV");
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_command = [this](int id) { m_wb.command(id); };
    m_mouse.setRedraw3D([this] {
        // Draws and shows at once instead of waiting for the event loop. render() clears m_dirty,
        // so the repaint only copies the finished cache.
        render();
        repaint();
    });
    m_mouse.setDrawTrackBall([this](int, int) {
        m_trackDrawn = true;
        update();
    });
    for (int id : {800, 1100, 1150}) {
        connect(m_popups.menu(id), &QMenu::triggered, this,
                [this](QAction* a) { m_command(a->data().toInt()); });
    }
}

void PlotView::refresh() {
    m_dirty = true;
    update();
}

void PlotView::render() {
    KOVRECORDS& r = m_wb.records();
    const qreal dpr = devicePixelRatioF();
    // The cache is sized in device pixels so that the plot stays sharp on scaled screens: 600 x
    // 400 at a ratio of 1.5 gives 900 x 600. Painting still uses widget units.
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (m_cache.size() != pixels) {
        m_cache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    }
    m_cache.setDevicePixelRatio(dpr);
    m_cache.fill(palette().color(QPalette::Window));
    m_wb.beginPaint();
    {
        QPainter p(&m_cache);
        PaintWindow(p, r.PaintFlag, r.PlotData, r);
    }
    ++m_renders;
    // Cleared before the calls below, so a refresh() made during them still leads to another
    // render.
    m_dirty = false;
    // Status texts after the drawing; in the 3-D mode only for a macro that asks for it.
    if (r.PaintFlag != 3 || r.KovRexx.ipar_4 == 1) {
        m_wb.showStatusTexts();
    }
    m_wb.paintEnded();
}

void PlotView::paintEvent(QPaintEvent*) {
    if (m_dirty || m_cache.isNull()) {
        render();
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), m_cache);
    KOVRECORDS& r = m_wb.records();
    PLOTDATA& pd = r.PlotData;
    const KOVMOUSE& m = r.KovMouse;
    const QRectF plot = plotRectOf(m, height());
    if ((r.PaintFlag == 1 || r.PaintFlag == 2) && m.MovingFlag && plot.width() > 0 &&
        plot.height() > 0) {
        // The read-out hairline at the pointer, inside the last plot's rectangle.
        const double x = std::clamp(m.Mousex + 0.5, plot.left(), plot.right());
        p.setPen(QPen(QColor(200, 40, 40, 200), 1.0));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    if (const std::optional<MousePlotRect> band = m_zoom.band()) {
        // The rubber band of a zoom drag.
        p.setPen(QPen(palette().color(QPalette::Highlight), 1.0, Qt::DashLine));
        p.setBrush(QColor(60, 120, 220, 40));
        p.drawRect(QRectF(band->left, height() - band->bottom - band->height, band->width,
                          band->height));
    }
    if (r.PaintFlag == 3 && r.TrackBallFlag) {
        // The outline, and the marker at the last pointer position (also after a resize).
        r.SizeChange = 0;
        if (m_trackDrawn) {
            TrackBallMove(p, pd, r.TrackLastx, r.TrackLasty);
        } else {
            InitTrackBall(p, pd);
        }
    }
}

void PlotView::resizeEvent(QResizeEvent*) {
    m_wb.clientSized(width(), height());
    m_dirty = true;
}

// Middle or Ctrl+left starts a pan, right or Shift+left a zoom. The modifiers of the left button
// must match exactly, so Ctrl+Shift+left is neither and goes on as a plain press; the right button
// zooms with whatever keys are held.
bool PlotView::startZoomOrPan(QMouseEvent* e) {
    const Qt::MouseButton button = e->button();
    const Qt::KeyboardModifiers keys = e->modifiers();
    ZoomDrag::Kind kind = ZoomDrag::Kind::Zoom;
    if (button == Qt::MiddleButton || (button == Qt::LeftButton && keys == Qt::ControlModifier)) {
        kind = ZoomDrag::Kind::Pan;
    } else if (button != Qt::RightButton &&
               !(button == Qt::LeftButton && keys == Qt::ShiftModifier)) {
        return false;
    }
    const QPoint w = toWindow(e->position().toPoint());
    // When press() refuses, the caller treats the event as an ordinary press, and a right button
    // then opens the pop-up at once.
    if (!m_zoom.press(kind, m_wb.records(), w.x(), w.y())) {
        return false;
    }
    m_zoomButton = button;
    m_zoomPress = e->globalPosition().toPoint();
    setCursor(kind == ZoomDrag::Kind::Pan ? Qt::ClosedHandCursor : Qt::CrossCursor);
    return true;
}

void PlotView::endZoomOrPan(QMouseEvent* e) {
    const QPoint w = toWindow(e->position().toPoint());
    // Read before release() ends the drag. A pan has no band, so this tells the two kinds apart.
    const bool zooming = m_zoom.band().has_value();
    const bool changed = m_zoom.release(m_wb.records(), w.x(), w.y());
    unsetCursor();
    if (changed) {
        refresh();
        return;
    }
    // Nothing changed, so the cached plot stays and only the rubber band has to be wiped off.
    update();
    if (zooming && m_zoomButton == Qt::RightButton) {
        openPopup(m_zoomPress);  // a right click without a drag
    }
}

void PlotView::mousePressEvent(QMouseEvent* e) {
    // A second button pressed during a drag is ignored, so it can neither restart the drag nor
    // reach m_mouse.
    if (m_zoom.active()) {
        return;
    }
    if (startZoomOrPan(e)) {
        return;
    }
    if (e->button() == Qt::RightButton) {
        openPopup(e->globalPosition().toPoint());
        return;
    }
    if (e->button() == Qt::LeftButton) {
        setFocus();
        const QPoint w = toWindow(e->position().toPoint());
        m_mouse.buttonDown(w.x(), w.y());
        if (m_wb.records().KovMouse.MovingFlag || m_mouse.rangeDragging()) {
            setCursor(Qt::SizeHorCursor);
        }
        update();
    }
}

void PlotView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint w = toWindow(e->position().toPoint());
    if (m_zoom.active()) {
        const bool pan = !m_zoom.band().has_value();
        m_zoom.move(m_wb.records(), w.x(), w.y());
        if (pan) {
            refresh();
        } else {
            update();
        }
        return;
    }
    if (m_mouse.rangeDragging()) {
        // The estimate follows the range: the plot is drawn again.
        m_mouse.move(w.x(), w.y());
        refresh();
        return;
    }
    m_mouse.move(w.x(), w.y());
    if (m_wb.records().KovMouse.MovingFlag) {
        update();
    } else if (m_mouse.overRangeEdge(w.x(), w.y())) {
        setCursor(Qt::SizeHorCursor);
    } else {
        unsetCursor();
    }
}

void PlotView::mouseReleaseEvent(QMouseEvent* e) {
    if (m_zoom.active()) {
        // Only the button that started the drag ends it; releasing another one leaves it running.
        if (e->button() == m_zoomButton) {
            endZoomOrPan(e);
        }
        return;
    }
    if (e->button() != Qt::LeftButton) {
        return;
    }
    const QPoint w = toWindow(e->position().toPoint());
    // Read before buttonUp(), which handles the end of the drag; a range drag needs the plot drawn
    // again, any other release only the overlays.
    const bool ranged = m_mouse.rangeDragging();
    m_mouse.buttonUp(w.x(), w.y());
    unsetCursor();
    if (ranged) {
        refresh();
    } else {
        update();
    }
}

void PlotView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && m_mouse.doubleClick()) {
        refresh();
    }
}

void PlotView::openPopup(const QPoint& global) {
    const int id = m_mouse.popupMenu();
    // The marks follow the records even where the shell does not forward them.
    for (const auto& [item, on] : PopupMarks(m_wb.records())) {
        m_popups.check(item, on);
    }
    // An id without a menu opens nothing. popup() returns at once, and the choice arrives later
    // through the triggered signal connected in the constructor.
    if (QMenu* m = m_popups.menu(id)) {
        m->popup(global);
    }
}

}  // namespace kov
