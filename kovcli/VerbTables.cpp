#include "Cli.h"

namespace kovcli {

std::unique_ptr<VerbCli> makeCommandsCli();
std::unique_ptr<VerbCli> makeEvalCli();
std::unique_ptr<VerbCli> makeFlowCli();
std::unique_ptr<VerbCli> makeLyaconvCli();
std::unique_ptr<VerbCli> makeSceneCli();
std::unique_ptr<VerbCli> makeExchangeCli();
std::unique_ptr<VerbCli> makeRqaCli();
std::unique_ptr<VerbCli> makeMacroCli();
std::unique_ptr<VerbCli> makePlotCli();
std::unique_ptr<VerbCli> makePoincareCli();

// Each verb declared with VerbCli adds its maker here.
std::span<const VerbTable> VerbTables() {
    static constexpr VerbTable kTable[] = {
        {"eval", makeEvalCli},         {"flow", makeFlowCli},       {"commands", makeCommandsCli},
        {"macro", makeMacroCli},       {"lyaconv", makeLyaconvCli}, {"scene", makeSceneCli},
        {"exchange", makeExchangeCli}, {"plot", makePlotCli},       {"poincare", makePoincareCli},
        {"rqa", makeRqaCli},
    };
    return kTable;
}

}  // namespace kovcli
