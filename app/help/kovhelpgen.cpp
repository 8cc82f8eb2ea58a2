// kovhelpgen FOLDER: writes the HTML help pages, with the macro reference read from the macro
// library's tables and the command list from the menu table. Run by the build.
#include <cstdio>
#include <cstring>

#include "CommandList.h"
#include "HelpPages.h"
#include "KovVersion.h"
#include "RexxReference.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("kovhelpgen %s\n", kov::kVersion);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs("usage: kovhelpgen FOLDER\n", argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    kov::HELPPAGES macros{kov::RexxFunctionDocs(), kov::RexxSaveTsBits(),
                          kov::RexxPlotFunctionCodes(), {}};
    for (const kov::CommandListEntry& c : kov::CommandList()) {
        macros.commands.push_back({c.id, c.name, c.path, c.needs});
    }
    std::string reason;
    if (!kov::WriteHelpPages(argv[1], macros, reason)) {
        std::fprintf(stderr, "kovhelpgen: %s: %s\n", argv[1], reason.c_str());
        return 1;
    }
    return 0;
}
