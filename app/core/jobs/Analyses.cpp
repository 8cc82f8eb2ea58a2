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
    // Autocorrelation and spectrum, quadratic autocorrelation, correlation dimension,
    // prediction error, mutual information, singular values, fill factor (menu and macro),
    // wavelet, both Lyapunov jobs, entropy and the recurrence plot.
    registry.addAnalysisCommands(
        {301, 302, 303, 305, 307, 308, 1001, 309, 1002, 310, 1000, 314, 316, 317, 318, 431});
    RegisterEstimators(registry);
}

}  // namespace kov
