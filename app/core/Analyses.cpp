#include "AcfJob.h"
#include "CommandTable.h"
#include "CorDimJob.h"
#include "EmbeddingDialog.h"
#include "EntropyJob.h"
#include "EstimatorJobs.h"
#include "FillFactorJob.h"
#include "FlowCommands.h"
#include "LyaJob.h"
#include "MutInfJob.h"
#include "PredictionJob.h"
#include "RankCommands.h"
#include "RecurJob.h"
#include "SqacfJob.h"
#include "SvdJob.h"
#include "WaveletCommand.h"

namespace kov {

// One line per analysis that is built; each registration function adds the analysis's
// commands, job window, completion rule, reset hooks, plots and status texts.
void RegisterAnalyses(Registry& registry) {
    RegisterAcf(registry);
    RegisterCorDim(registry);
    RegisterEntropy(registry);
    RegisterFlow(registry);
    RegisterPrediction(registry);
    RegisterFillFactor(registry);
    RegisterEmbeddingDialog(registry);
    RegisterRankCommands(registry);
    RegisterRecurrence(registry);
    RegisterLyapunov(registry);
    RegisterSqAcf(registry);
    RegisterMutInf(registry);
    RegisterSvd(registry);
    RegisterWavelet(registry);
    RegisterEstimators(registry);
}

}  // namespace kov
