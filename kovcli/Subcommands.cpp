#include "Subcommand.h"

namespace kovcli {

int runInfo(std::span<char* const> args);

// Each verb lives in its own <Name>Command.cpp; add its entry here.
std::span<const Subcommand> subcommands() {
    static constexpr Subcommand kTable[] = {
        {"help", "help", nullptr},
        {"info", "info FILE", runInfo},
    };
    return kTable;
}

}  // namespace kovcli
