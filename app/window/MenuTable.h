#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kov {

// One item of the main menu: its parent (0 = the menu bar), its command or submenu id, its text
// with "~" before the mnemonic, its accelerator as Qt writes key sequences (empty: none) and the
// command's stable name for the command line ("plot-x"; empty for a submenu). A row whose id is
// another row's parent is a submenu.
struct MenuRow {
    int parent;
    int id;
    const char* text;
    const char* accelerator;
    const char* name;
};

// The main menu in order.
std::span<const MenuRow> MainMenuRows();

// Items the menu shows disabled from the start (they have no action).
std::span<const int> ItemsDisabledAtStart();

// The parent of item `id` (0: the menu bar or no such item).
int MenuParent(int id);

// The command of a name ("plot-x") or of an id written as a number ("402"); empty for neither.
std::optional<int> CommandByName(std::string_view nameOrId);

// The menu path of item `id`: "Plot > Autocorrelation > Only x(t)" (mnemonics removed).
std::string MenuPath(int id);

// The text with "~" turned into Qt's "&" (and a literal "&" doubled).
std::string MenuText(const char* text);

}  // namespace kov
