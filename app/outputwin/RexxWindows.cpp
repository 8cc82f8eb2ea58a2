/*
 * Keeps an output window on screen in step with a RexxOutputWindow logic object, and asks for one
 * line of input in a modal dialog. Messages and button clicks go to the logic first; refresh()
 * then copies its text and button states into the widgets. Once the logic reports closed, the
 * dialog hides and emits gone(), and RexxOutputWindows drops the dialog and frees the slot in a
 * later turn of the event loop.
 */
#include "RexxWindows.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kov {

namespace {

QPushButton* button(int id, const char* text, QWidget* parent) {
    auto* b = new QPushButton(QObject::tr(text), parent);
    b->setObjectName(QString::number(id));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press one.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

RexxOutputWindow::Rect RexxOutputDialog::saveButtonPlace(const QFontMetrics& fm) {
    // Dialog units: a quarter of the average character width, an eighth of its height.
    const int ux = fm.averageCharWidth();
    const int uy = fm.height();
    // Multiplying before dividing keeps the fractions of a unit. With an average width of 8 and a
    // height of 16 this gives 354, 20, 80 and 28 pixels.
    return {177 * ux / 4, 10 * uy / 8, 40 * ux / 4, 14 * uy / 8};
}

RexxOutputDialog::RexxOutputDialog(RexxOutputWindow& logic, QWidget* parent)
    : QDialog(parent), m_logic(logic) {
    setObjectName(QString::number(kRexxOutputWindow));
    setWindowTitle(tr("Kovalin REXX Output"));
    setSizeGripEnabled(true);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("3101"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPushButton* close = button(kRexxWinClose, "Close", this);
    m_save = button(kRexxWinSave, "Save", this);
    m_copy = button(kRexxWinCopy, "Copy", this);
    QPushButton* help = button(kRexxWinHelp, "Help", this);
    // The logic's arrangement: the text 10 from the sides, Close on the left, Save, Copy and
    // Help right-aligned with 10 between them.
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(close);
    row->addStretch(1);
    row->addWidget(m_save);
    row->addWidget(m_copy);
    row->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(m_text, 1);
    layout->addLayout(row);
    for (QPushButton* b : {close, m_save, m_copy, help}) {
        // button() stored the id as the object name, so the same loop can wire up all the buttons.
        const int id = b->objectName().toInt();
        connect(b, &QPushButton::clicked, this, [this, id] { command(id); });
    }
    const RexxOutputWindow::Rect save = saveButtonPlace(fontMetrics());
    // Uses the Save button as the scale from dialog units to pixels: at 80 x 28 pixels for 40 x 14
    // units, a window of 309 x 118 units becomes 618 x 236.
    resize(309 * save.cx / 40, 118 * save.cy / 14);
    refresh();
}

void RexxOutputDialog::handle(const Message& m) {
    // Remembered so that gone() is emitted only on the change from open to closed, not for a
    // message that reaches an already closed logic.
    const bool wasClosed = m_logic.closed();
    m_logic.handle(m);
    refresh();
    if (!wasClosed && m_logic.closed()) {
        hide();
        emit gone();
    }
}

void RexxOutputDialog::command(int id) {
    // The logic decides which ids close the window; this method only looks at closed() afterwards.
    m_logic.command(id);
    refresh();
    if (m_logic.closed()) {
        hide();
        emit gone();
    }
}

void RexxOutputDialog::refresh() {
    const std::string& text = m_logic.text();
    // m_shown counts the bytes of UTF-8 already inserted, not characters. With 120 shown and 150
    // in the logic, only the last 30 are decoded and appended. This relies on the text only
    // growing at its end.
    if (text.size() > m_shown) {
        // A cursor of its own leaves the user's selection in the widget alone while text is
        // appended.
        QTextCursor end(m_text->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QString::fromUtf8(text.data() + m_shown,
                                         static_cast<qsizetype>(text.size() - m_shown)));
        m_shown = text.size();
        m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
    }
    m_save->setEnabled(m_logic.saveEnabled());
    m_copy->setEnabled(m_logic.copyEnabled());
}

void RexxOutputDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    m_logic.painted();
}

// QDialog calls reject() on Escape. Sending it through command() lets the logic close too, instead
// of only hiding the dialog.
void RexxOutputDialog::reject() { command(kRexxWinEsc); }

void RexxOutputDialog::closeEvent(QCloseEvent* event) {
    // Closing by the frame arrives here with the logic still open. If it has closed already, a
    // second command would emit gone() again.
    if (!m_logic.closed()) {
        command(kRexxWinEsc);
    }
    event->accept();
}

RexxOutputWindows::RexxOutputWindows(REXXSTRUCT& rexx, EventSemaphore& hevMle,
                                     std::function<void()> showReference, QWidget* owner)
    : m_slot(rexx, hevMle), m_showReference(std::move(showReference)), m_owner(owner) {}

RexxOutputWindows::~RexxOutputWindows() {
    // The dialog holds a reference to the logic in the slot, so it is destroyed before the slot is
    // closed.
    delete m_dialog;
    m_slot.closed();
}

void RexxOutputWindows::open() {
    RexxOutputWindow::Effects effects;
    effects.copyToClipboard = [](const std::string& text) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    };
    effects.saveFailed = [this](const std::string& reason) {
        QMessageBox::warning(m_dialog, tr("Kovalin REXX Output"),
                             tr("Can't write KOV.LOG: %1").arg(QString::fromStdString(reason)));
    };
    effects.showReference = m_showReference;
    // A window closed a moment ago goes first: its logic is replaced now.
    gone();
    const QFontMetrics fm = m_owner ? m_owner->fontMetrics() : QFontMetrics(QApplication::font());
    // A false result means a window is open already: it is brought to the front and the new
    // effects are not put to use here.
    if (!m_slot.open(RexxOutputDialog::saveButtonPlace(fm), std::move(effects))) {
        m_dialog->show();
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    // Parent and owner the desktop, as the template says: a window of its own.
    m_dialog = new RexxOutputDialog(*m_slot.window(), nullptr);
    // Queued, so that the slot is not closed while the dialog is still inside the handler that
    // emitted the signal.
    connect(m_dialog, &RexxOutputDialog::gone, this, &RexxOutputWindows::gone,
            Qt::QueuedConnection);
    m_dialog->show();
}

void RexxOutputWindows::deliver(const Message& m) {
    // An open dialog gets the message itself so that its widgets are refreshed; otherwise the slot
    // handles it alone.
    if (m_dialog && m_slot.window() && !m_slot.window()->closed()) {
        m_dialog->handle(m);
    } else {
        m_slot.deliver(m);
    }
}

void RexxOutputWindows::gone() {
    // May run twice for one closing, directly from open() and then from the queued signal. The
    // second run finds no dialog, or a new one whose logic is open, and does nothing.
    if (m_dialog && m_slot.window() && m_slot.window()->closed()) {
        m_dialog->deleteLater();
        m_dialog = nullptr;
        m_slot.closed();
    }
}

std::optional<std::string> RexxInputDialog(QWidget* parent, const std::string& prompt,
                                           const std::string& def) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("3700"));
    dialog.setWindowTitle(QObject::tr("Rexx Function Input"));
    auto* label = new QLabel(QString::fromStdString(prompt), &dialog);
    label->setObjectName(QStringLiteral("3701"));
    auto* entry = new QLineEdit(QString::fromStdString(def), &dialog);
    entry->setObjectName(QStringLiteral("3702"));
    // Counts UTF-16 units, not bytes: 255 letters "é" pass here but take 510 bytes in UTF-8, hence
    // the second limit below.
    entry->setMaxLength(255);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(entry);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // At most 255 bytes, never cutting a character in two: back up while the first byte left
    // out continues a character.
    QByteArray text = entry->text().toUtf8();
    if (text.size() > 255) {
        // text[255] is the first byte left out. If a two-byte character sits at 254 and 255, cut
        // moves back to 254 and the whole character is dropped.
        qsizetype cut = 255;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        text.truncate(cut);
    }
    // An empty entry confirmed with OK returns an empty string, which callers can tell from the
    // nullopt of Cancel.
    return text.toStdString();
}

}  // namespace kov
