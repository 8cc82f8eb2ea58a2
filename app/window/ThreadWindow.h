#pragma once

#include <QDialog>
#include <QPoint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QSlider;

namespace kov {

// One line of a thread-control window: static texts and text items (id, initial text) in a row.
struct ThreadWindowCell {
    int id;  // 0: a static text
    const char* text;
};

// What a thread-control window shows: its lines of text, the progress slider (id 0: none,
// ticks or not), the text of button 2, and its position (bottom-left origin; none: centred on
// the main window).
struct ThreadWindowLayout {
    int dialogId;
    std::vector<std::vector<ThreadWindowCell>> lines;
    int sliderId;
    bool ticks;
    const char* buttonText;
    std::optional<QPoint> position;
};

// The thread-control windows of the jobs, in one table.
std::span<const ThreadWindowLayout> ThreadWindowLayouts();
const ThreadWindowLayout* FindThreadWindowLayout(int dialogId);

// A modeless tool window showing a job's progress. Button 2, Esc and the title bar's close all
// press button 2 (`pressed`); the core hides the window when it is done with it.
class ThreadWindow : public QDialog {
    Q_OBJECT
public:
    ThreadWindow(const ThreadWindowLayout& entry, QWidget* mainWindow,
                 std::function<void(int buttonId)> pressed);

    int dialogId() const { return m_dialogId; }
    void setProgress(int percent);
    // Shows it at its place (first time), raises and activates it.
    void present(const std::string& title);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void placeFirstTime();

    int m_dialogId;
    std::optional<QPoint> m_position;
    bool m_placed = false;
    QSlider* m_slider = nullptr;
    std::function<void(int)> m_pressed;
};

}  // namespace kov
