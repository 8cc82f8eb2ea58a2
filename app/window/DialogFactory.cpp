#include "DialogFactory.h"

#include <cstdio>

namespace kov {

bool DialogFactory::run(int dialogId, QWidget* parent, std::any& record, Shell& shell,
                        const Shell::DialogCheck& check) {
    if (const auto runner = m_runners.find(dialogId); runner != m_runners.end()) {
        return runner->second(parent, record);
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
        dialog->setCheck(check, &record);
    }
    // Dialogs can nest (1700 over 1300): the previous one of the same id comes back after.
    QPointer<KovDialog> previous = m_open[dialogId];
    m_open[dialogId] = dialog.get();
    const bool ok = dialog->exec() == QDialog::Accepted;
    m_open[dialogId] = previous;
    return ok;
}

KovDialog* DialogFactory::open(int dialogId) const {
    const auto it = m_open.find(dialogId);
    return it == m_open.end() ? nullptr : it->second.data();
}

}  // namespace kov
