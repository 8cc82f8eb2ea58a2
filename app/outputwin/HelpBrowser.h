#pragma once

// The help window "Help of Kovalin": the HTML help pages in a text browser, opened at a help
// panel's page and anchor.

#include <QPointer>
#include <QWidget>
#include <filesystem>

class QTextBrowser;

namespace kov {

class HelpBrowser : public QWidget {
    Q_OBJECT
public:
    // `folder`: the help pages (FindHelpFolder).
    explicit HelpBrowser(std::filesystem::path folder, QWidget* parent = nullptr);

    // Shows panel `panel` (0 index, -1 general help, -2 using help, a panel number).
    void showPanel(int panel);
    QTextBrowser* browser() const { return m_browser; }

private:
    std::filesystem::path m_folder;
    QTextBrowser* m_browser;
};

// The help of the main window: a browser on the folder found beside `programFolder`, or, when
// there is none, the message "No Module KOV.HLP" (window-modal, not waited for) and help
// commands that do nothing. Help asked for over a modal dialog opens above that dialog.
class HelpConnection {
public:
    HelpConnection(const std::filesystem::path& programFolder, QWidget* owner);

    bool available() const { return !m_folder.empty(); }
    // Shell::showHelp.
    void showHelp(int panel);
    HelpBrowser* window() const { return m_window; }

private:
    std::filesystem::path m_folder;
    QWidget* m_owner;
    QPointer<HelpBrowser> m_window;  // gone with the dialog it was shown over
};

}  // namespace kov
