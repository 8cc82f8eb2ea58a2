/*
 * Writes the bash and zsh completion scripts and a JSON description of the verbs to standard
 * output. verbShapes() joins the verb table with the options each verb declares, and the printers
 * work from that list, so a newly declared option reaches them without a change here. The scripts
 * are printed in pieces through printf formats: a fixed head, one case branch per verb, and a
 * fixed tail that acts on what the branch has set. Names and texts land between single quotes of
 * the shell, which they must not break.
 */
#include "Completion.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "Cli.h"
#include "CommandList.h"
#include "KovVersion.h"
#include "Subcommand.h"

namespace kovcli {

namespace {

// One verb as the generators see it.
struct VerbShape {
    std::string name;
    std::string usage;
    std::vector<OptionInfo> options;
    bool commandArguments = false;  // takes menu command names
    bool fileArguments = false;     // takes file names
};

std::vector<VerbShape> verbShapes() {
    std::vector<VerbShape> shapes;
    for (const Subcommand& s : subcommands()) {
        VerbShape v{std::string(s.name), std::string(s.usage), {}, false, false};
        // Every verb but "help" declares its command line.
        if (const std::unique_ptr<VerbCli> cli = DeclaredVerbCli(s.name)) {
            // Copied, because the VerbCli that owns the list is destroyed at the end of this
            // block.
            v.options = cli->options();
        }
        v.commandArguments = v.name == "commands" || v.name == "plot";
        // Judged from the usage text alone, so a FILE that belongs to an option, as in "-o FILE",
        // counts too.
        v.fileArguments = v.usage.find("SERIES") != std::string::npos ||
                          v.usage.find(" FILE") != std::string::npos;
        shapes.push_back(std::move(v));
    }
    return shapes;
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) {
        out += (out.empty() ? "" : " ") + w;
    }
    return out;
}

std::vector<std::string> commandNames() {
    std::vector<std::string> names;
    for (const kov::CommandListEntry& e : kov::CommandList()) {
        names.push_back(e.name);
    }
    return names;
}

// Names of the options (with a value that is a file, with another value) of a verb.
struct OptionNames {
    std::vector<std::string> all;
    // A subset of `all`, as is `value`: an option that takes a value goes into one of the two, a
    // flag into neither.
    std::vector<std::string> file;
    std::vector<std::string> value;
};

// The words a value name such as "max|euclid" offers; empty for any other value name.
std::string choicesOf(const std::string& valueName) {
    // Needs lower-case words and at least one bar: "max|euclid" gives "max euclid", while "M",
    // "FILE" and "LO:HI" give nothing. Static, so that the pattern is compiled once.
    static const std::regex kChoices("[a-z]+(\\|[a-z]+)+");
    if (!std::regex_match(valueName, kChoices)) {
        return {};
    }
    std::string words = valueName;
    std::replace(words.begin(), words.end(), '|', ' ');
    return words;
}

OptionNames optionNames(const VerbShape& v) {
    OptionNames n;
    for (const OptionInfo& o : v.options) {
        // A positional has no names, so it adds nothing here.
        for (const std::string& name : o.names) {
            n.all.push_back(name);
            if (!o.valueName.empty()) {
                (o.file ? n.file : n.value).push_back(name);
            }
        }
    }
    // Added by hand, so that a verb without declared options still offers it.
    n.all.push_back("--help");
    return n;
}

void printBash(const std::vector<VerbShape>& verbs) {
    std::vector<std::string> names;
    for (const VerbShape& v : verbs) {
        names.push_back(v.name);
    }
    std::printf(
        "# bash completion for kovcli %s, written by the build from kovcli's own tables.\n"
        "_kovcli() {\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    local opts='' files='' values='' words='' choices='' takesfiles=0\n"
        "    COMPREPLY=()\n"
        "    if [[ $COMP_CWORD -eq 1 ]]; then\n"
        "        COMPREPLY=($(compgen -W '%s --help --version' -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    case ${COMP_WORDS[1]} in\n",
        kov::kVersion, joined(names).c_str());
    const std::string commands = joined(commandNames());
    for (const VerbShape& v : verbs) {
        const OptionNames n = optionNames(v);
        // The blanks inside the quotes matter: the script searches for the previous word with a
        // blank on either side, so that "--lo" is not found within " --load ".
        std::printf("        %s) opts='%s' files=' %s ' values=' %s ' takesfiles=%d",
                    v.name.c_str(), joined(n.all).c_str(), joined(n.file).c_str(),
                    joined(n.value).c_str(), v.fileArguments ? 1 : 0);
        if (v.commandArguments) {
            std::printf(" words='%s'", commands.c_str());
        }
        for (const OptionInfo& o : v.options) {
            // For --norm of d2 this writes a line that sets choices='max euclid' when the previous
            // word is --norm.
            if (const std::string words = choicesOf(o.valueName); !words.empty()) {
                std::printf("\n            [[ $prev == %s ]] && choices='%s'",
                            o.names.front().c_str(), words.c_str());
            }
        }
        std::printf(" ;;\n");
    }
    // The choices are tested first because such an option also stands in one of the two lists, and
    // the branch for `values` offers nothing. A word that is neither an option nor an option's
    // value gets the command names, if the verb set any, and then files if takesfiles is 1.
    std::printf(
        "    esac\n"
        "    if [[ -n $choices ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$choices\" -- \"$cur\"))\n"
        "    elif [[ $files == *\" $prev \"* ]]; then\n"
        "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
        "    elif [[ $values == *\" $prev \"* ]]; then\n"
        "        COMPREPLY=()\n"
        "    elif [[ $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
        "    else\n"
        "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
        "        if [[ $takesfiles -eq 1 ]]; then\n"
        "            COMPREPLY+=($(compgen -f -- \"$cur\"))\n"
        "        fi\n"
        "    fi\n"
        "}\n"
        "complete -o filenames -F _kovcli kovcli\n");
}

// Text fit for a zsh _arguments description: no brackets, colons or quotes.
std::string zshText(std::string text) {
    // Each such character becomes one blank, so "LO:HI" turns into "LO HI". Left in, a colon or
    // bracket would split the description at the wrong place, and a quote would end the shell
    // string.
    for (char& c : text) {
        if (c == '[' || c == ']' || c == ':' || c == '\'' || c == '\\') {
            c = ' ';
        }
    }
    return text;
}

void printZsh(const std::vector<VerbShape>& verbs) {
    std::printf(
        "#compdef kovcli\n"
        "# zsh completion for kovcli %s, written by the build from kovcli's own tables.\n"
        "_kovcli() {\n"
        "    local -a verbs\n"
        "    verbs=(\n",
        kov::kVersion);
    // Each entry is "name:description", split by zsh at the colon, so the usage must bring none of
    // its own.
    for (const Subcommand& s : subcommands()) {
        std::printf("        '%s:%s'\n", std::string(s.name).c_str(),
                    zshText(std::string(s.usage)).c_str());
    }
    std::printf(
        "    )\n"
        "    if (( CURRENT == 2 )); then\n"
        "        _describe 'verb' verbs\n"
        "        return\n"
        "    fi\n"
        "    case $words[2] in\n");
    const std::string commands = joined(commandNames());
    for (const VerbShape& v : verbs) {
        std::printf("        %s)\n            _arguments -s", v.name.c_str());
        for (const OptionInfo& o : v.options) {
            // Each name gets its own specification, so the short and the long form are both
            // offered. --norm becomes '--norm[the norm of the distances]:max euclid:(max euclid)'
            // with the bar of the value name kept; a flag ends after the bracket.
            for (const std::string& name : o.names) {
                std::printf(" '%s[%s]", name.c_str(), zshText(o.what).c_str());
                if (!o.valueName.empty()) {
                    const std::string words = choicesOf(o.valueName);
                    // The last field is what zsh offers: files, nothing (a blank), or the words in
                    // parentheses. The temporary string behind c_str() lives until printf has
                    // returned.
                    std::printf(":%s:%s", zshText(o.valueName).c_str(),
                                o.file          ? "_files"
                                : words.empty() ? " "
                                                : ("(" + words + ")").c_str());
                }
                std::printf("'");
            }
        }
        // Only one rule for the remaining words is written, and command names win over files; the
        // bash script offers both.
        if (v.commandArguments) {
            std::printf(" '*:command:(%s)'", commands.c_str());
        } else if (v.fileArguments) {
            std::printf(" '*:file:_files'");
        }
        std::printf(" ;;\n");
    }
    std::printf(
        "    esac\n"
        "}\n"
        "_kovcli \"$@\"\n");
}

}  // namespace

int PrintCompletion(std::string_view shell) {
    const std::vector<VerbShape> verbs = verbShapes();
    if (shell == "bash") {
        printBash(verbs);
    } else if (shell == "zsh") {
        printZsh(verbs);
    } else {
        // Nothing has gone to standard output yet, so a refused shell name leaves no partial
        // script.
        std::fprintf(stderr, "kovcli: --completion takes bash or zsh\n");
        return 2;
    }
    return 0;
}

int PrintDescription() {
    // The ordered kind keeps the fields in the order they are written here.
    nlohmann::ordered_json verbs = nlohmann::ordered_json::array();
    for (const VerbShape& v : verbShapes()) {
        nlohmann::ordered_json options = nlohmann::ordered_json::array();
        for (const OptionInfo& o : v.options) {
            options.push_back({{"names", o.names},
                               {"value", o.valueName},
                               {"description", o.what},
                               {"default", o.defaultText},
                               {"unit", o.unit},
                               {"file", o.file}});
        }
        verbs.push_back({{"name", v.name}, {"usage", "kovcli " + v.usage}, {"options", options}});
    }
    const nlohmann::ordered_json out = {{"version", kov::kVersion}, {"verbs", verbs}};
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}

}  // namespace kovcli
