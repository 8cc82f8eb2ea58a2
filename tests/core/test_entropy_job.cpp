/*
 * Runs the entropy job on short noise series and on a long sine, and checks its records, scalars,
 * plot, export and the release of a waiting macro. Command 317 starts a worker after prepare() has
 * loaded the series and the embedding; results are valid only once idle() has returned true. Crtl
 * is 3 during a run, 2 after it and 0 after a stop or an early refusal. A state of 2 does not
 * prove a result, since a run can end without any record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "EntropyJob.h"
#include "JobDirFixture.h"
#include "Rand15.h"
#include "TextNumbers.h"

namespace kov::test {
namespace {

using R = CommandResult;

// Uniform noise on 0 ... 100: pairs separate after a few steps, so a run is short.
std::vector<double> Noise(int rows) {
    // The fixed seed gives the same series on each call, so the tests are repeatable.
    Rand15 random(7);
    std::vector<double> x(static_cast<std::size_t>(rows));
    for (double& v : x) {
        v = 100.0 * random.next() / Rand15::kMax;
    }
    return x;
}

class EntropyJob : public JobDirFixture {
protected:
    void prepare(const std::vector<double>& x, int delay, int dim) {
        loadValues(x);
        rec().Store.Emb.Used_delay = delay;
        rec().Store.Emb.Used_dim_E = dim;
    }

    // Keeps only the texts sent to the phase field of the entropy window, in the order of the
    // calls, so texts for other items do not disturb the comparison.
    std::vector<std::string> phaseTexts() {
        std::vector<std::string> texts;
        for (const auto& c : shell.callsOf("itemText")) {
            if (c.a == DLG_ENTROPY && c.b == kEntropyPhaseText) {
                texts.push_back(c.text);
            }
        }
        return texts;
    }
};

TEST_F(EntropyJob, RunStoresTheRecordsAndOffersPlotAndExport) {
    prepare(Noise(1024), 1, 2);
    EXPECT_EQ(wb->command(430), R::Refused);
    macroRequest(317);
    // Handles the start request alone. The macro must still be waiting afterwards, which the post
    // count of 0 confirms before idle() lets the job finish.
    wb->handleMessage(*wb->queue().tryTake());
    EXPECT_EQ(rec().Entropy.Crtl, 3);
    EXPECT_EQ(running(), 1u);
    EXPECT_NE(wb->store().Threads.tidEntropy, 0u);
    EXPECT_EQ(shell.callsOf("openWindow").at(0).caption, "Kolmogorov Entropy (Thread Control)");
    EXPECT_EQ(rec().hevKovRexx.postCount(), 0u);
    ASSERT_TRUE(idle());

    const KESTRUCT& k = rec().Entropy;
    EXPECT_EQ(k.Crtl, 2);
    EXPECT_EQ(running(), 0u);
    EXPECT_FALSE(shell.windowVisible(DLG_ENTROPY));
    EXPECT_EQ(rec().hevKovRexx.postCount(), 1u);
    EXPECT_TRUE(rec().KovRexx.ReturnFlag);
    EXPECT_EQ(rec().KovRexx.pEntropy, &rec().Entropy);
    EXPECT_EQ(wb->store().Saving.Entropy, 1);
    EXPECT_EQ(shell.menuChecked(317), true);
    EXPECT_EQ(shell.menuEnabled(430), true);
    EXPECT_EQ(phaseTexts(), (std::vector<std::string>{"Calculating average, please wait...",
                                                      "Calculating Kolmogorov Entropy."}));
    int last = 0;
    for (const auto& c : shell.callsOf("progress")) {
        // The slider moves in steps of at least 3: after 10 the next value must be 13 or more.
        // Starting from 0, the first one must be at least 3.
        EXPECT_GE(c.b, last + 3);
        last = c.b;
    }
    EXPECT_GT(last, 90);

    const BlockPtr& ke = wb->store().Pts.KEMatrix;
    ASSERT_TRUE(ke);
    EXPECT_TRUE(ke->isReadOnly());
    ASSERT_GT(k.size, 0);
    ASSERT_LE(k.size, 1024);
    for (int j = 1; j < k.size; ++j) {
        // A record takes three values, and the first of them must not fall from one record to the
        // next; for j = 2 index 6 is compared with index 3.
        EXPECT_GE((*ke)[3 * j], (*ke)[3 * (j - 1)]);
    }
    // The scalars are calculated again from the stored records, in a copy so that the values of
    // the job stay available for the exact comparison.
    KESTRUCT means = k;
    CalcEntropyValues(means, ke->values());
    EXPECT_EQ(k.Entropy_exact, means.Entropy_exact);
    EXPECT_EQ(k.standard, means.standard);
    EXPECT_EQ(k.plain_standard, means.plain_standard);
    EXPECT_GT(k.Entropy_exact, 0.0);

    ASSERT_EQ(wb->command(430), R::AwaitPaint);
    const PLOTDATA& pd = rec().PlotData;
    EXPECT_EQ(rec().PaintFlag, 2);
    EXPECT_EQ(pd.PlotFkt_ID, 8);
    EXPECT_EQ(pd.plot_id, 0);
    EXPECT_EQ(pd.plot_idd, 1);
    EXPECT_EQ(pd.PlotTitle, "Kolmogorov Entropy");
    EXPECT_EQ(pd.PlotyLabel, "Entropy");
    // The estimate and its error, as the record holds them.
    EXPECT_EQ(shell.statusTexts(),
              (std::vector<std::string>{
                  "Kolmogorov Entropy", Formatted("K = %.4g per step", rec().Entropy.Entropy_exact),
                  Formatted("s = \u00b1 %.4g", rec().Entropy.standard)}));

    SAVESTRUCT& s = wb->store().Saving;
    s.Ts = 0;
    s.Format = 1;
    wb->store().Header.FileName = (dir / "run1.ts.ascii").string();
    ASSERT_EQ(wb->command(1005), R::Done);
    std::ifstream in(dir / "run1.ke.ascii");
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        // Comment and empty lines do not count, which leaves one line for each record.
        if (!line.empty() && line[0] != '#') {
            ++rows;
        }
    }
    EXPECT_EQ(rows, k.size);
}

// Too short for the embedding: refused with a message, state 0. Long enough, but no pair can
// be followed: no record, the scalars 0, no plot, and the waiting macro and the job count are
// released although the completion is ignored.
TEST_F(EntropyJob, NoResultGivesAMessageAndReleasesTheMacro) {
    struct Case {
        const char* what;
        int delay;
        int crtl;
        const char* message;
    };
    // With 4 values and dimension 2, delay 2 leaves 4 - 2 = 2 vectors and the job refuses. Delay 1
    // leaves 3, so the run takes place and ends in state 2 but finds no pair to follow.
    const std::vector<Case> cases = {
        {"too short", 2, 0, "too short"},
        {"no valid pair", 1, 2, "could not be estimated"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        prepare(Noise(4), t.delay, 2);
        macroRequest(317);
        ASSERT_TRUE(idle());
        const KESTRUCT& k = rec().Entropy;
        EXPECT_EQ(k.Crtl, t.crtl);
        EXPECT_EQ(k.size, 0);
        EXPECT_EQ(k.Entropy_exact, 0.0);
        EXPECT_EQ(k.standard, 0.0);
        EXPECT_EQ(k.plain_standard, 0.0);
        EXPECT_FALSE(wb->store().Pts.KEMatrix);
        EXPECT_EQ(wb->store().Saving.Entropy, 2);
        EXPECT_EQ(running(), 0u);
        EXPECT_EQ(wb->completionsHandled(), 0u);
        EXPECT_FALSE(rec().KovRexx.ReturnFlag);
        EXPECT_EQ(rec().hevKovRexx.postCount(), 1u);
        // The menu item may never have been set at all, which counts as unchecked here.
        EXPECT_FALSE(shell.menuChecked(317).value_or(false));
        const auto boxes = shell.callsOf("messageBox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Kolmogorov Entropy");
        EXPECT_NE(boxes[0].text.find(t.message), std::string::npos) << boxes[0].text;
        EXPECT_EQ(wb->command(430), R::Refused);
        EXPECT_EQ(wb->TestRunningThreads(), 0);
    }
}

TEST_F(EntropyJob, StopReleasesTheResult) {
    // Pairs of a sine whose distance stays within the radius are followed for n/2 steps, so
    // this run takes far longer than the test.
    std::vector<double> sine(16384);
    for (std::size_t i = 0; i < sine.size(); ++i) {
        // One period is 16 samples, so the values recur 1024 times over the series and close pairs
        // abound.
        sine[i] = std::sin(2.0 * 3.14159265358979 * static_cast<double>(i) / 16.0);
    }
    prepare(sine, 1, 2);
    // As left by an earlier run.
    wb->store().Pts.KEMatrix = AllocateBlock(9);
    wb->store().Saving.Entropy = 1;
    macroRequest(317);
    wb->processMessages();
    ASSERT_EQ(running(), 1u);
    // Stopping must also release the waiting macro, once and with failure, since no completion
    // will do it later.
    wb->windowButton(DLG_ENTROPY, DID_CANCEL);
    EXPECT_EQ(rec().Entropy.Crtl, 0);
    EXPECT_EQ(running(), 0u);
    EXPECT_FALSE(shell.windowVisible(DLG_ENTROPY));
    EXPECT_FALSE(wb->store().Pts.KEMatrix);
    EXPECT_EQ(wb->store().Saving.Entropy, 2);
    EXPECT_FALSE(rec().KovRexx.ReturnFlag);
    EXPECT_EQ(rec().hevKovRexx.postCount(), 1u);
    EXPECT_TRUE(stoppedWorkersEnd());
    // The workers have ended by now, so a late message from the stopped run would be processed
    // here; it must not count as a completion.
    wb->processMessages();
    EXPECT_EQ(wb->completionsHandled(), 0u);

    // After a stop the job must be usable again; 256 values of noise keep this run short.
    prepare(Noise(256), 1, 2);
    ASSERT_EQ(wb->command(317), R::Started);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().Entropy.Crtl, 2);
    EXPECT_EQ(wb->command(430), R::AwaitPaint);
}

}  // namespace
}  // namespace kov::test
