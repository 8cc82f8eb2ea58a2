#pragma once

#include <QPointer>
#include <any>
#include <functional>
#include <map>
#include <memory>

#include "KovDialog.h"
#include "Shell.h"

class QWidget;

namespace kov {

// Builds a dialog on its record: the record holds what the dialog shows; the dialog's collect
// writes the user's values back into it on OK. `shell` serves beeps and message boxes of the
// dialog's own rules.
using DialogBuilder =
    std::function<std::unique_ptr<KovDialog>(QWidget* parent, std::any& record, Shell& shell)>;

// The modal dialogs by id. Adding a dialog is one add() call.
class DialogFactory {
public:
    void add(int dialogId, DialogBuilder builder) { m_builders[dialogId] = std::move(builder); }
    // A dialog that runs itself on its record (the output dialogs); true on OK.
    using DialogRunner = std::function<bool(QWidget* parent, std::any& record)>;
    void addRunner(int dialogId, DialogRunner runner) { m_runners[dialogId] = std::move(runner); }
    bool has(int dialogId) const {
        return m_builders.count(dialogId) != 0 || m_runners.count(dialogId) != 0;
    }

    // Runs dialog `dialogId` modally on `record`; true on OK. An id without a builder answers
    // Cancel with a line on standard error.
    bool run(int dialogId, QWidget* parent, std::any& record, Shell& shell,
             const Shell::DialogCheck& check = {});

    // The open modal dialog of that id, or none.
    KovDialog* open(int dialogId) const;

private:
    std::map<int, DialogBuilder> m_builders;
    std::map<int, DialogRunner> m_runners;
    std::map<int, QPointer<KovDialog>> m_open;
};

// The dialogs of the workbench's own commands (save, preferences, parameter windows, flow,
// statistics, information).
void RegisterWorkbenchDialogs(DialogFactory& factory);

}  // namespace kov
