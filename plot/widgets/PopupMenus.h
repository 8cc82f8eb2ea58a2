#pragma once

// The right-button pop-up menus 800, 1100 and 1150, built from one table. Every action carries
// its command id as objectName; the menus' objectName is their id.

#include <QMenu>
#include <map>
#include <memory>

namespace kov {

class PopupMenus {
public:
    explicit PopupMenus(QWidget* parent);
    QMenu* menu(int id) const;
    // Sets the check mark of an item in every menu that has it.
    void check(int itemId, bool on);
    bool isChecked(int menuId, int itemId) const;

private:
    std::map<int, QMenu*> m_menus;
};

}  // namespace kov
