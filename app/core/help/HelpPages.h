#pragma once

// The HTML help pages: index, general help (a section per help panel, anchored by its number),
// using help, keys and the macro reference built from the macro library's own tables.

#include <filesystem>
#include <string>
#include <vector>

#include "RexxReference.h"

namespace kov {

// One menu command as the command list shows it.
struct HelpCommand {
    int id = 0;
    std::string name;
    std::string path;
    std::string needs;
};

struct HELPPAGES {
    std::vector<RexxFunctionDoc> functions;
    std::vector<RexxCodeDoc> saveTsBits;
    std::vector<RexxCodeDoc> plotCodes;
    std::vector<HelpCommand> commands;  // the menu commands with their ids and names
};

std::string HelpIndexPage();
std::string HelpGeneralPage();
std::string HelpUsingPage();
std::string HelpKeysPage();
std::string HelpReferencePage(const HELPPAGES& macros);
std::string HelpCommandsPage(const std::vector<HelpCommand>& commands);

// Writes the six pages into `folder` (created when missing). False with `reason` on failure.
bool WriteHelpPages(const std::filesystem::path& folder, const HELPPAGES& macros,
                    std::string& reason);

}  // namespace kov
