/*
 * Wraps a CLI11 app for one verb: each declared option goes both to the app and, through note,
 * into a list of descriptions. parse first sorts the raw words itself, so that values starting
 * with a dash survive, then hands them to CLI11. It returns empty when the verb should go on, and
 * otherwise the exit code: 0 after help, 2 after a refusal.
 */
#include "Cli.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Arguments.h"
#include "Subcommand.h"
#include "VerbOptions.h"

namespace kovcli {

namespace {

// A verb missing from the table still gets a usable line, its bare name.
std::string usageOf(std::string_view verb) {
    for (const Subcommand& s : subcommands()) {
        if (s.name == verb) {
            return "kovcli " + std::string(s.usage);
        }
    }
    return "kovcli " + std::string(verb);
}

}  // namespace

// The app's texts are built from m_usage and m_verb, so both have to be declared before m_app in
// the class.
VerbCli::VerbCli(std::string_view verb)
    : m_verb(verb), m_usage(usageOf(verb)), m_app("usage: " + m_usage, "kovcli " + m_verb) {
    m_app.set_help_flag("-h,--help", "print this help on standard output and exit");
    m_app.get_formatter()->column_width(26);
}

CLI::Option* VerbCli::flag(const std::string& names, bool& target, const std::string& what) {
    CLI::Option* o = m_app.add_flag(names, target, what);
    return note(o, {{names}, {}, what, {}, {}, false});
}

CLI::Option* VerbCli::jsonFlag(bool& target) {
    return flag("--json", target,
                "print the results as one JSON object (full-precision numbers, warnings, version)");
}

CLI::Option* VerbCli::series(std::string& target) {
    return positional("SERIES", target,
                      "the series file (NLD, WAV, EDF/BDF or text table; '-': standard input)");
}

CLI::Option* VerbCli::sampleTime(std::optional<double>& target) {
    return value("--sample-time", target, "S",
                 "the sampling interval in place of the file's (a text table states none)",
                 "the file's", "seconds")
        ->check([](const std::string& text) {
            // CLI11 takes an empty string from a check as acceptance and other text as the reason
            // for refusal.
            return ParseSampleTime(text) ? std::string() : "needs a number of seconds above 0";
        });
}

CLI::Validator VerbCli::oneOf(std::vector<std::string> choices) {
    CLI::Validator check = CLI::IsMember(std::move(choices));
    // Emptied so that CLI11 does not add its own list of the choices to the help.
    check.description("");
    return check;
}

// Reaches only the options declared so far, so call it after the last declaration. With it, "--x 1
// --x 2" gives 2.
void VerbCli::lastValueCounts() {
    for (CLI::Option* o : m_app.get_options()) {
        o->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
}

std::optional<int> VerbCli::parse(std::span<char* const> args) {
    // "--name VALUE" takes the next argument whatever it looks like ("--x -y-z", "-o -"), as
    // the verbs always did: a value starting with "-" is handed on as "--name=VALUE" ("-oVALUE").
    std::vector<std::string> words;
    bool positionalOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string arg = args[i];
        // Once "--" has been seen, later words pass through unexamined, even those that look like
        // options.
        positionalOnly = positionalOnly || arg == "--";
        if (positionalOnly || !looksNamed(arg)) {
            words.push_back(arg);
            continue;
        }
        const std::string name = arg.substr(0, arg.find('='));
        const CLI::Option* option = m_app.get_option_no_throw(name);
        // An unknown name is refused first, whatever else is missing, so that the refusal
        // names it.
        if (option == nullptr) {
            return refuse("unknown option " + name);
        }
        // A flag expects no value and "--name=VALUE" already carries one, so neither may swallow
        // the next word.
        const bool oneValue = option->get_items_expected_max() == 1 && name == arg;
        words.push_back(arg);
        if (oneValue && i + 1 < args.size()) {
            const std::string value = args[++i];
            // Left as a separate word, such a value would be taken by CLI11 for an option.
            if (value.starts_with('-')) {
                words.back() += (name.starts_with("--") ? "=" : "") + value;
            } else {
                words.push_back(value);
            }
        }
    }
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    // CallForHelp is itself a ParseError in CLI11, so its handler has to come first or a request
    // for help would end as a refusal.
    try {
        m_app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        std::fputs(m_app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        return refuse(e.what());
    }
    return std::nullopt;
}

std::optional<int> VerbCli::readWhole(const std::string& text) { return ParseIntArgument(text); }

std::optional<double> VerbCli::readFinite(const std::string& text) {
    return ParseNumberArgument(text);
}

// Negative numbers such as "-3" and the lone "-" for standard input do not count as names.
bool VerbCli::looksNamed(std::string_view arg) {
    return arg.size() > 1 && arg[0] == '-' &&
           (std::isalpha(static_cast<unsigned char>(arg[1])) != 0 || arg[1] == '-');
}

int VerbCli::refuse(std::string_view why) const {
    std::fprintf(stderr, "kovcli %s: %.*s\nusage: %s\n", m_verb.c_str(),
                 static_cast<int>(why.size()), why.data(), m_usage.c_str());
    return 2;
}

// An empty default reads as none: "width", "" and "rows" give "width (default: none; unit: rows)".
std::string VerbCli::describe(const std::string& what, const std::string& defaultText,
                              const std::string& unit) {
    std::string text = what + " (default: " + (defaultText.empty() ? "none" : defaultText);
    if (!unit.empty()) {
        text += "; unit: " + unit;
    }
    return text + ")";
}

// Goes by the placeholder alone, so a new option that takes a file needs FILE in its value name.
bool VerbCli::isFile(const std::string& valueName) {
    return valueName.find("FILE") != std::string::npos || valueName == "SERIES";
}

CLI::Option* VerbCli::note(CLI::Option* option, OptionInfo info) {
    if (!info.names.empty()) {
        // "-o,--output" as the separate names.
        const std::string joined = info.names.front();
        info.names.clear();
        // For "-o,--output" the comma at 2 yields "-o", then the end at 11 yields "--output", and
        // at = 12 ends the loop.
        for (std::size_t at = 0; at <= joined.size();) {
            const std::size_t comma = std::min(joined.find(',', at), joined.size());
            info.names.push_back(joined.substr(at, comma - at));
            at = comma + 1;
        }
    }
    if (!info.valueName.empty() && !info.names.empty()) {
        option->type_name(info.valueName);
    }
    // Positional arguments first, as --help lists them.
    const auto at = info.names.empty()
                        ? std::find_if(m_options.begin(), m_options.end(),
                                       [](const OptionInfo& o) { return !o.names.empty(); })
                        : m_options.end();
    // A positional goes in front of the first named option, which keeps the positionals in the
    // order of their declaration.
    m_options.insert(at, std::move(info));
    return option;
}

std::unique_ptr<VerbCli> DeclaredVerbCli(std::string_view verb) {
    for (const VerbTable& t : VerbTables()) {
        if (t.verb == verb) {
            return t.make();
        }
    }
    // The result is null for a verb that has no table, so callers must test it.
    return {};
}

}  // namespace kovcli
