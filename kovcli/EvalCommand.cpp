// kovcli eval FORMULA [--x V] [--y V] [--z V] [--json]: evaluates one formula with the
// workbench's parser.
#include <algorithm>
#include <cstdio>
#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Cli.h"
#include "JsonResult.h"
#include "PARSE.h"

namespace kovcli {

namespace {

struct EvalOptions {
    std::string formula;
    std::string vars[3];  // read as the parser reads numbers; empty: 0
    bool json = false;
};

// A whole argument as a number (as the parser reads numbers); empty text when it is one.
std::string numberCheck(const std::string& text) {
    const char* end = text.c_str();
    kov::DecimalPrefix(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' ? std::string() : "not a number: " + text;
}

void describe(VerbCli& cli, EvalOptions& o) {
    cli.positional("FORMULA", o.formula, "the formula, in the workbench's formula syntax");
    for (int k = 0; k < 3; ++k) {
        const std::string name(1, "xyz"[k]);
        cli.value("--" + name, o.vars[k], "V", "the value of " + name, "0")->check(numberCheck);
    }
    cli.jsonFlag(o.json);
}

// A formula may start with "-" ("-2 ^ 2"): every argument that is neither an option nor its
// value goes after "--", where it is never read as an option.
std::vector<char*> formulaLast(std::span<char* const> args, std::vector<std::string>& storage) {
    static const std::regex kName("--?[A-Za-z][A-Za-z0-9-]*(=.*)?");
    std::vector<char*> options;
    std::vector<char*> formulas;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (std::regex_match(args[i], kName)) {
            options.push_back(args[i]);
            const bool takesValue = a == "--x" || a == "--y" || a == "--z";
            if (takesValue && i + 1 < args.size()) {
                options.push_back(args[++i]);
            }
        } else {
            formulas.push_back(args[i]);
        }
    }
    const bool dashed =
        std::any_of(formulas.begin(), formulas.end(), [](const char* f) { return f[0] == '-'; });
    if (dashed) {
        storage.assign({"--"});
        options.push_back(storage.front().data());
    }
    options.insert(options.end(), formulas.begin(), formulas.end());
    return options;
}

}  // namespace

std::unique_ptr<VerbCli> makeEvalCli() { return MakeVerbCli<EvalOptions>("eval", describe); }

int runEval(std::span<char* const> args) {
    const auto cli = MakeVerbCli<EvalOptions>("eval", describe);
    std::vector<std::string> storage;
    const std::vector<char*> ordered = formulaLast(args, storage);
    if (const std::optional<int> status = cli->parse(ordered)) {
        return *status;
    }
    const EvalOptions& o = cli->options;
    kov::FormulaParser parser;
    parser.parse_init();
    const auto number = [](const std::string& text) {
        const char* end = nullptr;
        return kov::DecimalPrefix(text.c_str(), &end);
    };
    parser.parse_setvar_x(number(o.vars[0]));
    parser.parse_setvar_y(number(o.vars[1]));
    parser.parse_setvar_z(number(o.vars[2]));
    double value = 0.0;
    char err[kov::kParseErrLen] = {};
    const int rc = parser.parse(&value, o.formula.c_str(), err);
    if (rc != 0) {
        std::fprintf(stderr, "ERROR: (%d) at %d - %s\n", rc, parser.parse_errpos(), err);
        return 1;
    }
    if (o.json) {
        Result result;
        result.number("value", value);
        result.print(true);
    } else {
        std::printf("%.17g\n", value);
    }
    return 0;
}

}  // namespace kovcli
