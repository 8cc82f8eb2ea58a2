/*
 * Runs the modal dialog registered for an id and reports whether it ended with OK. Three kinds of
 * registration are tried in turn; since adding one kind erases the id from the others, at most one
 * can match.
 */
#include "DialogFactory.h"

#include <cstdio>

namespace kov {

bool DialogFactory::run(int dialogId, QWidget* parent, std::any& record, Shell& shell,
                        const Shell::DialogCheck& check) {
    if (const auto runner = m_runners.find(dialogId); runner != m_runners.end()) {
        return runner->second(parent, record);
    }
    if (const auto other = m_recordBuilders.find(dialogId); other != m_recordBuilders.end()) {
        return runRecordDialog(other->second, parent, record, shell);
    }
    const auto it = m_builders.find(dialogId);
    if (it == m_builders.end()) {
        std::fprintf(stderr, "kov: no dialog %d; answered Cancel\n", dialogId);
        return false;
    }
    std::unique_ptr<KovDialog> dialog = it->second(parent, record, shell);
    if (!dialog) {
        return false;
    }
    if (check) {
        // The check gets the address of the caller's record, which outlives the modal loop below.
        dialog->setCheck(check, &record);
    }
    // Dialogs can nest (1700 over 1300): the previous one of the same id comes back after.
    QPointer<KovDialog> previous = m_open[dialogId];
    m_open[dialogId] = dialog.get();
    const bool ok = dialog->exec() == QDialog::Accepted;
    // If 1300 opens a second 1300, open(1300) finds the inner one until it ends, then the outer
    // one again.
    m_open[dialogId] = previous;
    return ok;
}

bool DialogFactory::runRecordDialog(const RecordDialogBuilder& builder, QWidget* parent,
                                    std::any& record, Shell& shell) {
    std::unique_ptr<QDialog> dialog(builder.create(parent, record, shell));
    if (!dialog || dialog->exec() != QDialog::Accepted) {
        return false;
    }
    // The dialog worked on a copy, so the caller's record changes only here, after OK.
    record = builder.take(dialog.get());
    return true;
}

KovDialog* DialogFactory::open(int dialogId) const {
    const auto it = m_open.find(dialogId);
    return it == m_open.end() ? nullptr : it->second.data();
}

}  // namespace kov
