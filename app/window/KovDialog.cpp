/*
 * Runs modal dialogs whose controls are copied into a record on OK, and supplies helpers that
 * build those controls. A caller fills body(), sets the callbacks and adds the buttons; OK then
 * passes through collect, check and either the refusal callback or the closing. Ids kept as
 * decimal objectNames tie the parts together, since button() finds its result by that name.
 */
#include "KovDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kov {

namespace {

// A spin box that refuses a typed value outside its limits with the input beep instead of
// clamping it silently; arrows and Page keys step by 1 and 5.
class LimitedSpinBox : public QSpinBox {
public:
    LimitedSpinBox(Shell& shell, QWidget* parent) : QSpinBox(parent), m_shell(shell) {}

protected:
    QValidator::State validate(QString& input, int& pos) const override {
        const QValidator::State state = QSpinBox::validate(input, pos);
        // An intermediate state stays silent: with limits 10 to 60, a typed 5 may still become 50,
        // while 70 is invalid and beeps.
        if (state == QValidator::Invalid) {
            m_shell.beep(400, 100);
        }
        return state;
    }

private:
    Shell& m_shell;
};

}  // namespace

QString IdName(int id) { return QString::number(id); }

KovDialog::KovDialog(int dialogId, const QString& title, QWidget* parent)
    : QDialog(parent), m_dialogId(dialogId), m_body(new QVBoxLayout(this)) {
    setObjectName(IdName(dialogId));
    setWindowTitle(title);
    setModal(true);
}

void KovDialog::addButtons(std::initializer_list<std::pair<int, const char*>> buttons, int okId,
                           std::function<void(int)> clicked) {
    m_okId = okId;
    auto* row = new QHBoxLayout;
    for (const auto& [id, text] : buttons) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(IdName(id));
        // The OK test comes first, so passing 2 as okId makes that button accept. The other
        // buttons give up autoDefault so that Enter stays with OK.
        if (id == okId) {
            b->setDefault(true);
            connect(b, &QPushButton::clicked, this, &KovDialog::accept);
        } else if (id == 2) {
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, &KovDialog::reject);
        } else {
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, [clicked, id = id] {
                if (clicked) {
                    clicked(id);
                }
            });
        }
        row->addWidget(b);
    }
    row->addStretch();
    m_body->addLayout(row);
}

QPushButton* KovDialog::button(int id) const {
    // Direct children suffice because addButtons parents its buttons to the dialog; the result is
    // null for an unknown id.
    return findChild<QPushButton*>(IdName(id), Qt::FindDirectChildrenOnly);
}

// The record is already written when the check runs, so a refusal leaves the new values in it.
// Without a record the check is skipped.
void KovDialog::accept() {
    if (m_collect) {
        m_collect();
    }
    if (m_check && m_record != nullptr && !m_check(*m_record)) {
        if (m_refused) {
            m_refused();
        }
        return;
    }
    QDialog::accept();
}

void KovDialog::reject() {
    if (m_rejectHandler) {
        // The dialog stays open unless the handler closes it. It must use done() for that, as
        // reject() would come back here.
        m_rejectHandler();
    } else {
        QDialog::reject();
    }
}

QLabel* AddLabel(QBoxLayout* layout, const QString& text, int id) {
    auto* label = new QLabel(text);
    if (id != 0) {
        label->setObjectName(IdName(id));
    }
    layout->addWidget(label);
    return label;
}

QLineEdit* AddEntry(QBoxLayout* layout, const QString& label, int id, const std::string& text,
                    int maxLength) {
    if (!label.isEmpty()) {
        AddLabel(layout, label);
    }
    auto* edit = new QLineEdit(QString::fromStdString(text));
    edit->setObjectName(IdName(id));
    if (maxLength > 0) {
        // Text longer than the limit is cut, including the initial text set above.
        edit->setMaxLength(maxLength);
    }
    layout->addWidget(edit);
    return edit;
}

QGroupBox* AddGroup(QBoxLayout* layout, const QString& title, int id, QBoxLayout*& inner) {
    auto* group = new QGroupBox(title);
    if (id != 0) {
        group->setObjectName(IdName(id));
    }
    inner = new QVBoxLayout(group);
    layout->addWidget(group);
    return group;
}

QSpinBox* AddSpin(QBoxLayout* layout, const QString& label, int id, int low, int high, int value,
                  Shell& shell) {
    auto* row = new QHBoxLayout;
    if (!label.isEmpty()) {
        row->addWidget(new QLabel(label));
    }
    auto* spin = new LimitedSpinBox(shell, nullptr);
    spin->setObjectName(IdName(id));
    // The range goes first: under the default 0 to 99 a value of 500 would be clamped to 99.
    spin->setRange(low, high);
    spin->setValue(value);
    row->addWidget(spin);
    layout->addLayout(row);
    return spin;
}

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace kov
