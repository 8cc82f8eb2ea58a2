#pragma once

// The command line of one verb, read with CLI11. Every option is declared with what it means,
// its default and its unit, so that `VERB --help` (standard output, status 0), the completion
// scripts and the manual page are all made from the same declarations. A refused command line
// names the option and the verb on standard error and ends with the usage status 2.

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kovcli {

// What a generator needs to know of one option (or positional argument).
struct OptionInfo {
    std::vector<std::string> names;  // "-o", "--delay"; empty for a positional
    std::string valueName;           // "M", "FILE"; empty for a flag
    std::string what;
    std::string defaultText;  // empty: no default (required or absent)
    std::string unit;
    bool file = false;  // the value names a file (completion offers files)
};

class VerbCli {
public:
    // Reads the usage line of `verb` from the verb table for the help text.
    explicit VerbCli(std::string_view verb);
    virtual ~VerbCli() = default;
    VerbCli(const VerbCli&) = delete;
    VerbCli& operator=(const VerbCli&) = delete;

    CLI::App& app() { return m_app; }
    const std::string& verb() const { return m_verb; }

    // "--name VALUE" (also "--name=VALUE"). `defaultText` is shown as the default ("" for none).
    // An int takes a whole decimal number, a double a finite decimal number; anything else is
    // refused naming the option.
    template <class T>
    CLI::Option* value(const std::string& names, T& target, const std::string& valueName,
                       const std::string& what, const std::string& defaultText = {},
                       const std::string& unit = {}) {
        const std::string text = describe(what, defaultText, unit);
        CLI::Option* o = nullptr;
        if constexpr (NumberTarget<T>::value) {
            using Number = typename NumberTarget<T>::type;
            o = m_app.add_option_function<std::string>(
                names, [&target](const std::string& v) { target = *readNumber<Number>(v); }, text);
            o->check([](const std::string& v) {
                return readNumber<Number>(v) ? std::string() : numberRefusal<Number>(v);
            });
        } else {
            o = m_app.add_option(names, target, text);
        }
        return note(o, {{names}, valueName, what, defaultText, unit, isFile(valueName)});
    }
    CLI::Option* flag(const std::string& names, bool& target, const std::string& what);
    // --json: the results as one JSON object.
    CLI::Option* jsonFlag(bool& target);
    // SERIES: the series file, "-" for standard input.
    CLI::Option* series(std::string& target);
    // --sample-time S: the sampling interval in seconds in place of the series file's.
    CLI::Option* sampleTime(std::optional<double>& target);
    // A positional argument; required unless `optional`.
    template <class T>
    CLI::Option* positional(const std::string& name, T& target, const std::string& what,
                            bool optional = false) {
        CLI::Option* o = m_app.add_option(name, target, what);
        if (!optional) {
            o->required();
        }
        return note(o, {{}, name, what, {}, {}, isFile(name)});
    }
    // Refuses a value that is not one of `choices` (which the option's value name lists).
    static CLI::Validator oneOf(std::vector<std::string> choices);
    // A repeated option keeps its last value (verbs that always took it so); by default a
    // repeated option is refused.
    void lastValueCounts();
    // A text printed after the option list of --help.
    void footer(std::string text) { m_app.footer(std::move(text)); }

    // Empty when the arguments were read and the verb goes on; else the exit status, after the
    // help on standard output (0) or the refusal and usage on standard error (2).
    std::optional<int> parse(std::span<char* const> args);
    // Refuses a command line the option rules let through: prints "kovcli VERB: WHY" and the
    // usage on standard error and returns 2.
    int refuse(std::string_view why) const;

    const std::vector<OptionInfo>& options() const { return m_options; }

private:
    // Options read as numbers: int and double, also as std::optional.
    template <class T>
    struct NumberTarget : std::bool_constant<std::is_same_v<T, int> || std::is_same_v<T, double>> {
        using type = T;
    };
    template <class T>
    struct NumberTarget<std::optional<T>> : NumberTarget<T> {};
    static std::optional<int> readWhole(const std::string& text);
    static std::optional<double> readFinite(const std::string& text);
    template <class Number>
    static std::optional<Number> readNumber(const std::string& text) {
        if constexpr (std::is_same_v<Number, int>) {
            return readWhole(text);
        } else {
            return readFinite(text);
        }
    }
    template <class Number>
    static std::string numberRefusal(const std::string& text) {
        return (std::is_same_v<Number, int> ? "not a whole number: " : "not a finite number: ") +
               text;
    }

    static std::string describe(const std::string& what, const std::string& defaultText,
                                const std::string& unit);
    static bool isFile(const std::string& valueName);
    // "-o", "--name", "--name=VALUE"; not "-", "--" or a negative number.
    static bool looksNamed(std::string_view arg);
    CLI::Option* note(CLI::Option* option, OptionInfo info);

    std::string m_verb;
    std::string m_usage;
    CLI::App m_app;
    std::vector<OptionInfo> m_options;
};

// A verb's command line together with the record its options fill.
template <class Options>
class OptionsCli : public VerbCli {
public:
    using VerbCli::VerbCli;
    Options options;
};

// Builds the command line of a verb with `describe`, for the verb itself and for the generators.
template <class Options>
std::unique_ptr<OptionsCli<Options>> MakeVerbCli(std::string_view verb,
                                                 void (*describe)(VerbCli&, Options&)) {
    auto cli = std::make_unique<OptionsCli<Options>>(verb);
    describe(*cli, cli->options);
    return cli;
}

// The verbs whose command line is declared with VerbCli, by name (VerbTables.cpp); the
// completion and manual-page generators walk them.
struct VerbTable {
    std::string_view verb;
    std::unique_ptr<VerbCli> (*make)();
};
std::span<const VerbTable> VerbTables();
// The declared command line of `verb`; empty for a verb that reads its own arguments.
std::unique_ptr<VerbCli> DeclaredVerbCli(std::string_view verb);

}  // namespace kovcli
