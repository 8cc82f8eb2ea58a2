/*
 * Fills three QMenu objects from a constant table and later finds their entries again by number.
 * The constructor stores each command id twice in its action: the object name serves the lookups
 * here, the data tells a triggered() handler which command to run. The menus are children of the
 * parent widget, and the map only points at them.
 */
#include "PopupMenus.h"

#include <QAction>

namespace kov {

namespace {

struct Item {
    int menu;
    int id;  // 0: separator
    const char* text;
    bool checkable;
};

// "~" marks the mnemonic as in the menu texts; the copy item of 1100 and 1150 carries 202 and
// reads "Copy as ~Bitmap", which is what it does.
constexpr Item kItems[] = {
    {800, 802, "Label ~1D-Plot", false},
    {800, 803, "Label ~2D-Plot", false},
    {800, 804, "Label ~Title", false},
    {800, 106, "Page ~Setup", false},
    {800, 107, "~Print Screen", false},
    {800, 501, "Plot ~Settings", false},
    {800, 201, "Copy as ~Metafile", false},
    {1100, 1103, "S~hadows", true},
    {1100, 1102, "S~tretch", true},
    {1100, 1101, "xyz - ~Axis", true},
    {1100, 0, "", false},
    {1100, 802, "Labels", false},
    {1100, 106, "Page ~Setup", false},
    {1100, 107, "~Print Screen", false},
    {1100, 501, "Plot ~Settings", false},
    {1100, 202, "Copy as ~Bitmap", false},
    {1150, 1152, "Taylor Correction", true},
    {1150, 1151, "Show Dimension", true},
    {1150, 0, "", false},
    {1150, 106, "Page ~Setup", false},
    {1150, 107, "~Print Screen", false},
    {1150, 501, "Plot ~Settings", false},
    {1150, 202, "Copy as ~Bitmap", false},
};

}  // namespace

PopupMenus::PopupMenus(QWidget* parent) {
    for (int id : {800, 1100, 1150}) {
        auto* m = new QMenu(parent);
        m->setObjectName(QString::number(id));
        m_menus[id] = m;
    }
    for (const Item& item : kItems) {
        // A table row must name a menu made by the loop above, because operator[] inserts a null
        // pointer for an unknown number.
        QMenu* m = m_menus[item.menu];
        if (item.id == 0) {
            m->addSeparator();
            continue;
        }
        // Qt marks the mnemonic with "&", so "Label ~Title" becomes "Label &Title".
        QAction* a = m->addAction(QString::fromLatin1(item.text).replace('~', '&'));
        a->setObjectName(QString::number(item.id));
        a->setData(item.id);
        a->setCheckable(item.checkable);
    }
}

QMenu* PopupMenus::menu(int id) const {
    const auto it = m_menus.find(id);
    return it == m_menus.end() ? nullptr : it->second;
}

void PopupMenus::check(int itemId, bool on) {
    for (const auto& [id, m] : m_menus) {
        if (QAction* a = m->findChild<QAction*>(QString::number(itemId))) {
            if (a->isCheckable()) {
                // setChecked emits toggled() but not triggered(), so a handler on triggered(), as
                // in PlotView, runs no command when marks are merely synchronised.
                a->setChecked(on);
            }
        }
    }
}

bool PopupMenus::isChecked(int menuId, int itemId) const {
    const QMenu* m = menu(menuId);
    const QAction* a = m ? m->findChild<QAction*>(QString::number(itemId)) : nullptr;
    return a && a->isChecked();
}

}  // namespace kov
