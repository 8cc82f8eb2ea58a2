#pragma once

// The menu commands as the command line and the help pages list them: id, stable name, menu
// path and what must be in place before the menu enables the command.

#include <string>
#include <vector>

namespace kov {

struct CommandListEntry {
    int id = 0;
    std::string name;
    std::string path;   // "Plot > Autocorrelation > Only x(t)"
    std::string needs;  // "series", "embedding", "finished acf", ...; "-" for nothing
};

// Every menu command in menu order (submenus left out).
std::vector<CommandListEntry> CommandList();

}  // namespace kov
