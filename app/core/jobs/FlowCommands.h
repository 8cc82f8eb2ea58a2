#pragma once

// Flow generation in the workbench: "Calculate a ~Flow..." (205) with the "Differential
// Equation" dialog, "Startup ~Values..." (207), and the modal progress dialog "Create a time
// series" (1130), behind which the integration runs on a thread of its own.
//
// The window layer renders the three dialogs from their exchange records. Dialog 1300 calls
// DEQDIALOG::box->ok() when OK is pressed and stays open while it returns false, and calls
// box->more() for "MORE". Dialog 1130 is modal: the Stop button is
// Workbench::windowButton(1130, 2), and the dialog ends when its logic hides window 1130.

#include <string>

#include "CommandTable.h"
#include "Shell.h"
#include "flow.h"

namespace kov {

inline constexpr int DLG_DEQ = 1300;    // DEQDIALOG
inline constexpr int DLG_START = 1700;  // STARTDIALOG
inline constexpr int DLG_DGL = 1130;    // DGLDIALOG, modal

// Control ids of the progress dialog.
inline constexpr int ID_DGL_DONE = 1135;

class DeqDlgBox;

// Exchange record of the "Differential Equation" dialog: the texts of the entry fields 1301 ...
// 1306 and the logic behind its buttons.
struct DEQDIALOG {
    std::string xtext;
    std::string ytext;
    std::string ztext;
    std::string ndata;
    std::string accuracy;
    std::string time_step;
    DeqDlgBox* box = nullptr;
};

// Exchange record of the "Startup values" dialog: the texts of fields 1701, 1702, 1703.
struct STARTDIALOG {
    std::string XStart;
    std::string YStart;
    std::string ZStart;
};

// Exchange record of the progress dialog: what its fields show on opening (1132, 1131, 1133
// the formulas, 1134 the size, 1135 the percentage done).
struct DGLDIALOG {
    std::string xtext;
    std::string ytext;
    std::string ztext;
    std::string size;
    std::string done;
};

// StartDlgBox: the "Startup values" dialog on the start texts of `deq`. On OK each text is cut
// to 14 characters and kept with its value in startx, starty, startz; returns 1. Cancel
// changes nothing and returns 0.
int StartDlgBox(Shell& shell, DEQ& deq);

// DeqDlgBox: the logic of the "Differential Equation" dialog on `deq`, checked with `parser`.
class DeqDlgBox {
public:
    DeqDlgBox(Shell& shell, DEQ& deq, FormulaParser& parser)
        : m_shell(shell), m_deq(deq), m_parser(parser) {}

    // The texts the fields show on opening.
    DEQDIALOG fields();
    // OK: the six texts (formulas cut to 89 characters, settings to 29) go into DEQ whatever
    // the check says, then MakeSure. True closes the dialog. A missing y' or z' formula beeps
    // 400 Hz 100 ms and shows "This version supports only 3 dim. flows - Sorry !!!" (caption
    // "Kovalin:"); any other refusal only beeps.
    bool ok(const DEQDIALOG& edited);
    // Why the last OK was refused (MakeSure's reason), empty when it was accepted.
    const std::string& reason() const { return m_reason; }
    // MORE: the "Startup values" dialog over this one.
    void more() { StartDlgBox(m_shell, m_deq); }
    // Runs the dialog: 1 when OK was accepted, 0 on Cancel. After a refusal the dialog is shown
    // again with the texts as left; an answer that repeats the refused texts unchanged ends it
    // like Cancel, so a shell that cannot edit them does not ask forever.
    int run();

private:
    Shell& m_shell;
    DEQ& m_deq;
    FormulaParser& m_parser;
    std::string m_reason;
};

// Registers commands 205 and 207 and the progress dialog 1130.
void RegisterFlow(Registry& registry);

}  // namespace kov
