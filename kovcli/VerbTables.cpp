/*
 * Pairs verb names with functions that build the verb's option parser, so a verb's options can be
 * obtained without running it. Each maker returns a unique_ptr, which leaves the caller owning the
 * parser. The makers are defined in the verbs' own files and found by the linker.
 */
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
std::unique_ptr<VerbCli> makeInfoCli();
std::unique_ptr<VerbCli> makeRecurCli();
std::unique_ptr<VerbCli> makeLyapmaxCli();
std::unique_ptr<VerbCli> makeD2Cli();
std::unique_ptr<VerbCli> makeMiCli();
std::unique_ptr<VerbCli> makeFnnCli();
std::unique_ptr<VerbCli> makeSurrogateCli();

// Each verb declared with VerbCli adds its maker here.
std::span<const VerbTable> VerbTables() {
    // This table is separate from the one that maps verbs to run functions, so a new verb needs an
    // entry in both under the same name. Static storage keeps the returned span valid.
    static constexpr VerbTable kTable[] = {
        {"eval", makeEvalCli},
        {"flow", makeFlowCli},
        {"commands", makeCommandsCli},
        {"macro", makeMacroCli},
        {"lyaconv", makeLyaconvCli},
        {"scene", makeSceneCli},
        {"exchange", makeExchangeCli},
        {"plot", makePlotCli},
        {"poincare", makePoincareCli},
        {"rqa", makeRqaCli},
        {"info", makeInfoCli},
        {"recur", makeRecurCli},
        {"lyapmax", makeLyapmaxCli},
        {"d2", makeD2Cli},
        {"mi", makeMiCli},
        {"fnn", makeFnnCli},
        {"surrogate", makeSurrogateCli},
    };
    return kTable;
}

}  // namespace kovcli
