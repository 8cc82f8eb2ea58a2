#pragma once

#include <QPointer>
#include <functional>
#include <map>
#include <memory>

#include "Beeper.h"
#include "DialogFactory.h"
#include "MainWindow.h"
#include "Shell.h"
#include "ThreadWindow.h"

namespace kov {

// The Shell of the window program: message boxes, dialogs from the factory, Qt's own file
// dialog, the thread-control windows, the main window's menu, title, status fields and client
// area. Everything but beep and alarm belongs to the main thread.
class QtShell : public Shell {
public:
    explicit QtShell(Beeper::Output sound = Beeper::Output::Sound);
    ~QtShell() override;

    MainWindow& mainWindow() { return *m_main; }
    DialogFactory& dialogs() { return m_dialogs; }
    Beeper& beeper() { return m_beeper; }
    // The thread-control window of that id, if it was opened.
    ThreadWindow* threadWindow(int dialogId) const;

    // A modeless window of another kind (the macro output, ...) that openWindow makes with
    // `create` (parent: the main window) the first time; show, hide and item texts then act on
    // it as on a thread-control window.
    using WindowMaker = std::function<QWidget*(QWidget* mainWindow)>;
    void addWindow(int dialogId, WindowMaker create) { m_makers[dialogId] = std::move(create); }
    // The window of that id (thread-control or added), if it was opened.
    QWidget* window(int dialogId) const;

    // What a thread-control window's button 2 does (the workbench's windowButton).
    void setWindowButtonHandler(std::function<void(int dialogId, int buttonId)> handler) {
        m_windowButton = std::move(handler);
    }
    // Presses a button of a window (a modal progress dialog's Stop).
    void pressWindowButton(int dialogId, int buttonId) {
        if (m_windowButton) {
            m_windowButton(dialogId, buttonId);
        }
    }
    // Who shows help panels (the help window); without one a line goes to standard error.
    void setHelpHandler(std::function<void(int panel)> handler) { m_help = std::move(handler); }
    // Called once the client has been drawn after a repaint request.
    void setPaintEndedHandler(std::function<void()> handler) { m_paintEnded = std::move(handler); }

    MsgAnswer messageBox(const std::string& caption, const std::string& text, MsgButtons buttons,
                         MsgIcon icon) override;
    void beep(int frequencyHz, int durationMs) override;
    void alarm(AlarmKind kind) override;
    bool dialog(int dialogId, std::any& record) override;
    std::optional<bool> checkedDialog(int dialogId, std::any& record,
                                      const DialogCheck& check) override;
    std::optional<std::string> fileDialog(const std::string& title, const std::string& initialSpec,
                                          bool saving) override;
    void openWindow(int dialogId, const std::string& title) override;
    void showWindow(int dialogId) override;
    void hideWindow(int dialogId) override;
    void setItemText(int dialogId, int itemId, const std::string& text) override;
    void setProgress(int dialogId, int percent) override;
    void enableMenuItem(int itemId, bool enable) override;
    void checkMenuItem(int itemId, bool check) override;
    void setTitle(const std::string& title) override;
    void setStatusTexts(const std::string& controlText, const std::string& addText1,
                        const std::string& addText2) override;
    void repaint() override;
    void showHelp(int panel) override;
    bool startProgram(const std::string& program,
                      const std::vector<std::string>& arguments) override;
    // The plot library's calls go to the client view, which takes them by setPlotHandlers;
    // with a repaint handler the client view draws and ends each paint itself.
    bool GetPointMemory(PLOTDATA& plotData) override;
    void Init3DPlot(const double* data, PLOTDATA& plotData) override;
    void Poincare_init(POINCARE& poincare) override;
    void KillPoincare(POINCARE& poincare) override;

    struct PlotHandlers {
        std::function<bool(PLOTDATA&)> getPointMemory;
        std::function<void(const double*, PLOTDATA&)> init3DPlot;
        std::function<void(POINCARE&)> poincareInit;
        std::function<void(POINCARE&)> killPoincare;
        std::function<void()> repaint;
        std::function<void(int itemId, bool check)> checkItem;  // marks of the pop-up menus
    };
    void setPlotHandlers(PlotHandlers handlers) { m_plot = std::move(handlers); }

private:
    class PaintWatcher;
    void watchClient();
    void paintDone();
    QWidget* dialogParent() const;

    Beeper m_beeper;
    std::unique_ptr<MainWindow> m_main;
    DialogFactory m_dialogs;
    std::map<int, QPointer<ThreadWindow>> m_threadWindows;
    std::map<int, WindowMaker> m_makers;
    std::map<int, QPointer<QWidget>> m_windows;
    std::function<void(int, int)> m_windowButton;
    std::function<void(int)> m_help;
    std::function<void()> m_paintEnded;
    PlotHandlers m_plot;
    std::unique_ptr<PaintWatcher> m_watcher;
    QPointer<QWidget> m_watched;
    bool m_paintRequested = false;
};

// The shell of the macro thread: it only beeps; any other call is a fault of the caller.
class MacroThreadShell : public Shell {
public:
    explicit MacroThreadShell(Beeper& beeper) : m_beeper(beeper) {}
    MsgAnswer messageBox(const std::string&, const std::string&, MsgButtons, MsgIcon) override;
    void beep(int frequencyHz, int durationMs) override { m_beeper.beep(frequencyHz, durationMs); }
    void alarm(AlarmKind kind) override { m_beeper.alarm(kind); }
    bool dialog(int, std::any&) override;
    std::optional<std::string> fileDialog(const std::string&, const std::string&, bool) override;
    void openWindow(int, const std::string&) override { refuse("openWindow"); }
    void showWindow(int) override { refuse("showWindow"); }
    void hideWindow(int) override { refuse("hideWindow"); }
    void setItemText(int, int, const std::string&) override { refuse("setItemText"); }
    void setProgress(int, int) override { refuse("setProgress"); }
    void enableMenuItem(int, bool) override { refuse("enableMenuItem"); }
    void checkMenuItem(int, bool) override { refuse("checkMenuItem"); }
    void setTitle(const std::string&) override { refuse("setTitle"); }
    void setStatusTexts(const std::string&, const std::string&, const std::string&) override {
        refuse("setStatusTexts");
    }
    void repaint() override { refuse("repaint"); }
    void showHelp(int) override { refuse("showHelp"); }
    bool startProgram(const std::string&, const std::vector<std::string>&) override;
    bool GetPointMemory(PLOTDATA&) override {
        refuse("GetPointMemory");
        return false;
    }
    void Init3DPlot(const double*, PLOTDATA&) override { refuse("Init3DPlot"); }
    void Poincare_init(POINCARE&) override { refuse("Poincare_init"); }
    void KillPoincare(POINCARE&) override { refuse("KillPoincare"); }

private:
    static void refuse(const char* call);
    Beeper& m_beeper;
};

}  // namespace kov
