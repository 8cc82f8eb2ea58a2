#include "Cli.h"

namespace kovcli {

std::unique_ptr<VerbCli> makeCommandsCli();
std::unique_ptr<VerbCli> makePlotCli();
std::unique_ptr<VerbCli> makePoincareCli();

// Each verb declared with VerbCli adds its maker here.
std::span<const VerbTable> VerbTables() {
    static constexpr VerbTable kTable[] = {
        {"commands", makeCommandsCli},
        {"plot", makePlotCli},
        {"poincare", makePoincareCli},
    };
    return kTable;
}

}  // namespace kovcli
