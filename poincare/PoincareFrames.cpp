/*
 * Builds four child frames over the client and keeps them in step with one shared POINCARE record.
 * Each canvas reads the record anew at every paint, so a change is shown by altering the record
 * and calling redraw(). Left clicks in a side view and the menu's check marks both take that path.
 * Canvases and menu handlers refer back to the PoincareFrames object, which has to exist for as
 * long as they can receive events.
 */
#include "PoincareFrames.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kov {

namespace {

// The client of one frame: draws its view; a click in a side view moves the plane.
class PoincareCanvas : public QWidget {
public:
    PoincareCanvas(QWidget* parent, POINCARE& pc, PoincareView view, PoincareFrames& owner)
        : QWidget(parent), m_pc(pc), m_view(view), m_owner(owner) {
        setMinimumSize(60, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        DrawPoincareView(p, QRectF(rect()), m_pc, m_view);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::RightButton) {
            m_owner.menu()->popup(e->globalPosition().toPoint());
            return;
        }
        if (e->button() == Qt::LeftButton &&
            (m_view == PoincareView::XZ || m_view == PoincareView::YZ)) {
            // rect() is also what paintEvent draws into, so y refers to the same layout. All
            // frames are redrawn because the level also decides the points of the map.
            MovePoincarePlane(m_pc, QRectF(rect()), e->position().y());
            m_owner.redraw();
        }
    }

private:
    POINCARE& m_pc;
    PoincareView m_view;
    PoincareFrames& m_owner;
};

}  // namespace

void MovePoincarePlane(POINCARE& pc, const QRectF& viewRect, double y) {
    pc.Level = PoincareLevelAt(viewRect, pc, y);
    // Keeps PoincareStartLevel from replacing the chosen level with the mean of z.
    pc.LevelSet = true;
}

PoincareFrames::PoincareFrames(QWidget* client, POINCARE& record) : m_client(client), m_pc(record) {
    m_menu = new QMenu(client);
    m_menu->setObjectName("1110");
    auto toggle = [this](const char* text, int id, bool POINCARE::*flag) {
        QAction* a = m_menu->addAction(text);
        a->setObjectName(QString::number(id));
        a->setCheckable(true);
        // Set before the connection is made: a flag that starts as true would otherwise emit
        // toggled() and call redraw() while m_frames still holds null pointers.
        a->setChecked(m_pc.*flag);
        QObject::connect(a, &QAction::toggled, m_menu, [this, flag](bool on) {
            m_pc.*flag = on;
            redraw();
        });
    };
    toggle("Show Box", 1111, &POINCARE::ShowBox);
    toggle("Show Direction", 1112, &POINCARE::ShowDirection);
    for (PoincareView v :
         {PoincareView::View3D, PoincareView::XZ, PoincareView::YZ, PoincareView::Map}) {
        auto* f = new QWidget(client);
        f->setObjectName(PoincareClass(v));
        f->setAttribute(Qt::WA_StyledBackground);
        f->setStyleSheet("QWidget#" + f->objectName() +
                         " { border: 1px solid #777; background: white; }");
        auto* layout = new QVBoxLayout(f);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->setSpacing(0);
        auto* title = new QLabel(PoincareTitle(v), f);
        title->setStyleSheet("background: #3c5a8c; color: white; padding: 2px 6px;");
        layout->addWidget(title);
        layout->addWidget(new PoincareCanvas(f, m_pc, v, *this), 1);
        f->hide();
        m_frames[static_cast<std::size_t>(v)] = f;
    }
}

void PoincareFrames::Poincare_init() {
    const PoincareData d = PoincareDataOf(m_pc);
    PoincareStartLevel(m_pc, d);
    const int w = m_client->width() / 2;
    const int h = std::max(0, m_client->height() - kStatusStrip) / 2;
    // Indexed like m_frames: 3-D top left, xz bottom left, yz bottom right, map top right. Halves
    // are whole pixels, so a client 801 wide gives frames of 400 and leaves one column uncovered.
    const QRect tiles[4] = {{0, 0, w, h}, {0, h, w, h}, {w, h, w, h}, {w, 0, w, h}};
    for (std::size_t i = 0; i < 4; ++i) {
        m_frames[i]->setGeometry(tiles[i]);
        m_frames[i]->show();
        m_frames[i]->raise();
    }
    if (m_pc.pTs) {
        // Needs the level fixed above, since the crossings depend on it.
        m_pc.pTs->PMMatrix = std::make_shared<std::vector<std::int16_t>>(
            PoincareWindowPoints(PoincareCrossings(m_pc, d), d, w, h));
    }
    m_pc.CanDrawMap = true;
    redraw();
}

// Level and LevelSet are kept, so a later Poincare_init shows the plane where it was.
void PoincareFrames::KillPoincare() {
    for (QWidget* f : m_frames) {
        f->hide();
    }
    if (m_pc.pTs) {
        m_pc.pTs->PMMatrix.reset();
    }
    m_pc.CanDrawMap = false;
}

void PoincareFrames::redraw() {
    for (QWidget* f : m_frames) {
        f->update();
        for (QWidget* child : f->findChildren<QWidget*>()) {
            child->update();
        }
    }
}

}  // namespace kov
