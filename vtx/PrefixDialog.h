#pragma once

#include <QDialog>

class QLineEdit;

namespace vtx {

// Dialog 12500 "Change Filename Prefix": entry field 12501 (at most 256 characters) showing the
// prefix.
class PrefixDialog : public QDialog {
    Q_OBJECT
public:
    PrefixDialog(const QString& prefix, QWidget* parent);
    QString prefix() const;

private:
    QLineEdit* m_entry;
};

}  // namespace vtx
