/*
 * Builds the main window from the menu table and turns what the user does into calls of the hooks,
 * which carry out the work. Menu clicks and accelerator keys both end in triggered() with a
 * numeric id; the keys get there through an event filter on the whole application, not through
 * Qt's own shortcuts. The id maps filled by buildMenus() are shared by the enabling, marking, key
 * and help code. Hooks may be unset, so each is tested before its call. Window places are
 * exchanged with y measured upwards from the bottom of the screen.
 */
#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "HelpTable.h"
#include "MenuTable.h"
#include "kov.h"
#include "kovdefs.h"

namespace kov {

namespace {

// Read like a stored place: x and y are distances from the left and from the bottom of the screen.
constexpr QRect kFallbackPlace(10, 10, 600, 450);

// The desktop's standard keys for File and Help items, beside the menu's own accelerators (the
// fallback where the platform has no binding of its own). A key the menu already uses, or F1
// (context help), keeps its meaning.
struct StandardKey {
    int id;
    QKeySequence::StandardKey key;
    const char* fallback;
};
// An id that the menu lacks is skipped by addStandardKeys(). The F1 fallback of 701 is filtered
// out there as well, so that item gains a key only if the platform binds another one.
constexpr StandardKey kStandardKeys[] = {{102, QKeySequence::Open, "Ctrl+O"},
                                         {103, QKeySequence::Save, "Ctrl+S"},
                                         {107, QKeySequence::Print, "Ctrl+P"},
                                         {109, QKeySequence::Quit, "Ctrl+Q"},
                                         {701, QKeySequence::HelpContents, "F1"}};

// The dropped object's local file, or nothing: only a first URL naming a local file counts.
QString droppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) {
        return {};
    }
    const QUrl first = data->urls().first();
    return first.isLocalFile() ? first.toLocalFile() : QString();
}

// Call it only after droppedFile() has returned a name, since data is not tested for null here. It
// counts all URLs, not just local files.
qsizetype droppedCount(const QMimeData* data) { return data->hasUrls() ? data->urls().size() : 0; }

}  // namespace

// The ignored width hint and the minimum of 1 keep a long text from widening the window or
// upsetting the shares of the three fields.
StatusField::StatusField(int id, QWidget* parent) : QLabel(parent) {
    setObjectName(QString::number(id));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFixedHeight(kStatusStrip);
    setMinimumWidth(1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("1");
    setAcceptDrops(true);
    auto* central = new QWidget(this);
    // The client fills the central area; the status fields lie over its bottom 25 units,
    // which every plot leaves free.
    m_layout = new QGridLayout(central);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->setRowStretch(0, 1);
    m_client = new QWidget(central);
    m_client->setObjectName("client");
    m_client->setAutoFillBackground(true);
    m_client->setMinimumSize(1, kStatusStrip + 1);
    // The client spans both grid rows while the fields occupy row 1 alone, which is what makes
    // them overlap. The fields are created later and so are stacked above it.
    m_layout->addWidget(m_client, 0, 0, 2, 1);
    // Fields 4, 5 and 6 take half, a quarter and a quarter of the width.
    auto* fields = new QHBoxLayout;
    fields->setSpacing(0);
    // At a width of 800 the fields get 400, 200 and 200.
    const int stretch[3] = {2, 1, 1};
    for (int i = 0; i < 3; ++i) {
        m_fields[i] = new StatusField(4 + i, central);
        fields->addWidget(m_fields[i], stretch[i]);
    }
    m_layout->addLayout(fields, 1, 0);
    setCentralWidget(central);
    buildMenus();
    // Filtering the application rather than this window lets F1 work in dialogs and open menus
    // too. It comes last, when the menus and the client exist.
    qApp->installEventFilter(this);
}

// Ends the filtering before the members and child widgets that the filter uses are destroyed.
MainWindow::~MainWindow() { qApp->removeEventFilter(this); }

void MainWindow::buildMenus() {
    for (const MenuRow& row : MainMenuRows()) {
        const QString text = QString::fromStdString(MenuText(row.text));
        // A row counts as a submenu when some other row names it as parent; the table carries no
        // flag for it.
        const bool isSubmenu = [&row] {
            for (const MenuRow& other : MainMenuRows()) {
                if (other.parent == row.id) {
                    return true;
                }
            }
            return false;
        }();
        // at() throws for an unknown parent, so a submenu's row must come before its children. A
        // top-level row needs children of its own, because the action branch below uses parentMenu
        // without a test.
        QMenu* parentMenu = row.parent == 0 ? nullptr : m_menus.at(row.parent);
        if (isSubmenu) {
            QMenu* menu = parentMenu == nullptr ? menuBar()->addMenu(text) : parentMenu->addMenu(text);
            menu->setObjectName(QString::number(row.id));
            menu->menuAction()->setObjectName(QString::number(row.id));
            m_menus[row.id] = menu;
            continue;
        }
        QAction* action = parentMenu->addAction(text);
        action->setObjectName(QString::number(row.id));
        if (*row.accelerator != '\0') {
            // Shown in the menu; the window itself carries out the key (see eventFilter), so a
            // menu-bar mnemonic of the same key (Alt+P, "~Plot") cannot take it.
            const QKeySequence keys(QString::fromUtf8(row.accelerator));
            action->setShortcut(keys);
            action->setShortcutContext(Qt::WidgetShortcut);
            // Only the first chord of the accelerator is entered, in the same combined key and
            // modifier form that acceleratorCommand() looks up.
            m_accelerators[keys[0].toCombined()] = row.id;
        }
        connect(action, &QAction::triggered, this, [this, id = row.id] { triggered(id); });
        m_actions[row.id] = action;
    }
    // Has to follow the loop: it tests m_accelerators to leave the menu's own keys alone. The
    // start states come last because enableItem() finds items only through the filled maps.
    addStandardKeys();
    addRecentFilesMenu();
    for (int id : ItemsDisabledAtStart()) {
        enableItem(id, false);
    }
}

void MainWindow::addStandardKeys() {
    for (const StandardKey& standard : kStandardKeys) {
        QAction* a = action(standard.id);
        if (a == nullptr) {
            continue;
        }
        QList<QKeySequence> keys = a->shortcuts();
        QList<QKeySequence> bindings = QKeySequence::keyBindings(standard.key);
        if (bindings.isEmpty()) {
            bindings.append(QKeySequence(QString::fromLatin1(standard.fallback)));
        }
        for (const QKeySequence& binding : bindings) {
            const int combined = binding[0].toCombined();
            // Sequences of several chords are skipped because the lookup handles one key press at
            // a time. Entries added for earlier items count as taken too, so the first item to
            // claim a key keeps it.
            if (binding.count() != 1 || binding[0].key() == Qt::Key_F1 ||
                m_accelerators.count(combined) != 0) {
                continue;
            }
            keys.append(binding);
            m_accelerators[combined] = standard.id;
        }
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WidgetShortcut);
    }
}

void MainWindow::addRecentFilesMenu() {
    QMenu* file = submenu(100);
    if (file == nullptr) {
        return;
    }
    m_recent = new QMenu(tr("&Recent Files"), file);
    m_recent->setObjectName("recentFiles");
    // Placed just before item 109. This submenu is not entered in m_menus, so enableItem() and
    // checkItem() cannot reach it by id.
    file->insertMenu(action(109), m_recent);
    // Refilled each time the File menu opens, so the list is current without anyone reporting
    // changes. The direct call below gives the submenu its first state.
    connect(file, &QMenu::aboutToShow, this, &MainWindow::fillRecentFiles);
    fillRecentFiles();
}

void MainWindow::fillRecentFiles() {
    m_recent->clear();
    const std::vector<std::string> files =
        m_hooks.recentFiles ? m_hooks.recentFiles() : std::vector<std::string>{};
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(files[i]));
        QAction* a = m_recent->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name));
        // The action keeps the original byte string, not the decoded name on display, so the hook
        // gets the very path that recentFiles returned. Choosing an entry takes the same route as
        // dropping a file.
        connect(a, &QAction::triggered, this, [this, file = files[i]] {
            if (m_hooks.dropped) {
                m_hooks.dropped(file);
            }
        });
    }
    m_recent->menuAction()->setEnabled(!files.empty());
}

void MainWindow::triggered(int id) {
    // Qt turns a checkable item's mark over when it is chosen; the mark is the core's.
    if (QAction* a = action(id); a != nullptr && a->isCheckable()) {
        // The mark is put back before the command runs, so a checkItem() call made by the command
        // has the last word.
        a->setChecked(m_checked[id]);
    }
    if (m_hooks.command) {
        m_hooks.command(id);
    }
}

QAction* MainWindow::action(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QMenu* MainWindow::submenu(int id) const {
    const auto it = m_menus.find(id);
    return it == m_menus.end() ? nullptr : it->second;
}

void MainWindow::enableItem(int id, bool enable) {
    if (QMenu* menu = submenu(id)) {
        // Both are switched: the menu action governs the entry in the parent menu, the menu itself
        // its contents.
        menu->menuAction()->setEnabled(enable);
        menu->setEnabled(enable);
    } else if (QAction* a = action(id)) {
        a->setEnabled(enable);
    }
}

void MainWindow::checkItem(int id, bool check) {
    QAction* a = submenu(id) != nullptr ? submenu(id)->menuAction() : action(id);
    if (a == nullptr) {
        return;
    }
    // Remembered so that triggered() can restore the mark after Qt has toggled it.
    m_checked[id] = check;
    // Only marked items are checkable, so an unmarked one shows no empty box.
    a->setCheckable(check);
    a->setChecked(check);
}

// Qt's own shortcut handling is bypassed, so this repeats what the menu would enforce: the item
// and each menu above it must be enabled. An enabled item under a disabled submenu is not
// available.
bool MainWindow::itemAvailable(int id) const {
    const QAction* a = action(id);
    if (a == nullptr || !a->isEnabled()) {
        return false;
    }
    for (int parent = MenuParent(id); parent != 0; parent = MenuParent(parent)) {
        const QMenu* menu = submenu(parent);
        if (menu == nullptr || !menu->menuAction()->isEnabled()) {
            return false;
        }
    }
    return true;
}

void MainWindow::setClientWidget(QWidget* client) {
    if (client == nullptr || client == m_client) {
        return;
    }
    // Changing the parent hides the widget, hence the show() further down.
    client->setParent(centralWidget());
    // The layout hands back the placeholder's item, which is ours to delete.
    delete m_layout->replaceWidget(m_client, client);
    m_client->deleteLater();
    // Set before show(), so the resize events that showing brings match the filter's test on
    // m_client and reach clientSized.
    m_client = client;
    client->show();
    for (StatusField* field : m_fields) {
        // The new client was added last and would otherwise cover the status fields.
        field->raise();
    }
}

void MainWindow::setStatusTexts(const std::string& a, const std::string& b, const std::string& c) {
    m_fields[0]->setText(QString::fromStdString(a));
    m_fields[1]->setText(QString::fromStdString(b));
    m_fields[2]->setText(QString::fromStdString(c));
}

bool MainWindow::placesWindows() const {
    // Wayland gives a client no say in where its top-level windows go, so positions are neither
    // set nor reported there. The prefix test also covers names such as "wayland-egl".
    return !QGuiApplication::platformName().startsWith("wayland");
}

int MainWindow::screenBottom() const {
    const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    // Top plus height is used because QRect::bottom() is one less for historical reasons. Without
    // any screen the result is 0.
    return s != nullptr ? s->geometry().top() + s->geometry().height() : 0;
}

void MainWindow::placeAndShow(const PREFERENCES& pref) {
    // Converts the stored distance from the bottom into a top edge: on a screen 1080 high starting
    // at 0, yPos 10 and cyClient 450 give 1080 - 10 - 450 = 620. moveEvent() does the reverse,
    // 1080 - (620 + 450) = 10.
    QRect place(pref.xPos, screenBottom() - pref.yPos - pref.cyClient, pref.cxClient,
                pref.cyClient);
    bool onScreen = false;
    for (const QScreen* s : QGuiApplication::screens()) {
        onScreen = onScreen || s->geometry().intersects(place);
    }
    // Touching any screen is enough to keep the place; one left on a screen that is gone, or
    // without a positive size, gives way to the fallback.
    if (!onScreen || place.width() <= 0 || place.height() <= 0) {
        place = QRect(kFallbackPlace.left(),
                      screenBottom() - kFallbackPlace.top() - kFallbackPlace.height(),
                      kFallbackPlace.width(), kFallbackPlace.height());
    }
    // Done before a maximized start as well, so there is a normal size to restore to.
    resize(place.size());
    if (placesWindows()) {
        move(place.topLeft());
    }
    if ((pref.SizeFlag & kSizeFlagMaximized) != 0) {
        showMaximized();
    } else {
        show();
    }
}

int MainWindow::acceleratorCommand(const QKeyEvent* key) const {
    const int combined = key->keyCombination().toCombined();
    const auto it = m_accelerators.find(combined);
    return it == m_accelerators.end() ? 0 : it->second;
}

// Keeps accelerators from acting while a dialog has the focus; either the focused widget or the
// active window may prove that this window is in use.
bool MainWindow::ownsFocus() const {
    const QWidget* focus = QApplication::focusWidget();
    const QWidget* active = QApplication::activeWindow();
    return (focus != nullptr && focus->window() == this) || active == this;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Reports the size and does not consume the event, so the client still handles its own resize.
    if (watched == m_client && event->type() == QEvent::Resize && m_hooks.clientSized) {
        m_hooks.clientSized(m_client->width(), m_client->height());
    }
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
        return QMainWindow::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // Tested before the focus and popup conditions below, which would otherwise stop help in
    // dialogs and open menus.
    if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier &&
        event->type() == QEvent::KeyPress && m_hooks.help) {
        showContextHelp();
        return true;
    }
    const int id = acceleratorCommand(key);
    if (id == 0 || !ownsFocus() || QApplication::activePopupWidget() != nullptr) {
        return QMainWindow::eventFilter(watched, event);
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the key before the menu bar's mnemonics see it; it comes back as a key press.
        event->accept();
        return true;
    }
    if (itemAvailable(id)) {
        triggered(id);
    }
    // The key is swallowed even when its item is disabled, so it does not fall through to the
    // focused widget with another meaning.
    return true;
}

// Requires m_hooks.help, which eventFilter() has tested. Ids come from objectName, and toInt()
// gives 0 for a name that is no number. An open menu takes precedence over a modal dialog; a popup
// that is no QMenu, such as a combo box list, falls through to the dialog.
void MainWindow::showContextHelp() {
    int window = 1;
    int item = 0;
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        // The menu's own id, or that of the top menu above a submenu without one.
        window = menu->objectName().toInt();
        for (int parent = MenuParent(window); parent != 0; parent = MenuParent(parent)) {
            window = parent;
        }
        window = window == 0 ? 1 : window;
        if (menu->activeAction() != nullptr) {
            item = menu->activeAction()->objectName().toInt();
        }
    } else if (QWidget* modal = QApplication::activeModalWidget()) {
        window = modal->objectName().toInt();
        if (const QWidget* focus = QApplication::focusWidget()) {
            item = focus->objectName().toInt();
        }
    }
    m_hooks.help(HelpPanelForRequest(window, item));
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Maximized and minimized positions are held back, so the hook hears only about the normal
    // place that placeAndShow() can restore.
    if (m_hooks.moved && placesWindows() && !isMaximized() && !isMinimized()) {
        m_hooks.moved(pos().x(), screenBottom() - (pos().y() + height()));
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (m_hooks.sized && !isMaximized() && !isMinimized()) {
        m_hooks.sized(width(), height());
    }
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_hooks.stateChanged) {
        m_hooks.stateChanged(isMaximized());
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The flag is set before the hook runs, so a close() made from inside the hook does not call
    // it again. The event is accepted in any case: the hook cannot stop the closing.
    if (!m_closing) {
        m_closing = true;
        if (m_hooks.closing) {
            m_hooks.closing();
        }
    }
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

// Applies the same test as dragEnterEvent() and dropEvent(), so what is accepted on entry is still
// accepted while moving and on release.
void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (!droppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString file = droppedFile(event->mimeData());
    if (file.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (m_hooks.dropped) {
        // encodeName() gives the file system's byte form, the one fillRecentFiles() decodes for
        // display.
        m_hooks.dropped(QFile::encodeName(file).toStdString());
    }
    // The workbench holds one series: of several files the first is opened, and a note says so
    // without holding up the load.
    if (const qsizetype count = droppedCount(event->mimeData()); count > 1) {
        auto* note = new QMessageBox(QMessageBox::Information, windowTitle(),
                                     tr("Opened the first of %1 dropped files: %2")
                                         .arg(count)
                                         .arg(QFileInfo(file).fileName()),
                                     QMessageBox::Ok, this);
        note->setObjectName("droppedFiles");
        note->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, unlike exec(), and WA_DeleteOnClose then frees the box when the
        // user dismisses it.
        note->open();
    }
}

}  // namespace kov
