/*
 * Shows one text field filled with the current prefix. OK and Cancel only set the dialog's result,
 * so the caller runs the dialog, checks that result and then reads the text through prefix().
 */
#include "PrefixDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "Monitor.h"
#include "vtxdefs.h"

namespace vtx {

PrefixDialog::PrefixDialog(const QString& prefix, QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(IDD_PREFIX));
    setWindowTitle(QStringLiteral("Change Filename Prefix"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter the used prefix of filenames"), this));
    m_entry = new QLineEdit(prefix, this);
    m_entry->setObjectName(QString::number(IDE_PREFIX));
    // The limit also applies to the text already in the field: a longer prefix is cut to
    // kPrefixLength characters.
    m_entry->setMaxLength(static_cast<int>(kPrefixLength));
    m_entry->setMinimumWidth(40 * m_entry->fontMetrics().averageCharWidth());
    layout->addWidget(m_entry);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString PrefixDialog::prefix() const { return m_entry->text(); }

}  // namespace vtx
