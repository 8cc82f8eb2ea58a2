#include "Subcommand.h"

namespace kovcli {

int runEval(std::span<char* const> args);

// Each verb lives in its own <Name>Command.cpp; add its entry here.
std::span<const Subcommand> subcommands() {
    static constexpr Subcommand kTable[] = {
        {"help", "help", nullptr},
        {"eval", "eval FORMULA [--x V] [--y V] [--z V]", runEval},
    };
    return kTable;
}

}  // namespace kovcli
