#pragma once

// "Page Setup" (1800), "Print Screen" (3500) and "Raytracer Output" (3800): each edits the
// record the core hands to Shell::dialog and renders the core's rules. Every control carries
// its id as objectName.

#include <QDialog>
#include <QWidget>
#include <any>

#include "OutputCommands.h"

class QComboBox;
class QLineEdit;
class QDoubleSpinBox;
class QSpinBox;

namespace kov {

// The page preview 1803: an 8 x 11 inch page with the plot's rectangle in the diagonal
// pattern.
class PagePreview : public QWidget {
    Q_OBJECT
public:
    explicit PagePreview(const PageSetupLogic& logic, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PageSetupLogic& m_logic;
};

class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    PageSetupDialog(PLOTDATA& record, QWidget* parent = nullptr);
    void accept() override;

private:
    void changed();

    PLOTDATA& m_record;
    PageSetupLogic m_logic;
    QDoubleSpinBox* m_height;
    QDoubleSpinBox* m_width;
    PagePreview* m_preview;
};

class PrintScreenDialog : public QDialog {
    Q_OBJECT
public:
    PrintScreenDialog(PRINTDIALOG& record, QWidget* parent = nullptr);
    void accept() override;

private:
    PRINTDIALOG& m_record;
    QComboBox* m_queues;
    QSpinBox* m_copies;
};

class RaytracerDialog : public QDialog {
    Q_OBJECT
public:
    RaytracerDialog(RAYTRACEDIALOG& record, QWidget* parent = nullptr);
    void accept() override;

private:
    RAYTRACEDIALOG& m_record;
    QLineEdit* m_file;
};

// True for the dialog ids above.
bool IsOutputDialog(int dialogId);
// Runs dialog `dialogId` modally on `record` (its type as kovdefs.h names it); true on OK.
bool RunOutputDialog(int dialogId, std::any& record, QWidget* parent);

}  // namespace kov
