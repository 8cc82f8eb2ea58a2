/*
 * Builds the main window from tables of ids and texts, then keeps it in step with the Monitor that
 * holds the displayed state. Building registers the buttons, fields and panels in members that
 * refresh walks to copy the monitor's state into the widgets, so refresh may run only after
 * building. A click or menu choice goes through command to the monitor and refreshes at once; a
 * filled block arrives through the bridge in handleNotice and refreshes through a short timer.
 * Closing the window stops the source.
 */
#include "VtxWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cstdio>

#include "Bitmaps.h"
#include "FlatText.h"
#include "MonitorPanel.h"
#include "PrefixDialog.h"
#include "SinkBridge.h"
#include "vtxdefs.h"

namespace vtx {

// One child panel: its title line, group frame, class name and drawing.
struct PanelEntry {
    int titleId;
    int frameId;
    const char* title;
    const char* name;
    MonitorPanel::Kind kind;
};

// buildClient picks entries by index: 0 to 3 fill the left column from top to bottom and 4 goes to
// the right one, so reordering the rows moves the panels.
constexpr PanelEntry kPanels[] = {
    {12000, 12001, "Heartbeat Signal", "SIGNAL", MonitorPanel::Kind::Signal},
    {12002, 12003, "Statistics of RR Distance", "STAT", MonitorPanel::Kind::Stat},
    {12004, 12005, "Prediction Error", "FNB", MonitorPanel::Kind::Blank},
    {12008, 12009, "Prediction Error Statistics", "FNBSTAT", MonitorPanel::Kind::Blank},
    {12006, 12007, "3D View ", "VIEW", MonitorPanel::Kind::View},
};

namespace {

struct MenuEntry {
    const char* menu;
    int id;
    const char* text;
    const char* shortcut;
};

constexpr MenuEntry kMenu[] = {
    {"&File", IDM_EXIT, "E&xit", "Alt+F4"},
    {"&Edit", IDM_PREFIX, "Filename prefix...", ""},
};

// valueId is both the key in m_fields and the id refresh passes to the monitor's fieldText;
// labelId only names the label widget.
struct FieldEntry {
    int labelId;
    const char* label;
    int valueId;
};

constexpr FieldEntry kRRFields[] = {
    {12011, "Minimum RR :", IDT_MIN_RR},
    {12010, "Average RR :", IDT_AVG_RR},
    {12012, "Maximum RR :", IDT_MAX_RR},
};

constexpr FieldEntry kStateFields[] = {
    {12016, "Total Running Time in [sec] :", IDT_RUNTIME},
    {12018, "Actual used Delay Time :", IDT_DELAY},
    {12020, "Actual Filename :", IDT_FILENAME},
};

// "8.Helv": an 8-point Helvetica-class sans.
QFont HelvFont() {
    QFont font(QStringLiteral("Helvetica"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

QString Name(int id) { return QString::number(id); }

}  // namespace

VtxWindow::VtxWindow(BlockSource& source, TonePlayer& beeper, QWidget* parent)
    : QMainWindow(parent), m_source(source), m_beeper(beeper) {
    m_clock.start();
    // The cast has to be made here because MonitorHost is a private base, which make_unique could
    // not convert to. The monitor must exist before buildClient, whose panels are handed a
    // reference to it.
    m_monitor = std::make_unique<Monitor>(static_cast<MonitorHost&>(*this));
    m_bridge = new SinkBridge(
        {[this](BlockNotice n) { handleNotice(n); },
         [this](const std::string& reason) { handleFailure(reason); }, [this] { handleEnd(); }},
        this);
    setWindowTitle(QStringLiteral("Vitrix"));
    setFont(HelvFont());
    buildMenu();
    setCentralWidget(buildClient());
    m_repaint.setSingleShot(true);
    m_repaint.setInterval(16);
    connect(&m_repaint, &QTimer::timeout, this, &VtxWindow::refresh);
    fitToScreen();
    refresh();
}

void VtxWindow::fitToScreen() {
    const QScreen* screen = this->screen();
    if (screen == nullptr) {
        return;
    }
    // The frame, title bar included, takes the screen's free area less 5 pixels at (1, 1); the
    // panels shrink with it.
    const QRect available = screen->availableGeometry();
    // move places the outer frame but resize sets the inner area, so the decoration is taken off.
    // With 1920 × 1040 free and a decoration of 2 × 30, the inner size is 1913 × 1005; expandedTo
    // keeps it at least 1 × 1.
    const QSize decoration = frameGeometry().size() - geometry().size();
    move(available.topLeft() + QPoint(1, 1));
    resize((available.size() - QSize(5, 5) - decoration).expandedTo(QSize(1, 1)));
}

void VtxWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_fitted) {
        // Only a shown frame knows its decoration.
        m_fitted = true;
        // Repeats the constructor's fit with the real decoration. m_fitted limits this to the
        // first show, so hiding and showing again keeps a size the user has chosen.
        fitToScreen();
    }
}

// The bridge is a child object, deleted only in the base class destructor, after the monitor
// member is gone. Stopping first ensures that the source's thread calls neither during teardown.
VtxWindow::~VtxWindow() { m_source.stop(); }

void VtxWindow::buildMenu() {
    std::map<std::string, QMenu*> menus;
    for (const MenuEntry& entry : kMenu) {
        // A reference into the map, so the assignment below stores the new menu and later entries
        // with the same menu text join it.
        QMenu*& menu = menus[entry.menu];
        if (menu == nullptr) {
            menu = menuBar()->addMenu(QString::fromUtf8(entry.menu));
        }
        QAction* action = menu->addAction(QString::fromUtf8(entry.text));
        action->setObjectName(Name(entry.id));
        action->setShortcut(QKeySequence(QString::fromUtf8(entry.shortcut)));
        const int id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { command(id); });
    }
}

QPushButton* VtxWindow::button(int id, const QString& text) {
    auto* b = new QPushButton(text);
    b->setObjectName(Name(id));
    connect(b, &QPushButton::clicked, this, [this, id] { command(id); });
    // refresh enables and disables just the buttons registered here, and looks up the switches by
    // id without a null check, so each switch must be created through this method.
    m_buttons[id] = b;
    return b;
}

QWidget* VtxWindow::fieldRow(int labelId, const char* label, int valueId) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* labelWidget = new QLabel(QString::fromUtf8(label));
    labelWidget->setObjectName(Name(labelId));
    auto* value = new FlatText;
    value->setObjectName(Name(valueId));
    m_fields[valueId] = value;
    layout->addWidget(labelWidget);
    layout->addWidget(value, 1);
    return row;
}

// The frame's stretch of 1 gives it all the height the title leaves. The panel is also added to
// m_panels, without which refresh would not repaint it.
QWidget* VtxWindow::panelGroup(const PanelEntry& entry) {
    auto* group = new QWidget;
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* titleLabel = new QLabel(QString::fromUtf8(entry.title));
    titleLabel->setObjectName(Name(entry.titleId));
    layout->addWidget(titleLabel);
    auto* frame = new QFrame;
    frame->setObjectName(Name(entry.frameId));
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    auto* panel = new MonitorPanel(entry.kind, *m_monitor, frame);
    panel->setObjectName(QString::fromUtf8(entry.name));
    frameLayout->addWidget(panel);
    m_panels.push_back(panel);
    layout->addWidget(frame, 1);
    return group;
}

QWidget* VtxWindow::buildClient() {
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("MAINFRAME"));
    client->setAutoFillBackground(true);
    client->setBackgroundRole(QPalette::Window);  // the system colour −34
    auto* columns = new QHBoxLayout(client);

    auto* left = new QVBoxLayout;
    left->addWidget(panelGroup(kPanels[0]), 1);
    left->addWidget(panelGroup(kPanels[1]), 1);
    auto* rrRow = new QHBoxLayout;
    for (const FieldEntry& f : kRRFields) {
        rrRow->addWidget(fieldRow(f.labelId, f.label, f.valueId), 1);
    }
    left->addLayout(rrRow);
    left->addWidget(panelGroup(kPanels[2]), 1);
    left->addWidget(panelGroup(kPanels[3]), 1);

    auto* right = new QVBoxLayout;
    right->addWidget(button(IDB_CLEAR, QStringLiteral("Clear All")));
    auto* transport = new QHBoxLayout;
    for (const auto& [id, bitmap] :
         {std::pair{IDB_STOP, IDBMP_STOP}, std::pair{IDB_START, IDBMP_START},
          std::pair{IDB_RECORD, IDBMP_RECORD}}) {
        QPushButton* b = button(id, QString());
        const QPixmap pixmap = ButtonBitmap(bitmap);
        b->setIcon(QIcon(pixmap));
        // Gives the icon the bitmap's own size in place of the style's default.
        b->setIconSize(pixmap.size());
        transport->addWidget(b);
    }
    right->addLayout(transport);
    auto* switches = new QHBoxLayout;
    switches->addWidget(button(IDB_MARK, QStringLiteral("Mark QRS")));
    switches->addWidget(button(IDB_POINCARE, QStringLiteral("Poincare")));
    switches->addWidget(button(IDB_SWAP, QStringLiteral("Swap")));
    right->addLayout(switches);
    auto* delays = new QHBoxLayout;
    delays->addWidget(button(IDB_DELAY_UP, QStringLiteral("Delay\u25B2")));
    delays->addWidget(button(IDB_DELAY_DOWN, QStringLiteral(" Delay\u25BC")));
    right->addLayout(delays);
    for (const FieldEntry& f : kStateFields) {
        right->addWidget(fieldRow(f.labelId, f.label, f.valueId));
    }
    right->addStretch(1);
    // Against the stretch of 1 above, the 3D panel takes two thirds of the column's spare height.
    right->addWidget(panelGroup(kPanels[4]), 2);

    columns->addLayout(left, 2);
    columns->addLayout(right, 1);
    return client;
}

void VtxWindow::command(int id) {
    if (id == IDM_EXIT) {
        close();
        return;
    }
    // The monitor changes first, then the widgets are set from it; this refresh does not wait for
    // the repaint timer.
    m_monitor->command(id);
    refresh();
}

void VtxWindow::startCapture() {
    if (!m_capturing) {
        m_capturing = true;
        m_source.start(*m_bridge);
    }
}

void VtxWindow::closeEvent(QCloseEvent* event) {
    // No sink call follows the return of stop. Clearing m_capturing lets startCapture start the
    // source again if the window is reused.
    m_source.stop();
    m_capturing = false;
    QMainWindow::closeEvent(event);
}

void VtxWindow::beep(int frequencyHz, int durationMs) { m_beeper.beep(frequencyHz, durationMs); }

std::optional<std::string> VtxWindow::askFilePrefix(const std::string& FilePrefix) {
    PrefixDialog dialog(QString::fromStdString(FilePrefix), this);
    // exec runs an event loop of its own, so a pending repaint timer can still fire while the
    // dialog is open. Cancelling gives nullopt, which differs from an accepted but empty prefix.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.prefix().toStdString();
}

void VtxWindow::reportError(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// Seconds since the constructor started the clock, not the time of day: 1,500,000,000 ns gives
// 1.5.
double VtxWindow::seconds() { return static_cast<double>(m_clock.nsecsElapsed()) * 1e-9; }

void VtxWindow::handleFailure(const std::string& reason) {
    std::printf("Unable to perform the playlist for device '%s'.\n", "Digital Audio");
    // Pushes the line out before the reason goes to stderr, keeping the two in order when both
    // streams reach the same terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "vtx: %s\n", reason.c_str());
    m_beeper.beep(100, 200);
    m_exitStatus = kFailed;
    close();
}

void VtxWindow::handleEnd() {
    // Refreshes directly because close follows and a repaint still waiting on the timer might come
    // too late.
    refresh();
    if (m_monitor->failedWrites() > 0) {
        m_exitStatus = kFailed;
    }
    close();
}

void VtxWindow::handleNotice(BlockNotice notice) {
    if (m_monitor->blockNotice(m_source.ring(), notice)) {
        scheduleRepaint();
    }
    // Sent for every notice, even when the monitor asks for no repaint, because a source may hold
    // back its next block until then. It must follow blockNotice: acknowledging earlier would let
    // the source go on before this block is dealt with.
    m_source.noticeHandled(notice.sequence);
}

void VtxWindow::scheduleRepaint() {
    // A running timer is not restarted, so steady notices cannot push the refresh back: those at
    // 0, 5 and 10 ms share one refresh about 16 ms after the first.
    if (!m_repaint.isActive()) {
        m_repaint.start();
    }
}

void VtxWindow::refresh() {
    for (const auto& [id, b] : m_buttons) {
        b->setEnabled(m_monitor->enabled(id));
    }
    // The switches show their state.
    const std::pair<int, bool> switched[] = {{IDB_RECORD, m_monitor->recordOn()},
                                             {IDB_MARK, m_monitor->markOn()},
                                             {IDB_POINCARE, m_monitor->poincareOn()},
                                             {IDB_SWAP, m_monitor->polarity() < 0}};
    for (const auto& [id, on] : switched) {
        m_buttons[id]->setCheckable(true);
        // A click toggles a checkable button by itself; this puts it back to what the monitor
        // says. setChecked does not emit clicked, so no command is triggered in turn.
        m_buttons[id]->setChecked(on);
    }
    m_monitor->refreshRunningTime();
    for (const auto& [id, field] : m_fields) {
        field->setText(QString::fromStdString(m_monitor->fieldText(id)));
    }
    m_fields[IDT_FILENAME]->setTextColor(m_monitor->fileNameRed() ? QColor(Qt::red) : QColor());
    for (MonitorPanel* panel : m_panels) {
        // update only queues a paint, so a panel draws the monitor's state as it is when the paint
        // event runs.
        panel->update();
    }
}

}  // namespace vtx
