#pragma once

// The macro windows: "Kovalin REXX Output" (3100) renders a RexxOutputWindow and forwards its
// buttons; "Rexx Function Input" (3700) is RexxHost's input dialog.

#include <QDialog>
#include <optional>
#include <string>

#include "RexxOutputWindow.h"

class QPlainTextEdit;
class QPushButton;

namespace kov {

class RexxOutputDialog : public QDialog {
    Q_OBJECT
public:
    // Shows `logic`; the logic must outlive the dialog's visible life. The window layer calls
    // handle() for every message posted to kRexxOutputWindow.
    RexxOutputDialog(RexxOutputWindow& logic, QWidget* parent = nullptr);

    void handle(const Message& m);

    // The template place of the Save button (177,10 40 x 14 dialog units) in pixels, with y
    // counted up from the bottom, for the logic's layout.
    static RexxOutputWindow::Rect saveButtonPlace(const QWidget& reference);

signals:
    // The window went by Close, Esc, the frame or VISUALMODE OFF; the logic may go now.
    void gone();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void command(int id);
    void refresh();

    RexxOutputWindow& m_logic;
    QPlainTextEdit* m_text;
    QPushButton* m_save;
    QPushButton* m_copy;
    std::size_t m_shown = 0;
};

// The "Rexx Function Input" dialog: the prompt, the default, the entered text (at most 255
// bytes) or none when cancelled.
std::optional<std::string> RexxInputDialog(QWidget* parent, const std::string& prompt,
                                           const std::string& def);

}  // namespace kov
