#pragma once

// The logic of the macro output window "Kovalin REXX Output" (dialog 3100): its layout for a
// size, the first-paint handshake, Save/Copy enabling and what posts "\SEM32\REXXMLE". The
// window layer renders it (3101 the read-only text, 1 Close, 3102 Save, 3103 Copy, 3104 Help)
// and forwards what arrives; no window system is needed here.

#include <functional>
#include <optional>
#include <string>

#include "EventSemaphore.h"
#include "MessageQueue.h"
#include "kovrexx.h"

namespace kov {

// The window number macros post to while the output window exists.
inline constexpr int kRexxOutputWindow = 3100;
inline constexpr int kRexxWinEsc = 2;
inline constexpr int kRexxWinHelp = 3104;

class RexxOutputWindow {
public:
    // A control's place with its lower left corner at (x, y), y counted upwards.
    struct Rect {
        int x = 0;
        int y = 0;
        int cx = 0;
        int cy = 0;
        bool operator==(const Rect&) const = default;
        // The same rectangle with y counted down from the top of an area `height` high.
        Rect topDown(int height) const { return {x, height - (y + cy), cx, cy}; }
    };
    struct Layout {
        Rect edit, save, copy, help;
    };
    // What the window layer does for a button or a message besides what this object does.
    struct Effects {
        std::function<void(const std::string&)> copyToClipboard;
        // Save failed: the reason for the message box.
        std::function<void(const std::string&)> saveFailed;
        // Help: the macro reference.
        std::function<void()> showReference;
    };

    // Creation: FirstPaint, the Save button's template place, hwndRexx set, Save/Copy off.
    RexxOutputWindow(REXXSTRUCT& rexx, EventSemaphore& hevMle, Rect saveButton, Effects effects);
    // A window that goes without Close or Esc still clears hwndRexx.
    ~RexxOutputWindow();
    RexxOutputWindow(const RexxOutputWindow&) = delete;
    RexxOutputWindow& operator=(const RexxOutputWindow&) = delete;

    // The controls for a frame of cx x cy with a title bar `titleBar` high; Close keeps its
    // template place.
    Layout layout(int cx, int cy, int titleBar) const;
    // The end of a paint: the first one tells the macro that the window is there.
    void painted();
    // A message for the window: append (WM_USER+10), ended (WM_USER+11) or a command.
    void handle(const Message& m);
    // A button (1 Close, 2 Esc, 3102 Save, 3103 Copy, 3104 Help).
    void command(int id);

    const std::string& text() const { return m_text; }
    bool saveEnabled() const { return m_buttonsEnabled; }
    bool copyEnabled() const { return m_buttonsEnabled; }
    bool closed() const { return m_result.has_value(); }
    // 1 after Close, 0 after Esc.
    std::optional<int> result() const { return m_result; }

private:
    void close(int result);
    void save();

    REXXSTRUCT& m_rexx;
    EventSemaphore& m_hevMle;
    Rect m_saveButton;
    Effects m_effects;
    bool m_firstPaint = true;
    bool m_buttonsEnabled = false;
    std::string m_text;
    std::optional<int> m_result;
};

// The one output window a macro can have: opens it for VISUALMODE ON (or raises the open one
// and answers at once), delivers the macro's messages, and answers a message for a window that
// has gone so the macro never waits for it.
class RexxOutputSlot {
public:
    RexxOutputSlot(REXXSTRUCT& rexx, EventSemaphore& hevMle) : m_rexx(rexx), m_hevMle(hevMle) {}

    // Command 618. True when a new window was made (the window layer shows it; its first paint
    // answers); false when one was open already (raise it; answered here).
    bool open(RexxOutputWindow::Rect saveButton, RexxOutputWindow::Effects effects);
    // A message posted to kRexxOutputWindow.
    void deliver(const Message& m);
    // The window layer's window was closed by any path: the logic goes too.
    void closed();

    RexxOutputWindow* window() { return m_window ? &*m_window : nullptr; }

private:
    REXXSTRUCT& m_rexx;
    EventSemaphore& m_hevMle;
    std::optional<RexxOutputWindow> m_window;
};

}  // namespace kov
