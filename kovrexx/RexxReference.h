#pragma once

// What the macro reference shows, read from the tables that register and serve the macro
// functions, so the reference always lists what the library does.

#include <string>
#include <vector>

namespace kov {

struct RexxFunctionDoc {
    std::string name;
    std::string arguments;
    std::string action;
    std::string result;
};

struct RexxCodeDoc {
    int code = 0;
    std::string meaning;
};

// The macro functions in their registration order.
std::vector<RexxFunctionDoc> RexxFunctionDocs();
// The bits of SAVETS's mask and the result each selects.
std::vector<RexxCodeDoc> RexxSaveTsBits();
// The codes of PLOTFUNCTION and the plot each draws.
std::vector<RexxCodeDoc> RexxPlotFunctionCodes();

}  // namespace kov
