#include "Subcommand.h"

namespace kovcli {

// Each verb lives in its own <Name>Command.cpp; add its entry here.
std::span<const Subcommand> subcommands() {
    static constexpr Subcommand kTable[] = {
        {"help", "help", nullptr},
    };
    return kTable;
}

}  // namespace kovcli
