#pragma once

#include <string>

namespace kov {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Error, Warning, Information, Question };
enum class MsgAnswer { Ok, Cancel, Yes, No };

// Kinds of the system's alarm sound.
enum class AlarmKind { Note, Warning, Error };

// Everything the workbench shows to or asks of the user. The window layer implements it with
// widgets; HeadlessShell answers from a script and records every call for tests and kovcli.
class Shell {
public:
    virtual ~Shell() = default;

    // A movable message box owned by the desktop; returns the button pressed.
    virtual MsgAnswer messageBox(const std::string& caption, const std::string& text,
                                 MsgButtons buttons, MsgIcon icon) = 0;
    // Plays the pitch (Hz) for the duration (ms), as the original DosBeep did.
    virtual void beep(int frequencyHz, int durationMs) = 0;
    virtual void alarm(AlarmKind kind) = 0;
};

}  // namespace kov
