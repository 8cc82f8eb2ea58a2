// Choosing a macro file and starting the text editor on one.

#include <cstring>
#include <optional>
#include <string>

#include "kovrexx.h"

namespace kov {

namespace {

// A program that cannot be started is reported by a beep alone; the callers return 0 either way.
void startEditor(REXXSTRUCT* pKovRexx, const std::string& Editor, const std::string& file) {
    if (pKovRexx->pShell->startProgram(Editor, {file})) {
        return;
    }
    pKovRexx->pShell->beep(1000, 1000);
}

}  // namespace

int GetRexxFile(REXXSTRUCT* pKovRexx, const std::string& MacroPath) {
    if (pKovRexx == nullptr || pKovRexx->pShell == nullptr) {
        return 1;
    }
    const bool endsWithSeparator = !MacroPath.empty() && MacroPath.back() == '/';
    const std::string initial = MacroPath + (endsWithSeparator ? "*.cmd" : "/*.cmd");
    const std::optional<std::string> chosen =
        pKovRexx->pShell->fileDialog("Open a REXX File", initial, false);
    // A path too long for the record is treated like a cancelled dialog: the result is 1 and
    // RunFile keeps its content.
    if (!chosen || chosen->size() >= kRexxTextSize) {
        return 1;
    }
    // memcpy copies no terminating zero; the zeros laid down here supply it and also remove the
    // tail of a longer earlier path.
    std::memset(pKovRexx->RunFile, 0, sizeof pKovRexx->RunFile);
    std::memcpy(pKovRexx->RunFile, chosen->data(), chosen->size());
    return 0;
}

int EditRexxFile(REXXSTRUCT* pKovRexx, const std::string& MacroPath, const std::string& Editor) {
    if (pKovRexx == nullptr || pKovRexx->pShell == nullptr) {
        return 0;
    }
    // Cleared before the dialog, so that a cancelled choice leaves RunFile empty and not naming
    // the previous macro.
    std::memset(pKovRexx->RunFile, 0, sizeof pKovRexx->RunFile);
    if (GetRexxFile(pKovRexx, MacroPath) != 0) {
        return 0;
    }
    startEditor(pKovRexx, Editor, pKovRexx->RunFile);
    return 0;
}

int NewRexxFile(REXXSTRUCT* pKovRexx, const std::string& Editor) {
    if (pKovRexx == nullptr || pKovRexx->pShell == nullptr) {
        return 0;
    }
    // RunFile stays empty here, because the new file has no chosen path yet; the editor just
    // receives the name "NewFile".
    std::memset(pKovRexx->RunFile, 0, sizeof pKovRexx->RunFile);
    startEditor(pKovRexx, Editor, "NewFile");
    return 0;
}

}  // namespace kov
