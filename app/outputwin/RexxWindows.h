#pragma once

// The macro windows: "Kovalin REXX Output" (3100) renders a RexxOutputWindow and forwards its
// buttons; "Rexx Function Input" (3700) is RexxHost's input dialog.

#include <QDialog>
#include <functional>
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

    // The template place of the Save button (177,10 40 x 14 dialog units) in pixels of the
    // font, with y counted up from the bottom, for the logic's layout.
    static RexxOutputWindow::Rect saveButtonPlace(const QFontMetrics& fm);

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

// The output window of the window program: command 618 opens it (or raises the open one and
// answers at once), messages posted to kRexxOutputWindow arrive through deliver(), Save
// failures show a message box, Copy fills the clipboard and Help shows the macro reference.
class RexxOutputWindows : public QObject {
    Q_OBJECT
public:
    RexxOutputWindows(REXXSTRUCT& rexx, EventSemaphore& hevMle,
                      std::function<void()> showReference, QWidget* owner = nullptr);
    ~RexxOutputWindows() override;

    void open();
    void deliver(const Message& m);
    // The open window; none while closed.
    RexxOutputDialog* dialog() const { return m_dialog; }

private:
    void gone();

    RexxOutputSlot m_slot;
    std::function<void()> m_showReference;
    QWidget* m_owner;
    RexxOutputDialog* m_dialog = nullptr;
};

// The "Rexx Function Input" dialog: the prompt, the default, the entered text (at most 255
// bytes) or none when cancelled.
std::optional<std::string> RexxInputDialog(QWidget* parent, const std::string& prompt,
                                           const std::string& def);

}  // namespace kov
