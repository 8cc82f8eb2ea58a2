/*
 * Builds the modeless progress windows of the jobs from one constant table, looked up by dialog
 * id. The constructor turns a table row into labels, an optional slider and a single button,
 * naming the changeable parts by their ids so that the shell can find them. Button, Esc and
 * title-bar close all end in the `pressed` callback with 2, and none of them hides the window. The
 * callback must therefore not be empty.
 */
#include "ThreadWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

namespace kov {

namespace {

// Built at first use and never changed, so pointers and spans into it stay valid. For example, row
// 2000 has one line with the empty text item 2002, slider 2001 without ticks and a place centred
// on the main window. Item ids need to be unique only within a window: 2902 occurs in both 2900
// and 3600. The program's closing also walks these ids to stop the jobs.
const std::vector<ThreadWindowLayout>& layouts() {
    static const std::vector<ThreadWindowLayout> table = {
        {1108,
         {{{0, "Calculating the autocorrelation"}},
          {{0, "Please wait, ..."}},
          {{0, "Done :"}, {1110, "0"}, {0, "%"}},
          {{0, "Points :"}, {1181, "0"}}},
         0, false, "Break", QPoint(200, 200)},
        {1207,
         {{{0, "Calculating the fill-factor of the time series"}},
          {{0, "Done :"}, {1208, "0"}, {0, "%"}},
          {{0, "( tau,d ) :"}, {1216, ""}}},
         0, false, "Break", QPoint(200, 200)},
        {1252, {{{0, "Calculating the mutual information"}}}, 1253, false, "Break",
         QPoint(300, 300)},
        {1260, {{{0, "Calculating the sigular value decomposition"}}}, 0, false, "Stop",
         QPoint(200, 200)},
        {2000, {{{2002, ""}}}, 2001, false, "Stop", std::nullopt},
        {2100, {{{2102, ""}}}, 2101, false, "Stop", std::nullopt},
        {2200, {{{2202, ""}}}, 2201, true, "Stop", std::nullopt},
        {2900, {{{0, "Calculating Lyapunov Exponents"}, {2902, " V"}}}, 2901, true, "STOP",
         std::nullopt},
        {3000, {{{0, "Calculating Correlation Integral"}}}, 3001, false, "Stop", std::nullopt},
        {3300, {{{0, "Calculating Quadratic Autocorrelation"}}}, 3301, false, "Stop",
         std::nullopt},
        {3600, {{{0, "Calculating Lyapunov Bifurcation"}, {2902, " V"}}}, 3601, true, "STOP",
         std::nullopt},
        {5011, {{{0, "Following the divergence of nearest neighbours"}}}, 5021, true, "Stop",
         std::nullopt},
        {5012, {{{0, "Counting the correlation sums"}}}, 5022, true, "Stop", std::nullopt},
        {5013, {{{0, "Calculating the mutual information"}}}, 5023, true, "Stop", std::nullopt},
        {5014, {{{0, "Searching false nearest neighbours"}}}, 5024, true, "Stop", std::nullopt},
        {5015, {{{0, "Drawing surrogates and ranking them"}}}, 5025, true, "Stop", std::nullopt},
        {5016, {{{0, "Counting the lines of the recurrences"}}}, 5026, true, "Stop", std::nullopt},
    };
    return table;
}

// Hands the slider back through the reference so that the window can keep it for setProgress. The
// box has no parent until the caller adds it to a layout.
QWidget* progressRow(QSlider*& slider, int sliderId, bool ticks) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QString::number(sliderId));
    // The slider clamps to this range, so a percent of 130 shows as 100.
    slider->setRange(0, 100);
    slider->setEnabled(false);  // shows progress, takes no input
    slider->setMinimumWidth(220);
    if (ticks) {
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(10);
    }
    column->addWidget(slider);
    auto* scale = new QHBoxLayout;
    scale->addWidget(new QLabel("0%"));
    scale->addStretch();
    scale->addWidget(new QLabel("50%"));
    scale->addStretch();
    scale->addWidget(new QLabel("100%"));
    column->addLayout(scale);
    return box;
}

}  // namespace

std::span<const ThreadWindowLayout> ThreadWindowLayouts() { return layouts(); }

// Null for an id not in the table, which openWindow reports.
const ThreadWindowLayout* FindThreadWindowLayout(int dialogId) {
    for (const ThreadWindowLayout& s : layouts()) {
        if (s.dialogId == dialogId) {
            return &s;
        }
    }
    return nullptr;
}

ThreadWindow::ThreadWindow(const ThreadWindowLayout& entry, QWidget* mainWindow,
                           std::function<void(int)> pressed)
    : QDialog(mainWindow, Qt::Tool),
      m_dialogId(entry.dialogId),
      m_position(entry.position),
      m_pressed(std::move(pressed)) {
    setObjectName(QString::number(entry.dialogId));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    for (const std::vector<ThreadWindowCell>& line : entry.lines) {
        auto* row = new QHBoxLayout;
        for (const ThreadWindowCell& cell : line) {
            auto* label = new QLabel(QString::fromUtf8(cell.text));
            // Only cells with an id get a name, as they are the ones whose text changes. The
            // minimum width keeps the neighbours in place when "0" grows to "100".
            if (cell.id != 0) {
                label->setObjectName(QString::number(cell.id));
                label->setMinimumWidth(40);
            }
            row->addWidget(label);
        }
        row->addStretch();
        layout->addLayout(row);
    }
    if (entry.sliderId != 0) {
        layout->addWidget(progressRow(m_slider, entry.sliderId, entry.ticks));
    }
    auto* buttons = new QHBoxLayout;
    auto* stop = new QPushButton(QString::fromUtf8(entry.buttonText));
    stop->setObjectName("2");
    // As the default button, it is also pressed by Enter.
    stop->setDefault(true);
    connect(stop, &QPushButton::clicked, this, [this] { m_pressed(2); });
    buttons->addStretch();
    buttons->addWidget(stop);
    buttons->addStretch();
    layout->addLayout(buttons);
}

void ThreadWindow::setProgress(int percent) {
    // Windows without a slider, such as 1108, ignore the call; their progress is shown by text
    // items.
    if (m_slider != nullptr) {
        m_slider->setValue(percent);
    }
}

void ThreadWindow::present(const std::string& title) {
    if (!title.empty()) {
        setWindowTitle(QString::fromStdString(title));
    }
    show();
    // Comes after show() because the frame's height, title bar included, is known only once the
    // window is on screen.
    placeFirstTime();
    raise();
    activateWindow();
}

void ThreadWindow::placeFirstTime() {
    if (m_placed) {
        return;
    }
    // Set at the first showing, so a window the user has moved stays where it was put when shown
    // again.
    m_placed = true;
    QWidget* main = parentWidget();
    QScreen* screen = main != nullptr ? main->screen() : QGuiApplication::primaryScreen();
    if (m_position && screen != nullptr) {
        // Positions count from the bottom-left corner of the screen.
        const QRect area = screen->geometry();
        // Turns the distance from the bottom into Qt's top-down y. On a screen 1080 high with top
        // 0, y 200 and a frame 150 high give 0 + 1080 - 200 - 150 = 730, leaving the frame's lower
        // edge 200 above the screen's.
        move(area.left() + m_position->x(),
             area.top() + area.height() - m_position->y() - frameGeometry().height());
    } else if (main != nullptr) {
        // Puts centre on centre: with the main window's at (600, 400), a window of 300 by 200 has
        // its own at (149, 99) and moves to (451, 301).
        move(main->frameGeometry().center() - rect().center());
    }
}

void ThreadWindow::closeEvent(QCloseEvent* event) {
    // The title bar's close is button 2; the core decides whether the window goes.
    event->ignore();
    m_pressed(2);
}

// QDialog calls this on Esc. The base version is left out because it would hide the window before
// the core has decided.
void ThreadWindow::reject() { m_pressed(2); }

}  // namespace kov
