#pragma once

namespace kov {

// The help table: the panel F1 shows for item `itemId` (a menu command or a dialog control; 0
// for none) of window `windowId` (1 the main window, 200 ... 700 its menus, a dialog id). An
// item without a panel of its own shows its window's extended panel; a window without an entry
// shows the main window's.
int HelpPanelFor(int windowId, int itemId);

}  // namespace kov
