/*
 * Picks a help panel number for a window and item by trying an item table, then a window table,
 * then a fixed default. Both tables are function-local statics, built on first use and unchanged
 * afterwards. The main window and its menus share subtable 0, so a command finds the same panel
 * from either, while other windows are looked up under their own id.
 */
#include "HelpTable.h"

#include <map>
#include <utility>

namespace kov {

namespace {

constexpr int kMainWindowPanel = 30000;

// Window -> extended panel.
const std::map<int, int>& extendedPanels() {
    static const std::map<int, int> table = {{1, 30000},   {1255, 31000}, {200, 32000},
                                             {300, 33000}, {400, 34000},  {500, 35000},
                                             {600, 36000}, {1214, 37000}};
    return table;
}

// Subtable 20000 (menu commands) and the controls of subtables 21000 and 27000.
const std::map<std::pair<int, int>, int>& itemPanels() {
    // The key is (subtable, item). Subtable 0 holds the commands and a dialog's controls sit under
    // its window id, so equal item numbers in two dialogs cannot collide.
    static const std::map<std::pair<int, int>, int> table = [] {
        std::map<std::pair<int, int>, int> t;
        const std::pair<int, int> commands[] = {
            {101, 31001}, {102, 31002}, {103, 31003}, {106, 31004}, {107, 31005}, {108, 31006},
            {109, 31007}, {110, 31008}, {202, 32001}, {201, 32002}, {203, 32003}, {204, 32004},
            {205, 32005}, {206, 32006}, {207, 32007}, {301, 33001}, {302, 33002}, {311, 33003},
            {310, 33004}, {305, 33005}, {307, 33006}, {308, 33007}, {309, 33008}, {303, 33009},
            {314, 33010}, {315, 33011}, {316, 33012}, {317, 33013}, {318, 33014}, {401, 34001},
            {406, 34002}, {411, 34003}, {412, 34004}, {431, 34005}, {413, 34006}, {434, 34007},
            {418, 34008}, {429, 34009}, {433, 34010}, {432, 34011}, {425, 34012}, {428, 34013},
            {420, 34014}, {430, 34015}, {426, 34016}, {427, 34017}, {437, 34018}, {440, 34019},
            {435, 34020}, {501, 35001}, {502, 35002}, {503, 35003}, {504, 35004}, {506, 35005},
            {507, 35006}, {615, 36001}, {601, 36002}, {604, 36003}, {614, 36004}, {616, 36005},
            {617, 36006}, {701, 37001}, {702, 37002}, {703, 37003}, {704, 37004}, {705, 37005}};
        for (const auto& [command, panel] : commands) {
            t[{0, command}] = panel;
        }
        for (int control : {1256, 1257, 1258}) {
            t[{1255, control}] = 33008;
        }
        for (int control : {1209, 1210, 1211, 1212, 1213}) {
            t[{1214, control}] = 33004;
        }
        return t;
    }();
    return table;
}

// Covers 1 and 100 to 799; any other id is taken as a dialog with its own subtable.
bool isMenuWindow(int windowId) { return windowId == 1 || (windowId >= 100 && windowId < 800); }

}  // namespace

int HelpPanelFor(int windowId, int itemId) {
    const auto& items = itemPanels();
    const int subtable = isMenuWindow(windowId) ? 0 : windowId;
    // Item 0 means none and falls through to the window's panel. For example, (200, 202) gives
    // 32001, (200, 0) gives 32000, and (700, 0), with no window entry, gives 30000.
    if (const auto it = items.find({subtable, itemId}); itemId != 0 && it != items.end()) {
        return it->second;
    }
    const auto& windows = extendedPanels();
    if (const auto it = windows.find(windowId); it != windows.end()) {
        return it->second;
    }
    return kMainWindowPanel;
}

}  // namespace kov
