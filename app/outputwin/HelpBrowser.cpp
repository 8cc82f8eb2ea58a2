/*
 * Shows the HTML help pages in a window with its own history, opened at the page and anchor a
 * panel number maps to. HelpConnection looks for the help folder once, at construction; without
 * one, showHelp() returns early. Otherwise the window is created at the first request and reused,
 * moving under the widget that has to own it before showPanel() loads the page.
 */
#include "HelpBrowser.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "HelpTable.h"

namespace kov {

HelpBrowser::HelpBrowser(std::filesystem::path folder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_folder(std::move(folder)) {
    setObjectName(QStringLiteral("help"));
    setWindowTitle(tr("Help of Kovalin"));
    m_browser = new QTextBrowser(this);
    m_browser->setOpenLinks(true);
    m_browser->setSearchPaths({QString::fromStdString(m_folder.string())});
    auto* back = new QPushButton(tr("Back"), this);
    auto* forward = new QPushButton(tr("Forward"), this);
    auto* index = new QPushButton(tr("Index"), this);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(index, &QPushButton::clicked, this, [this] { showPanel(kHelpIndex); });
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    // No history exists yet, so both start disabled; the availability signals connected above
    // switch them from then on.
    back->setEnabled(false);
    forward->setEnabled(false);
    auto* row = new QHBoxLayout;
    row->addWidget(back);
    row->addWidget(forward);
    row->addWidget(index);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_browser, 1);
    resize(720, 600);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    close->setContext(Qt::WindowShortcut);
    // Closing only hides the window, since it isn't set to delete itself, so a later request can
    // show it again.
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

void HelpBrowser::showPanel(int panel) {
    const QString page = QString::fromStdString(HelpPageFor(panel));
    const qsizetype hash = page.indexOf('#');
    // The anchor is split off first because fromLocalFile() takes '#' as part of the file name.
    // For "a.html#b" hash is 6: left(6) gives "a.html" and mid(7) gives "b".
    QUrl url = QUrl::fromLocalFile(
        QString::fromStdString((m_folder / page.left(hash < 0 ? page.size() : hash).toStdString())
                                   .string()));
    if (hash >= 0) {
        url.setFragment(page.mid(hash + 1));
    }
    m_browser->setSource(url);
    show();
    raise();
    activateWindow();
}

HelpConnection::HelpConnection(const std::filesystem::path& programFolder, QWidget* owner)
    : m_folder(FindHelpFolder(programFolder)), m_owner(owner) {
    if (!available()) {
        // Created on the heap because open() returns at once; the box deletes itself when closed.
        auto* box = new QMessageBox(QMessageBox::Warning, QObject::tr("Kovalin"),
                                    QObject::tr("No Module KOV.HLP"), QMessageBox::Ok, owner);
        box->setObjectName(QStringLiteral("nohelp"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
}

void HelpConnection::showHelp(int panel) {
    if (!available()) {
        return;
    }
    // Over a modal dialog the help belongs to that dialog: it stays above it and takes input,
    // which the dialog would otherwise block.
    QWidget* modal = QApplication::activeModalWidget();
    // The test against m_window keeps the help window from becoming its own parent.
    QWidget* owner = modal != nullptr && modal != m_window ? modal : m_owner;
    if (!m_window) {
        m_window = new HelpBrowser(m_folder, owner);
    } else if (m_window->parentWidget() != owner) {
        // setParent() hides the window, and without Qt::Window it would be embedded in the owner;
        // showPanel() shows it again.
        m_window->setParent(owner, Qt::Window);
    }
    m_window->showPanel(panel);
}

}  // namespace kov
