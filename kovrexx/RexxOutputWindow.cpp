/*
 * Holds the output window's state and answers the macro thread, which blocks on hevMle after each
 * request it posts. Messages come in through RexxOutputSlot::deliver and reach handle, which
 * appends text, enables the buttons or passes a command on. hwndRexx is the shared sign that a
 * window exists: the constructor sets it, close or the destructor zeroes it, and the macro side
 * tests it before posting.
 */
#include "RexxOutputWindow.h"

#include "AtomicFile.h"
#include "DataDir.h"

namespace kov {

RexxOutputWindow::RexxOutputWindow(REXXSTRUCT& rexx, EventSemaphore& hevMle, Rect saveButton,
                                   Effects effects)
    : m_rexx(rexx), m_hevMle(hevMle), m_saveButton(saveButton), m_effects(std::move(effects)) {
    m_rexx.hwndRexx = kRexxOutputWindow;
}

RexxOutputWindow::~RexxOutputWindow() {
    if (!closed()) {
        m_rexx.hwndRexx = 0;
    }
}

RexxOutputWindow::Layout RexxOutputWindow::layout(int cx, int cy, int titleBar) const {
    const int bx = m_saveButton.cx;
    const int by = m_saveButton.cy;
    const int py = m_saveButton.y;
    Layout l;
    // With a button place of y 10, 60 x 20, and a 400 x 300 frame with a title bar of 20, the text
    // starts at y 50 and is 220 high, ending 10 below the title bar. Help, Copy and Save get x
    // 320, 250 and 180, so 10 lies between neighbours.
    l.edit = {10, py + by + 20, cx - 20, cy - (py + by + 30) - titleBar};
    l.help = {cx - bx - 20, py, bx, by};
    l.copy = {cx - 2 * bx - 30, py, bx, by};
    l.save = {cx - 3 * bx - 40, py, bx, by};
    return l;
}

void RexxOutputWindow::painted() {
    if (m_firstPaint) {
        m_firstPaint = false;
        m_hevMle.post();
    }
}

void RexxOutputWindow::handle(const Message& m) {
    if (m.msg == kRexxMsgAppend) {
        // The text must be taken before the post: once woken, the macro thread may overwrite
        // MleText with its next line.
        m_text += m_rexx.MleText;
        m_hevMle.post();
    } else if (m.msg == kRexxMsgEnded) {
        m_buttonsEnabled = true;
    } else if (m.msg == kRexxWmCommand) {
        command(static_cast<int>(m.mp1));
    }
}

void RexxOutputWindow::command(int id) {
    switch (id) {
        case kRexxWinClose:
            close(1);
            m_hevMle.post();
            break;
        case kRexxWinEsc:
            close(0);
            break;
        case kRexxWinSave:
            save();
            m_hevMle.post();
            break;
        case kRexxWinCopy:
            if (m_effects.copyToClipboard) {
                m_effects.copyToClipboard(m_text);
            }
            m_hevMle.post();
            break;
        case kRexxWinHelp:
            if (m_effects.showReference) {
                m_effects.showReference();
            }
            break;
        default:
            break;
    }
}

void RexxOutputWindow::close(int result) {
    if (closed()) {
        return;
    }
    m_result = result;
    m_rexx.hwndRexx = 0;
}

void RexxOutputWindow::save() {
    std::string reason;
    if (WriteFileReplacing(TracePath("KOV.LOG"), m_text, reason)) {
        return;
    }
    // Cleared before command() posts hevMle, so the woken macro thread already sees the failure.
    m_rexx.ReturnFlag = 0;
    if (m_effects.saveFailed) {
        m_effects.saveFailed(reason);
    }
}

bool RexxOutputSlot::open(RexxOutputWindow::Rect saveButton, RexxOutputWindow::Effects effects) {
    if (m_window && !m_window->closed()) {
        // No first paint will follow for a window already open, so the waiting macro is released
        // here.
        m_hevMle.post();
        return false;
    }
    m_window.reset();
    m_window.emplace(m_rexx, m_hevMle, saveButton, std::move(effects));
    return true;
}

void RexxOutputSlot::deliver(const Message& m) {
    if (m_window && !m_window->closed()) {
        m_window->handle(m);
        return;
    }
    // The window went while the macro posted to it; WM_USER+11 waits for nothing.
    if (m.msg != kRexxMsgEnded) {
        m_hevMle.post();
    }
}

void RexxOutputSlot::closed() { m_window.reset(); }

}  // namespace kov
