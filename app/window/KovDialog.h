#pragma once

#include <QDialog>
#include <QString>
#include <any>
#include <functional>
#include <initializer_list>
#include <utility>

#include "Shell.h"

class QBoxLayout;
class QPushButton;
class QLabel;
class QLineEdit;
class QGroupBox;
class QSpinBox;

namespace kov {

// A modal dialog on a copy of a record. Its controls write the record when OK is pressed
// (collect); the optional check then decides whether the dialog may close. A refusal keeps it
// open with every control as the user left it. The dialog and each control carry their id as
// objectName.
class KovDialog : public QDialog {
    Q_OBJECT
public:
    KovDialog(int dialogId, const QString& title, QWidget* parent);

    int dialogId() const { return m_dialogId; }
    // Writes the controls into the record; run on OK before the check.
    void setCollect(std::function<void()> collect) { m_collect = std::move(collect); }
    void setCheck(Shell::DialogCheck check, std::any* record) {
        m_check = std::move(check);
        m_record = record;
    }

    // Run after the check refused an OK (to show why in the dialog).
    void setRefused(std::function<void()> refused) { m_refused = std::move(refused); }
    // Replaces Cancel, Esc and the title bar's close (a progress dialog's Stop).
    void setRejectHandler(std::function<void()> handler) { m_rejectHandler = std::move(handler); }

    // The dialog's main layout (vertical).
    QBoxLayout* body() const { return m_body; }
    // A row of buttons (id, text) at the bottom; id 1 (or `okId`) is OK and the default, id 2
    // is Cancel. Other ids call `clicked`.
    void addButtons(std::initializer_list<std::pair<int, const char*>> buttons, int okId = 1,
                    std::function<void(int)> clicked = {});
    // A button of the dialog by id.
    QPushButton* button(int id) const;

    void accept() override;
    void reject() override;

private:
    int m_dialogId;
    int m_okId = 1;
    QBoxLayout* m_body;
    std::function<void()> m_collect;
    Shell::DialogCheck m_check;
    std::any* m_record = nullptr;
    std::function<void()> m_refused;
    std::function<void()> m_rejectHandler;
};

// Small helpers for laying out dialogs; every control gets its id as objectName.
QString IdName(int id);
QLabel* AddLabel(QBoxLayout* layout, const QString& text, int id = 0);
QLineEdit* AddEntry(QBoxLayout* layout, const QString& label, int id, const std::string& text,
                    int maxLength);
QGroupBox* AddGroup(QBoxLayout* layout, const QString& title, int id, QBoxLayout*& inner);
// A spin box whose out-of-limit keystrokes are refused with the 400 Hz beep.
QSpinBox* AddSpin(QBoxLayout* layout, const QString& label, int id, int low, int high, int value,
                  Shell& shell);
std::string Text(const QLineEdit* edit);

}  // namespace kov
