#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QGridLayout;

namespace kov {

struct PREFERENCES;

// A status field below the plot: a sunken text.
class StatusField : public QLabel {
    Q_OBJECT
public:
    StatusField(int id, QWidget* parent);
};

// What the main window reports; the program forwards each to the workbench.
struct MainWindowHooks {
    std::function<void(int id)> command;
    std::function<void(int x, int y)> moved;  // left and bottom edges, bottom-left origin
    std::function<void(int cx, int cy)> sized;
    std::function<void(bool maximised)> stateChanged;
    std::function<void(int cx, int cy)> clientSized;
    std::function<void(const std::string& path)> dropped;
    std::function<void()> closing;
    std::function<void(int panel)> help;  // F1 with the help table's panel
    std::function<std::vector<std::string>()> recentFiles;  // newest first
};

// The main window: the menu of the menu table, the client area and the three status fields.
// Menu items carry their command id as objectName; a check mark shows only what the core set.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void setHooks(MainWindowHooks hooks) { m_hooks = std::move(hooks); }

    // The client area; the plot view replaces the placeholder. The window owns it.
    QWidget* clientWidget() const { return m_client; }
    void setClientWidget(QWidget* client);

    // Menu state by item or submenu id.
    void enableItem(int id, bool enable);
    void checkItem(int id, bool check);
    QAction* action(int id) const;
    QMenu* submenu(int id) const;
    // An item can be chosen: it and every menu above it are enabled.
    bool itemAvailable(int id) const;

    void setStatusTexts(const std::string& a, const std::string& b, const std::string& c);

    // Shows the window where the preferences place it: maximised when SizeFlag says so, else at
    // XPOS, YPOS (bottom edge from the screen's bottom) with XSIZE x YSIZE; a place off every
    // screen becomes 10, 10, 600 x 450.
    void placeAndShow(const PREFERENCES& pref);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenus();
    void triggered(int id);
    int acceleratorCommand(const QKeyEvent* key) const;
    // The desktop's standard keys (Open, Save, Print, Quit, Help) for the File and Help items.
    void addStandardKeys();
    // "Recent Files" above Exit, filled each time the File menu opens; a choice opens the file
    // as a drop does.
    void addRecentFilesMenu();
    void fillRecentFiles();
    // F1: the panel of the highlighted menu item, or of the focused control of a dialog.
    void showContextHelp();
    bool ownsFocus() const;
    // Whether frame moves can be reported (not where the desktop places windows itself).
    bool placesWindows() const;
    int screenBottom() const;

    MainWindowHooks m_hooks;
    std::map<int, QAction*> m_actions;
    std::map<int, QMenu*> m_menus;
    std::map<int, bool> m_checked;
    std::map<int, int> m_accelerators;  // key combination -> command
    QGridLayout* m_layout = nullptr;
    QWidget* m_client = nullptr;
    StatusField* m_fields[3] = {};
    QMenu* m_recent = nullptr;
    bool m_closing = false;
};

}  // namespace kov
