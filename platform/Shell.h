#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kov {

struct PLOTDATA;
struct POINCARE;

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Error, Warning, Information, Question };
enum class MsgAnswer { Ok, Cancel, Yes, No };

// Kinds of the system's alarm sound.
enum class AlarmKind { Note, Warning, Error };

// Everything the workbench shows to or asks of the user. The window layer implements it with
// widgets; HeadlessShell answers from a script and records every call for tests and kovcli.
// Windows are named by their dialog id (1108, 2000, ...); menu items by their command id.
class Shell {
public:
    virtual ~Shell() = default;

    // A movable message box owned by the desktop; returns the button pressed.
    virtual MsgAnswer messageBox(const std::string& caption, const std::string& text,
                                 MsgButtons buttons, MsgIcon icon) = 0;
    // Plays the pitch (Hz) for the duration (ms).
    virtual void beep(int frequencyHz, int durationMs) = 0;
    virtual void alarm(AlarmKind kind) = 0;

    // A modal dialog on a copy of a record: `record` holds the values the dialog shows and, on
    // OK (true), the values the user left in it. The caller writes them back only on OK. The
    // record's type is fixed per dialog id (see records/kovdefs.h).
    virtual bool dialog(int dialogId, std::any& record) = 0;
    // Run on OK of a checked dialog with the values the user left in it: false refuses the OK
    // (the check has shown its message or beep) and the dialog stays open as typed.
    using DialogCheck = std::function<bool(std::any& record)>;
    // The dialog with a check on OK. A shell that can keep a dialog open returns OK (true) or
    // Cancel (false); one that cannot returns nothing, and the caller checks the answer of
    // dialog() itself and shows the dialog again.
    virtual std::optional<bool> checkedDialog(int /*dialogId*/, std::any& /*record*/,
                                              const DialogCheck& /*check*/) {
        return std::nullopt;
    }

    // The standard file dialog titled `title`, starting at `initialSpec` (a directory followed
    // by "*"). Returns the chosen full path, or nothing when cancelled.
    virtual std::optional<std::string> fileDialog(const std::string& title,
                                                  const std::string& initialSpec, bool saving) = 0;

    // Modeless thread-control windows: created (and shown, activated) by open, brought to the
    // front by show, hidden by hide. A hidden window keeps its state; open on a hidden one shows
    // it again.
    virtual void openWindow(int dialogId, const std::string& title) = 0;
    virtual void showWindow(int dialogId) = 0;
    virtual void hideWindow(int dialogId) = 0;
    // Sets the text of control `itemId` of a window.
    virtual void setItemText(int dialogId, int itemId, const std::string& text) = 0;
    // Moves the progress display (slider) of a window to `percent`.
    virtual void setProgress(int dialogId, int percent) = 0;

    // Menu item state; submenus are items too.
    virtual void enableMenuItem(int itemId, bool enable) = 0;
    virtual void checkMenuItem(int itemId, bool check) = 0;
    // The frame title and its window-list entry.
    virtual void setTitle(const std::string& title) = 0;
    // The three status fields below the plot (windows 4, 5, 6).
    virtual void setStatusTexts(const std::string& controlText, const std::string& addText1,
                                const std::string& addText2) = 0;
    // Asks for a repaint of the client area; the window layer calls Workbench::paintEnded()
    // after drawing.
    virtual void repaint() = 0;
    // Shows a help panel (0 = the index, -1 = general help, -2 = help on using help).
    virtual void showHelp(int panel) = 0;

    // Starts a program detached with an argument list (never through a command interpreter).
    // Returns false when it cannot be started.
    virtual bool startProgram(const std::string& program,
                              const std::vector<std::string>& arguments) = 0;

    // The plot library and the Poincare-map windows. GetPointMemory after every new series
    // (the point buffer for Header->Size points); Init3DPlot before a 3-D view is first drawn
    // and after each resize while one is shown (`data` is the Header->Size x Header->ndim
    // matrix shown); Poincare_init when a map mode is selected and on every resize while it is
    // shown; KillPoincare when the mode is left. GetPointMemory answers false when the point
    // buffer's memory cannot be had.
    virtual bool GetPointMemory(PLOTDATA& plotData) = 0;
    virtual void Init3DPlot(const double* data, PLOTDATA& plotData) = 0;
    virtual void Poincare_init(POINCARE& poincare) = 0;
    virtual void KillPoincare(POINCARE& poincare) = 0;
};

}  // namespace kov
