#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <map>
#include <memory>
#include <string>

#include "TonePlayer.h"
#include "BlockSource.h"
#include "Monitor.h"

class FlatText;
class QPushButton;

namespace vtx {

class MonitorPanel;
class SinkBridge;
struct PanelEntry;

// The main frame "Vitrix": renders the Monitor and forwards what the user does. Capture notices
// come over from the source's thread through a SinkBridge; each one is processed once, and the
// panels are repainted at most once per frame.
class VtxWindow : public QMainWindow, private MonitorHost {
    Q_OBJECT
public:
    // Exit statuses.
    static constexpr int kOk = 0;
    static constexpr int kFailed = 1;

    VtxWindow(BlockSource& source, TonePlayer& beeper, QWidget* parent = nullptr);
    ~VtxWindow() override;

    Monitor& monitor() { return *m_monitor; }
    // Starts the capture; call once, after the start-up commands.
    void startCapture();
    // What the program ends with: kFailed after a capture failure or, once through a recording,
    // when a ".qrs" file could not be written.
    int exitStatus() const { return m_exitStatus; }
    // Carries out a command as its button or menu item does.
    void command(int id);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // MonitorHost
    void beep(int frequencyHz, int durationMs) override;
    std::optional<std::string> askFilePrefix(const std::string& FilePrefix) override;
    void reportError(const std::string& text) override;
    double seconds() override;
    // The source's calls, on the user-interface thread.
    void handleNotice(BlockNotice notice);
    void handleFailure(const std::string& reason);
    void handleEnd();

    void buildMenu();
    // Places the frame, decoration included, inside the screen's available area.
    void fitToScreen();
    QWidget* buildClient();
    QWidget* panelGroup(const PanelEntry& entry);
    QPushButton* button(int id, const QString& text);
    QWidget* fieldRow(int labelId, const char* label, int valueId);
    void scheduleRepaint();
    void refresh();

    BlockSource& m_source;
    TonePlayer& m_beeper;
    QElapsedTimer m_clock;
    std::unique_ptr<Monitor> m_monitor;
    std::map<int, QPushButton*> m_buttons;
    std::map<int, FlatText*> m_fields;
    std::vector<MonitorPanel*> m_panels;
    SinkBridge* m_bridge;
    QTimer m_repaint;
    bool m_capturing = false;
    bool m_fitted = false;
    int m_exitStatus = kOk;
};

}  // namespace vtx
