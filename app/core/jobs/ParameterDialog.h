#pragma once

#include <optional>

#include "DialogInput.h"
#include "Shell.h"
#include "Workbench.h"

namespace kov {

// A modal parameter window whose OK is checked by `accept` (fields -> refusal or nothing). A
// refusal is shown in a message box (information icon) and the window stays open (a shell
// with checkedDialog) or is shown again with the values as the user left them. An OK that repeats just refused values unchanged is refused
// again and then ends the window as a cancel, so a shell that cannot edit the values cannot
// keep it open for ever. Returns true on an accepted OK.
template <class Fields, class Accept>
bool RunParameterDialog(Shell& shell, int dialogId, Fields fields, Accept accept) {
    std::any shown = fields;
    const std::optional<bool> kept =
        shell.checkedDialog(dialogId, shown, [&shell, &accept](std::any& record) {
            const Fields* edited = std::any_cast<Fields>(&record);
            if (edited == nullptr) {
                return false;
            }
            const std::optional<DialogRefusal> why = accept(*edited);
            if (why) {
                shell.messageBox(why->title, why->text, MsgButtons::Ok, MsgIcon::Information);
            }
            return !why;
        });
    if (kept) {
        return *kept;
    }
    std::optional<Fields> refused;
    for (;;) {
        if (!RunDialog(shell, dialogId, fields)) {
            return false;
        }
        const std::optional<DialogRefusal> why = accept(fields);
        if (!why) {
            return true;
        }
        shell.messageBox(why->title, why->text, MsgButtons::Ok, MsgIcon::Information);
        if (refused && *refused == fields) {
            return false;
        }
        refused = fields;
    }
}

}  // namespace kov
