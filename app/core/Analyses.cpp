#include "AcfJob.h"
#include "CommandTable.h"
#include "EmbeddingDialog.h"
#include "FillFactorJob.h"
#include "FlowCommands.h"
#include "PredictionJob.h"
#include "RankCommands.h"
#include "RecurJob.h"
#include "LyaJob.h"

namespace kov {

// One line per analysis that is built; each registration function adds the analysis's
// commands, job window, completion rule, reset hooks, plots and status texts.
void RegisterAnalyses(Registry& registry) {
    RegisterAcf(registry);
    RegisterFlow(registry);
    RegisterPrediction(registry);
    RegisterFillFactor(registry);
    RegisterEmbeddingDialog(registry);
    RegisterRankCommands(registry);
    RegisterRecurrence(registry);
    RegisterLyapunov(registry);
}

}  // namespace kov
