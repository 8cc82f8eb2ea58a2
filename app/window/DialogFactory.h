#pragma once

#include <QPointer>
#include <any>
#include <cstdio>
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

// A builder from build(parent, record, shell) over the record's own type; a record of another
// type builds nothing, with a line on standard error.
template <class R, class Build>
DialogBuilder TypedDialog(int dialogId, Build build) {
    return [dialogId, build](QWidget* parent, std::any& record,
                             Shell& shell) -> std::unique_ptr<KovDialog> {
        R* r = std::any_cast<R>(&record);
        if (r == nullptr) {
            std::fprintf(stderr, "kov: dialog %d got a record of another type\n", dialogId);
            return nullptr;
        }
        return build(parent, *r, shell);
    };
}

// A dialog built by another window library on a copy of the record: `create` builds it (or
// nothing for a record of the wrong type), `take` returns the edited record after OK. Such a
// dialog checks its input itself; run() passes it no check.
struct RecordDialogBuilder {
    std::function<QDialog*(QWidget* parent, const std::any& record, Shell& shell)> create;
    std::function<std::any(QDialog* dialog)> take;
};

// The modal dialogs by id, each registered once. Adding a dialog is one add() call.
class DialogFactory {
public:
    void add(int dialogId, DialogBuilder builder) {
        m_recordBuilders.erase(dialogId);
        m_runners.erase(dialogId);
        m_builders[dialogId] = std::move(builder);
    }
    void add(int dialogId, RecordDialogBuilder builder) {
        m_builders.erase(dialogId);
        m_runners.erase(dialogId);
        m_recordBuilders[dialogId] = std::move(builder);
    }
    // A dialog that runs itself on its record (the output dialogs); true on OK.
    using DialogRunner = std::function<bool(QWidget* parent, std::any& record)>;
    void addRunner(int dialogId, DialogRunner runner) {
        m_builders.erase(dialogId);
        m_recordBuilders.erase(dialogId);
        m_runners[dialogId] = std::move(runner);
    }
    bool has(int dialogId) const {
        return m_builders.count(dialogId) != 0 || m_recordBuilders.count(dialogId) != 0 ||
               m_runners.count(dialogId) != 0;
    }

    // Runs dialog `dialogId` modally on `record`; true on OK. An id without a builder answers
    // Cancel with a line on standard error.
    bool run(int dialogId, QWidget* parent, std::any& record, Shell& shell,
             const Shell::DialogCheck& check = {});

    // The open modal dialog of that id, or none.
    KovDialog* open(int dialogId) const;

private:
    bool runRecordDialog(const RecordDialogBuilder& builder, QWidget* parent, std::any& record,
                         Shell& shell);

    std::map<int, DialogBuilder> m_builders;
    std::map<int, RecordDialogBuilder> m_recordBuilders;
    std::map<int, DialogRunner> m_runners;
    std::map<int, QPointer<KovDialog>> m_open;
};

// The dialogs of the workbench's own commands (save, preferences, parameter windows, flow,
// statistics, information).
void RegisterWorkbenchDialogs(DialogFactory& factory);
// The parameter windows of the reference estimators (5001 ... 5005).
void RegisterEstimatorDialogs(DialogFactory& factory);

}  // namespace kov
