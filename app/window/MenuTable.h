#pragma once

#include <span>
#include <string>

namespace kov {

// One item of the main menu: its parent (0 = the menu bar), its command or submenu id, its text
// with "~" before the mnemonic, and its accelerator as Qt writes key sequences (empty: none).
// A row whose id is another row's parent is a submenu.
struct MenuRow {
    int parent;
    int id;
    const char* text;
    const char* accelerator;
};

// The main menu in order.
std::span<const MenuRow> MainMenuRows();

// Items the menu shows disabled from the start (they have no action).
std::span<const int> ItemsDisabledAtStart();

// The parent of item `id` (0: the menu bar or no such item).
int MenuParent(int id);

// The text with "~" turned into Qt's "&" (and a literal "&" doubled).
std::string MenuText(const char* text);

}  // namespace kov
