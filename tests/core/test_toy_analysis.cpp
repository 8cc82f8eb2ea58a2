// A toy analysis, the mean of every column, added the way ARCHITECTURE.md says a new analysis
// is added: its computation, its table row and its plot. Nothing else of the workbench knows it.

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <vector>

#include "AnalysisJob.h"
#include "CoreFixture.h"
#include "JobHelpers.h"

namespace kov::test {
namespace {

using R = CommandResult;

inline constexpr int kCmdMean = 9900;
inline constexpr int DLG_MEAN_THREAD = 9901;
inline constexpr int kDoneMean = 9902;
inline constexpr int kCmdPlotMean = 9903;
inline constexpr int kPlotFktMean = 90;

// 1. The computation.
std::vector<double> ColumnMeans(std::span<const double> ts, int N, int D) {
    std::vector<double> means(static_cast<std::size_t>(D), 0.0);
    for (int i = 0; i < N; ++i) {
        for (int c = 0; c < D; ++c) {
            means[static_cast<std::size_t>(c)] += ts[static_cast<std::size_t>(i) * D + c];
        }
    }
    for (double& m : means) {
        m /= N;
    }
    return means;
}

// The toy keeps its state word and result slot to itself, so the records stay untouched.
struct MeanRecord {
    int Crtl = 0;
    std::vector<double> means;
};

// 2. Its table row, with the computation and where the result goes; 3. its plot.
void RegisterMean(Registry& registry, const std::shared_ptr<MeanRecord>& rec) {
    AnalysisRow row{.commands = {kCmdMean},
                    .dialogId = DLG_MEAN_THREAD,
                    .title = "Mean (Thread Control)",
                    .doneCode = kDoneMean,
                    .state = StateWord([rec](KOVRECORDS&) -> int& { return rec->Crtl; })};
    RegisterJob(registry, std::make_shared<ComputeJob<std::vector<double>>>(
                              std::move(row),
                              [](std::span<const double> ts, int N, int D, std::stop_token) {
                                  return ColumnMeans(ts, N, D);
                              },
                              [rec](KOVRECORDS&, std::vector<double>&& means, float) {
                                  rec->means = std::move(means);
                              }));
    registry.addPlot(
        JobPlot(kCmdPlotMean, kPlotFktMean, 0, [rec](const Workbench&) { return rec->Crtl == 2; }));
    registry.addStatusText(kCmdPlotMean, [rec](const KOVRECORDS&) {
        return CTRLTEXT{"Mean of " + std::to_string(rec->means.size()) + " columns", "", ""};
    });
}

class ToyAnalysis : public CoreFixture {
protected:
    ToyAnalysis() { RegisterMean(wb->registry(), mean); }

    std::shared_ptr<MeanRecord> mean = std::make_shared<MeanRecord>();
};

TEST_F(ToyAnalysis, RunsAsAJobCompletesAndIsPlotted) {
    EXPECT_EQ(wb->command(kCmdMean), R::Refused);  // no series
    EXPECT_EQ(wb->command(kCmdPlotMean), R::Refused);
    loadSeries(512, 2);

    ASSERT_EQ(wb->command(kCmdMean), R::Started);
    EXPECT_EQ(mean->Crtl, 3);
    EXPECT_EQ(running(), 1u);
    EXPECT_EQ(shell.callsOf("openWindow")[0].caption, "Mean (Thread Control)");
    ASSERT_TRUE(idle());

    EXPECT_EQ(mean->Crtl, 2);
    EXPECT_EQ(running(), 0u);
    EXPECT_FALSE(shell.windowVisible(DLG_MEAN_THREAD));
    EXPECT_TRUE(shell.menuChecked(kCmdMean));
    EXPECT_EQ(mean->means, ColumnMeans(wb->store().Pts.TSMatrix->values(), 512, 2));

    EXPECT_EQ(wb->command(kCmdPlotMean), R::AwaitPaint);
    EXPECT_EQ(rec().PlotData.PlotFkt_ID, kPlotFktMean);
    EXPECT_EQ(rec().CtrlText.ControlText, "Mean of 2 columns");
}

TEST_F(ToyAnalysis, ReleasedResultsResetItsState) {
    loadSeries(256, 1);
    ASSERT_EQ(wb->command(kCmdMean), R::Started);
    ASSERT_TRUE(idle());
    ASSERT_EQ(mean->Crtl, 2);
    wb->FreeMatrix();
    EXPECT_EQ(mean->Crtl, 0);
    EXPECT_EQ(wb->command(kCmdPlotMean), R::Refused);
}

}  // namespace
}  // namespace kov::test
