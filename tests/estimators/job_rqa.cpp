// The recurrence quantification job on the windowless workbench: its parameter window and rules,
// the result against the computation, the plots over time and of the line lengths, the macro
// form and the reset on a new series.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CoreFixture.h"
#include "EstimatorJobs.h"
#include "Slurp.h"
#include "TempDir.h"
#include "TextNumbers.h"

namespace kov::test {
namespace {

// Runs the job through the workbench and repeats the computation directly on the same values, so
// that the two can be compared exactly.
class RqaJob : public CoreFixture {
protected:
    static constexpr int kRows = 1024;

    // The delay vectors of column 0 as the computation sees them, quantified directly.
    static RqaParams direct(const RqaRunParams& p) {
        // Column, window and step are not copied: the tests pass the column's values and the
        // window sizes to the computation themselves. A field missing here would keep its default
        // in the reference run and could make the comparison fail.
        RqaParams q;
        q.delay = p.delay;
        q.dim = p.dim;
        q.norm = p.norm;
        q.radiusMode = p.radiusMode;
        q.radius = p.radius;
        q.theiler = p.theiler;
        q.lmin = p.lmin;
        q.vmin = p.vmin;
        return q;
    }
    // Rebuilds the column from henonValue, the function the tests load the series with, instead of
    // reading it back from the record.
    std::vector<double> column0() const {
        std::vector<double> x(kRows);
        for (int i = 0; i < kRows; ++i) {
            x[static_cast<std::size_t>(i)] = henonValue(i, 0);
        }
        return x;
    }
    // Replays the recorded enable calls in order, so the last call for the item decides. An item
    // that was never mentioned counts as disabled.
    bool enabled(int item) {
        bool on = false;
        for (const auto& call : shell.callsOf("enable")) {
            on = call.a == item ? call.b != 0 : on;
        }
        return on;
    }
};

TEST_F(RqaJob, ParameterWindowOnTheEmbeddingThenTheMeasuresAndTheirPlots) {
    loadSeries(kRows, 1, henonValue);
    // Set before the command, because the parameter window takes its first delay and dimension
    // from the embedding in use.
    rec().Store.Emb.Used_delay = 1;
    rec().Store.Emb.Used_dim_E = 2;
    RqaRunParams shown;
    // The script copies the parameters as they were offered before it edits them in place, so
    // shown holds the prefilled values and the job gets the edited ones.
    shell.scriptDialog(DLG_RQA, {true, [&](std::any& a) {
                                     auto& p = std::any_cast<RqaRunParams&>(a);
                                     shown = p;
                                     p.norm = Norm::Euclidean;
                                     p.theiler = 3;
                                     p.window = 200;
                                     p.step = 100;
                                 }});
    ASSERT_EQ(wb->command(kCmdRqa), CommandResult::Started);
    EXPECT_EQ(shown.delay, 1);
    EXPECT_EQ(shown.dim, 2);
    EXPECT_EQ(shown.radiusMode, RqaRadius::Rate);
    EXPECT_EQ(shell.callsOf("openWindow").at(0).caption,
              "Recurrence Quantification (Thread Control)");
    // The command only reports that the job has started; its slot may be read once the workbench
    // is idle.
    ASSERT_TRUE(idle());
    const auto& slot = rec().Estimators.Rqa;
    ASSERT_EQ(slot.Crtl, 2);
    ASSERT_TRUE(slot.result);
    // Starting at -1 lets a first report of 0 pass. The whole series and the windows share one
    // progress scale, which must not fall back between them.
    int last = -1;
    for (const auto& c : shell.callsOf("progress")) {
        EXPECT_GE(c.b, last);
        last = c.b;
    }
    EXPECT_EQ(last, 100);

    // The job's numbers are the computation's, for the whole series and every window.
    const std::vector<double> x = column0();
    const std::optional<RqaResult> whole =
        CalcRqa(x, {}, RqaMatrix::Self, direct(slot.params), {}, {});
    // Index 1 is DET, the same index that the plot command and RqaShown use below.
    EXPECT_EQ(RqaMeasureValues(slot.result->whole.measures)[1], RqaMeasureValues(whole->measures)[1]);
    EXPECT_EQ(slot.result->whole.histograms.diagonal, whole->histograms.diagonal);
    // The script left the radius as offered. In Rate mode it stands for the wanted share of
    // recurrent points, so RR has to come out near 0.05.
    EXPECT_NEAR(slot.result->whole.measures.RR, 0.05, 1e-3);
    const std::optional<RqaWindowResult> windows =
        CalcWindowedRqa(x, {}, RqaMatrix::Self, direct(slot.params), 200, 100, {}, {});
    // This has to be an ASSERT: the loop below uses one index for both results.
    ASSERT_EQ(slot.result->windows.centre, windows->centre);
    for (std::size_t w = 0; w < windows->centre.size(); ++w) {
        EXPECT_EQ(RqaMeasureValues(slot.result->windows.measures[w])[1],
                  RqaMeasureValues(windows->measures[w])[1]);
    }

    // Every plot is enabled; DET over time goes over the window centres in seconds.
    EXPECT_TRUE(enabled(kCmdPlotRqaHistograms));
    // Plot commands for the measures are numbered consecutively from kCmdPlotRqaMeasure, so + 10
    // is measure 10 and + 1 is DET.
    EXPECT_TRUE(enabled(kCmdPlotRqaMeasure + 10));
    ASSERT_EQ(wb->command(kCmdPlotRqaMeasure + 1), CommandResult::AwaitPaint);
    EXPECT_EQ(rec().Estimators.RqaShown, 1);
    EXPECT_EQ(rec().PlotData.PlotFkt_ID, kPlotFktRqaWindows);
    EXPECT_EQ(rec().PlotData.PlotTitle, "DET over Time");
    // The radius shown is that of the first window, since in Rate mode each window has a radius of
    // its own.
    EXPECT_EQ(shell.statusTexts(),
              (std::vector<std::string>{"Recurrence Quantification", "window 200, step 100",
                                        "radius " + Formatted("%.4g", windows->radius[0])}));
    ASSERT_EQ(wb->command(kCmdPlotRqaHistograms), CommandResult::AwaitPaint);
    EXPECT_EQ(rec().PlotData.PlotFkt_ID, kPlotFktRqaHistograms);
    EXPECT_EQ(shell.statusTexts()[1], Formatted("DET = %.4f", whole->measures.DET));

    // The measures per window join the Save selection and the export, one row each.
    EXPECT_EQ(rec().Store.Saving.Rqa, 1);
    TempDir dir{"kov-rqa-export"};
    HEADER& h = rec().Store.Header;
    // The header is changed in place for the export, so the loaded name is kept and put back
    // before the next series is loaded.
    const std::string loaded = h.FileName;
    // The export takes its name from this one, with ts replaced by rqa: h.ts.ascii leads to
    // h.rqa.ascii.
    h.FileName = (dir / "h.ts.ascii").string();
    rec().Store.Saving.Ts = 0;
    rec().Store.Saving.Format = 1;
    h.Saving = &rec().Store.Saving;
    ASSERT_EQ(wb->saver()(h, rec(), shell), 0);
    const std::string table = slurp(dir / "h.rqa.ascii");
    EXPECT_NE(table.find("centre time, RR DET"), std::string::npos) << table;
    // The line break in front and the blank behind make sure that the centre time is a whole first
    // field and not part of another number.
    const std::string first = "\n" + ExactNumber(windows->centre[0]) + " ";
    EXPECT_NE(table.find(first), std::string::npos) << first << "\n" << table;
    const auto lines = static_cast<std::size_t>(std::count(table.begin(), table.end(), '\n'));
    EXPECT_GE(lines, windows->centre.size());
    // Up to five lines beyond one row per window are allowed for the heading.
    EXPECT_LE(lines, windows->centre.size() + 5);
    h.FileName = loaded;

    // A new series discards the result and disables its plots.
    loadSeries(kRows, 1);
    // slot is a reference into the record, so it shows the state after the reset without being
    // fetched again.
    EXPECT_EQ(slot.Crtl, 0);
    EXPECT_FALSE(slot.result);
    EXPECT_FALSE(enabled(kCmdPlotRqaMeasure + 1));
    EXPECT_EQ(wb->command(kCmdPlotRqaHistograms), CommandResult::Refused);
}

TEST_F(RqaJob, MacroFormTakesItsArgumentsAndNothingOfTheWindow) {
    loadSeries(kRows, 2, henonValue);
    // Values left over from an earlier use of the parameter window. The macro run must replace
    // them with column 0 and no windows.
    rec().Estimators.Rqa.params.column = 1;
    rec().Estimators.Rqa.params.window = 100;
    rec().Estimators.Rqa.params.step = 10;
    REXXSTRUCT& x = rec().KovRexx;
    // ipar_1 to ipar_4 are delay, dimension, Theiler window and lmin, and dpar_1 is the radius, as
    // the reference parameters below show.
    x.ipar_1 = 1;
    x.ipar_2 = 3;
    x.ipar_3 = 4;
    x.ipar_4 = 3;
    x.ipar_5 = 2;
    x.dpar_1 = 0.2;
    ASSERT_EQ(wb->command(kRexxCmdRqaDirect), CommandResult::Started);
    ASSERT_TRUE(idle());
    const auto& slot = rec().Estimators.Rqa;
    ASSERT_EQ(slot.Crtl, 2);
    EXPECT_EQ(slot.params.column, 0);
    EXPECT_EQ(slot.params.window, 0);
    EXPECT_EQ(slot.params.radiusMode, RqaRadius::Given);
    // A window of 0 means that only the whole series is quantified, so the list of centres stays
    // empty.
    EXPECT_TRUE(slot.result->windows.centre.empty());
    // Fields not set here, such as norm and radiusMode, keep the defaults of RqaParams, so the
    // macro run is compared against those defaults too.
    RqaParams q;
    q.delay = 1;
    q.dim = 3;
    q.theiler = 4;
    q.lmin = 3;
    q.radius = 0.2;
    const std::vector<double> col = column0();
    const std::optional<RqaResult> r = CalcRqa(col, {}, RqaMatrix::Self, q, {}, {});
    EXPECT_EQ(RqaMeasureValues(slot.result->whole.measures),
              RqaMeasureValues(r->measures));

    // A run the computation refuses shows why and leaves no result.
    x.ipar_3 = 5000;
    // The command still starts: this refusal comes from the computation, because a Theiler window
    // of 5000 leaves no pair of points among 1024 rows. Crtl then falls from 2 to 0, so the
    // earlier result is gone as well.
    ASSERT_EQ(wb->command(kRexxCmdRqaDirect), CommandResult::Started);
    ASSERT_TRUE(idle());
    EXPECT_EQ(slot.Crtl, 0);
    const auto boxes = shell.callsOf("messageBox");
    // Exactly one box also shows that the first, successful run reported nothing.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Recurrence Quantification");
}

TEST(RqaRules, RefuseWhatARunCannotUse) {
    const int rows = 1000, columns = 2;
    // Columns count from 0 here, so 2 is outside a series of two. The same radius of 1.5 is
    // refused as a rate but accepted as a given radius. Delay 400 with dimension 4 spans 3 * 400 =
    // 1200 rows, more than the 1000 present. A NaN needs its own case because every ordering
    // comparison with it is false, so a plain range test could let it through.
    const struct {
        const char* what;
        void (*edit)(RqaRunParams&);
        bool refused;
    } cases[] = {
        {"defaults", [](RqaRunParams&) {}, false},
        {"column", [](RqaRunParams& p) { p.column = 2; }, true},
        {"delay", [](RqaRunParams& p) { p.delay = 0; }, true},
        {"rate above 1", [](RqaRunParams& p) { p.radius = 1.5; }, true},
        {"radius above 1", [](RqaRunParams& p) { p.radiusMode = RqaRadius::Given, p.radius = 1.5; },
         false},
        {"negative radius",
         [](RqaRunParams& p) { p.radiusMode = RqaRadius::Given, p.radius = -1; }, true},
        {"no number", [](RqaRunParams& p) { p.radius = std::nan(""); }, true},
        {"Theiler 0", [](RqaRunParams& p) { p.theiler = 0; }, false},
        {"lmin 0", [](RqaRunParams& p) { p.lmin = 0; }, true},
        {"too short", [](RqaRunParams& p) { p.delay = 400, p.dim = 4; }, true},
        {"window", [](RqaRunParams& p) { p.window = 100, p.step = 10; }, false},
        {"window of 1", [](RqaRunParams& p) { p.window = 1, p.step = 1; }, true},
        {"window beyond N", [](RqaRunParams& p) { p.window = 999, p.step = 1; }, true},
        {"no step", [](RqaRunParams& p) { p.window = 100; }, true},
    };
    for (const auto& c : cases) {
        // Fresh defaults for every case, so that no edit carries over and a refusal comes from
        // that case's edit alone.
        RqaRunParams p;
        c.edit(p);
        EXPECT_EQ(CheckRqaParams(p, rows, columns).has_value(), c.refused) << c.what;
    }
}

}  // namespace
}  // namespace kov::test
