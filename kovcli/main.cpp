// kovcli: the workbench without windows, for batch use and black-box tests.
#include <cstdio>
#include <span>
#include <string_view>

#include "Completion.h"
#include "KovVersion.h"
#include "Subcommand.h"

namespace {

// The return value is main's exit code: 0 when the text was asked for and goes to stdout, 2 when
// it follows a mistake and goes to stderr.
int usage(std::FILE* out) {
    std::fprintf(out, "usage: kovcli VERB [ARGS...]\n");
    for (const kovcli::Subcommand& s : kovcli::subcommands()) {
        // The view need not end in a zero, so its length is passed along, as the int that %.*s
        // requires.
        std::fprintf(out, "  kovcli %.*s\n", static_cast<int>(s.usage.size()), s.usage.data());
    }
    std::fprintf(out,
                 "  kovcli --help     this text (also -h; VERB --help for a verb's options)\n"
                 "  kovcli --version  the program's version\n"
                 "  kovcli --completion bash|zsh  the shell's completion script\n"
                 "  kovcli --describe  every verb's options as JSON\n"
                 "Menu commands for commands and plot: kovcli commands --list\n");
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return usage(stderr);
    }
    const std::string_view verb = argv[1];
    // Without exactly one shell name this test fails, and the word goes on to the verb search
    // below.
    if (verb == "--completion" && argc == 3) {
        return kovcli::PrintCompletion(argv[2]);
    }
    if (verb == "--describe") {
        return kovcli::PrintDescription();
    }
    if (verb == "--help" || verb == "-h") {
        return usage(stdout);
    }
    if (verb == "--version") {
        std::printf("kovcli %s\n", kov::kVersion);
        return 0;
    }
    for (const kovcli::Subcommand& s : kovcli::subcommands()) {
        if (s.name == verb) {
            // The verb gets what follows its own name: "kovcli rqa --help" passes one element,
            // "--help". An entry without a run function prints the usage and returns 0.
            return s.run ? s.run(std::span<char* const>(argv + 2, argc - 2)) : usage(stdout);
        }
    }
    std::fprintf(stderr, "kovcli: unknown %s '%s'\n", verb.starts_with('-') ? "option" : "verb",
                 argv[1]);
    return usage(stderr);
}
