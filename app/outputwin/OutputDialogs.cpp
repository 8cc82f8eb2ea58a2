/*
 * Builds three modal dialogs over records owned by the caller. Each constructor fills its controls
 * from the record, and accept() writes the edited values back before closing, so Cancel skips that
 * step. RunOutputDialog() picks the dialog by id, takes the typed record out of the std::any and
 * edits it in place. Page Setup also keeps a PageSetupLogic between its boxes and the record,
 * which the preview draws from.
 */
#include "OutputDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "kovdefs.h"

namespace kov {

namespace {

QDialogButtonBox* okCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    // accept() is virtual, so OK reaches the override of the concrete dialog and its write-back,
    // though the connection names QDialog.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QSpinBox* spinBox(int id, int low, int high, int value, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::number(id));
    // The range goes before the value: a new spin box stops at 99, so a value of 256 set first
    // would be cut to 99. A value outside low to high is moved to the nearer end.
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

// Inches from 1 to `high`, to hundredths.
QDoubleSpinBox* inchBox(int id, double high, double value, QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::number(id));
    // Decimals are set before the value, which is rounded to them when it is set.
    box->setDecimals(2);
    box->setSingleStep(0.25);
    box->setRange(1, high);
    box->setValue(value);
    return box;
}

void identify(QDialog* dialog, int id, const char* title) {
    dialog->setObjectName(QString::number(id));
    dialog->setWindowTitle(QString::fromUtf8(title));
}

}  // namespace

// Keeps a reference, not a copy, so a repaint picks up what the dialog last changed in the logic.
// The logic has to outlive every paint.
PagePreview::PagePreview(const PageSetupLogic& logic, QWidget* parent)
    : QWidget(parent), m_logic(logic) {
    setObjectName(QStringLiteral("1803"));
    setFixedSize(sizeHint());
}

QSize PagePreview::sizeHint() const {
    // One pixel more each way, because drawRect() with a one-pixel pen covers width + 1 by height
    // + 1 pixels; otherwise the right and bottom border would be clipped.
    return {PageSetupLogic::kPreviewWidth + 1, PageSetupLogic::kPreviewHeight + 1};
}

void PagePreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::black);
    p.drawRect(0, 0, PageSetupLogic::kPreviewWidth, PageSetupLogic::kPreviewHeight);
    const PREVIEWRECT r = m_logic.current();
    // The fill covers cx by cy pixels and the outline one more each way: with x = 5 and cx = 10
    // the fill ends at column 14 and the right edge is drawn at 15.
    p.fillRect(QRect(r.x, r.y, r.cx, r.cy), QBrush(Qt::black, Qt::BDiagPattern));
    p.drawRect(r.x, r.y, r.cx, r.cy);
}

PageSetupDialog::PageSetupDialog(PLOTDATA& record, QWidget* parent)
    : QDialog(parent), m_record(record), m_logic(record) {
    identify(this, DLG_PAGE, "Page Setup");
    // The start values come from m_logic, which the initializer list has already built from the
    // record.
    m_height = inchBox(1801, 9, m_logic.height(), this);
    m_width = inchBox(1802, 7, m_logic.width(), this);
    auto* sizes = new QFormLayout;
    sizes->addRow(tr("Height:"), m_height);
    sizes->addRow(tr("Width:"), m_width);
    sizes->addRow(new QLabel(tr("The unit is [inch]"), this));
    auto* group = new QGroupBox(tr("Page Setup - Preview"), this);
    m_preview = new PagePreview(m_logic, group);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_preview, 0, Qt::AlignCenter);
    auto* top = new QHBoxLayout;
    top->addLayout(sizes);
    top->addWidget(group);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(okCancel(this));
    // Connected last, when both boxes have their values and the preview exists, since changed()
    // uses all three.
    for (QDoubleSpinBox* box : {m_height, m_width}) {
        connect(box, &QDoubleSpinBox::valueChanged, this, &PageSetupDialog::changed);
    }
}

void PageSetupDialog::changed() {
    // Both sizes are passed whichever box changed, then read back through current() at the next
    // paint.
    m_logic.change(m_height->value(), m_width->value());
    m_preview->update();
}

void PageSetupDialog::accept() {
    // The record gets the sizes only here, so changes made while the dialog is open stay in
    // m_logic until OK.
    m_logic.apply(m_record);
    QDialog::accept();
}

PrintScreenDialog::PrintScreenDialog(PRINTDIALOG& record, QWidget* parent)
    : QDialog(parent), m_record(record) {
    identify(this, DLG_PRINT, "Print Screen");
    m_queues = new QComboBox(this);
    m_queues->setObjectName(QStringLiteral("3501"));
    for (const std::string& comment : record.Queues) {
        m_queues->addItem(QString::fromStdString(comment));
    }
    // Items are added in the order of Queues, so the combo index is also the index into that
    // vector. With no queues the index is -1, and accept() stores that in Selected.
    m_queues->setCurrentIndex(record.Selected);
    // A CopiesNum outside 1 to 256 shows as the nearer limit, and OK writes that back: 0 becomes
    // 1.
    m_copies = spinBox(3502, 1, 256, record.CopiesNum, this);
    auto* group = new QGroupBox(tr("Actual printer queue"), this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_queues);
    auto* copies = new QFormLayout;
    copies->addRow(tr("Number of copies :"), m_copies);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(copies);
    layout->addWidget(okCancel(this));
}

void PrintScreenDialog::accept() {
    m_record.Selected = m_queues->currentIndex();
    m_record.CopiesNum = m_copies->value();
    QDialog::accept();
}

RaytracerDialog::RaytracerDialog(RAYTRACEDIALOG& record, QWidget* parent)
    : QDialog(parent), m_record(record) {
    identify(this, DLG_RAYTRACER, "Raytracer Output");
    m_file = new QLineEdit(QString::fromStdString(record.FileName), this);
    m_file->setObjectName(QStringLiteral("3801"));
    m_file->setMaxLength(79);
    m_file->setMinimumWidth(m_file->fontMetrics().averageCharWidth() * 48);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Enter the povray source filename:"), this));
    layout->addWidget(m_file);
    layout->addWidget(okCancel(this));
}

void RaytracerDialog::accept() {
    // The edit field limits characters while substr() limits UTF-8 bytes, of which there can be
    // more; the record gets at most 79 bytes.
    m_record.FileName = m_file->text().toStdString().substr(0, 79);
    QDialog::accept();
}

// Has to list the same ids as the switch in RunOutputDialog(), which answers false for others.
bool IsOutputDialog(int dialogId) {
    return dialogId == DLG_PAGE || dialogId == DLG_PRINT || dialogId == DLG_RAYTRACER;
}

namespace {

template <class Dialog, class Record>
bool runOn(std::any& record, QWidget* parent) {
    // The pointer form of any_cast gives null instead of throwing when the any holds another type;
    // the match must be exact. The pointer leads into the any itself, so the caller sees the edits
    // there.
    Record* r = std::any_cast<Record>(&record);
    if (!r) {
        return false;
    }
    Dialog dialog(*r, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

// False can mean Cancel, an unknown id or a record of the wrong type; the caller can't tell these
// apart.
bool RunOutputDialog(int dialogId, std::any& record, QWidget* parent) {
    switch (dialogId) {
        case DLG_PAGE:
            return runOn<PageSetupDialog, PLOTDATA>(record, parent);
        case DLG_PRINT:
            return runOn<PrintScreenDialog, PRINTDIALOG>(record, parent);
        case DLG_RAYTRACER:
            return runOn<RaytracerDialog, RAYTRACEDIALOG>(record, parent);
        default:
            return false;
    }
}

}  // namespace kov
