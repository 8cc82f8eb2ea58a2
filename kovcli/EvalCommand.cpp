// kovcli eval FORMULA [--x V] [--y V] [--z V]: evaluates one formula with the workbench's parser.
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "PARSE.h"

namespace kovcli {

namespace {

// A whole argument as a number; false when it is not one.
bool readValue(const char* text, double* value) {
    const char* end = text;
    *value = kov::DecimalPrefix(text, &end);
    // With "12abc" end stops at the 'a', and with an empty text it stays at the start; both are
    // refused.
    return end != text && *end == '\0';
}

int usageError(const char* what) {
    std::fprintf(stderr, "kovcli eval: %s\nusage: kovcli eval FORMULA [--x V] [--y V] [--z V]\n",
                 what);
    return 2;
}

}  // namespace

int runEval(std::span<char* const> args) {
    const char* formula = nullptr;
    // A variable that is not given on the command line stays 0.
    double vars[3] = {0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // The index into vars, or -1 for an argument that is none of the three options. Such an
        // argument is taken as the formula, so one that starts with a minus sign needs no special
        // form.
        const int var = arg == "--x" ? 0 : arg == "--y" ? 1 : arg == "--z" ? 2 : -1;
        if (var < 0) {
            if (formula != nullptr) {
                return usageError("more than one formula");
            }
            formula = args[i];
            continue;
        }
        if (i + 1 >= args.size()) {
            return usageError("missing value after an option");
        }
        // Stepping i here consumes the value, so the loop doesn't take it for a formula
        // afterwards.
        if (!readValue(args[++i], &vars[var])) {
            return usageError("the value of --x, --y or --z is not a number");
        }
    }
    if (formula == nullptr) {
        return usageError("missing FORMULA");
    }
    kov::FormulaParser parser;
    parser.parse_init();
    parser.parse_setvar_x(vars[0]);
    parser.parse_setvar_y(vars[1]);
    parser.parse_setvar_z(vars[2]);
    double value = 0.0;
    char err[kov::kParseErrLen] = {};
    const int rc = parser.parse(&value, formula, err);
    // A formula error is a result of the run: it goes to standard output with status 1, whereas
    // usage errors go to standard error with status 2.
    if (rc != 0) {
        std::printf("ERROR: (%d) at %d - %s\n", rc, parser.parse_errpos(), err);
        return 1;
    }
    // Seventeen significant digits are enough to read the same double back.
    std::printf("%.17g\n", value);
    return 0;
}

}  // namespace kovcli
