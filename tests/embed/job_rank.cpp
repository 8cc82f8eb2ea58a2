/*
 * Checks the ranking of the loaded series by its two routes: command 319, which opens a dialog,
 * and command 320, which takes its choices from a macro request. Both replace the series in the
 * store with its ranked form, record the operation and scaling, and check menu item 319. The
 * fixture scripts the dialog's answer beforehand, so a script must be set before the command that
 * uses it. Loading a series puts the recorded choices back to their defaults.
 */
#include <algorithm>

#include "CoreFixture.h"

namespace kov::test {
namespace {

using R = CommandResult;

inline constexpr int kRankDialog = 3900;

class RankCommands : public CoreFixture {
protected:
    // Takes one vector per column, while the store holds the values row by row. The first column
    // sets the row count, so there must be at least one column and none may be shorter than the
    // first.
    void loadColumns(std::vector<std::vector<double>> columns) {
        const int rows = static_cast<int>(columns[0].size());
        const int cols = static_cast<int>(columns.size());
        loadSeries(rows, cols, [columns](int i, int c) { return columns[c][i]; });
    }
    std::vector<double> series() {
        const MatrixBlock& ts = *wb->store().Pts.TSMatrix;
        return {ts.values().begin(), ts.values().end()};
    }
    // ReturnFlag starts true, so a false afterwards proves that the command failed the request.
    // The semaphore is reset before the command, so a post count of 1 means that this request
    // alone answered the macro, once.
    void macroRequest(int id, int operation, int scaling) {
        REXXSTRUCT& rexx = rec().KovRexx;
        rexx.IsRunning = true;
        rexx.ReturnFlag = true;
        rexx.ipar_1 = operation;
        rexx.ipar_2 = scaling;
        rec().hevKovRexx.reset();
        wb->command(id);
    }
};

TEST_F(RankCommands, DialogChoiceRanksEachColumnAndKeepsTheBackup) {
    loadColumns({{3.0, 1.0, 2.0, 4.0}, {10.0, 30.0, 20.0, 40.0}});
    const BlockPtr loaded = wb->store().Pts.TSMatrix;
    shell.scriptDialog(kRankDialog, {true, [](std::any& r) {
                                         auto& d = std::any_cast<RankDialog&>(r);
                                         EXPECT_EQ(d.operation, 4);
                                         EXPECT_EQ(d.scaling, 1);
                                         d.select(RankDialog::kOperationList, 0);  // "(+)"
                                         d.select(RankDialog::kScalingList, 2);
                                     }});
    ASSERT_EQ(wb->command(319), R::Done);
    // Column 3, 1, 2, 4 has ranks 2, 0, 1, 3, and adding them gives 5, 1, 3, 7. Column 10, 30, 20,
    // 40 becomes 10, 32, 21, 43. The two results alternate in the row-wise store.
    EXPECT_EQ(series(), (std::vector<double>{5.0, 10.0, 1.0, 32.0, 3.0, 21.0, 7.0, 43.0}));
    EXPECT_EQ(wb->store().Pts.RANKMatrix, loaded);
    EXPECT_EQ(wb->store().Pts.BAKMatrix, loaded);
    EXPECT_EQ(rec().Rank.Operation, 0);
    EXPECT_EQ(rec().Rank.Scaling, 2);
    EXPECT_EQ(shell.menuChecked(319), true);
    EXPECT_TRUE(wb->paintPending());

    // A second run ranks the ranks; the backup is the first ranked series.
    const BlockPtr first = wb->store().Pts.TSMatrix;
    shell.scriptDialog(kRankDialog, {true, [](std::any& r) {
                                         std::any_cast<RankDialog&>(r).select(
                                             RankDialog::kOperationList, 4);
                                     }});
    ASSERT_EQ(wb->command(319), R::Done);
    // Adding the ranks kept the order within each column, so ranking 5, 1, 3, 7 without an
    // operation gives 2, 0, 1, 3 again.
    EXPECT_EQ(series(), (std::vector<double>{2.0, 0.0, 0.0, 2.0, 1.0, 1.0, 3.0, 3.0}));
    EXPECT_EQ(wb->store().Pts.RANKMatrix, first);
}

TEST_F(RankCommands, CancelOrNoSeriesLeavesEverything) {
    EXPECT_EQ(wb->command(319), R::Refused);
    // With no series loaded the macro must still be answered, or it would wait on its semaphore;
    // the failure travels in ReturnFlag.
    macroRequest(320, 0, 1);
    EXPECT_EQ(rec().hevKovRexx.postCount(), 1u);
    EXPECT_FALSE(rec().KovRexx.ReturnFlag);

    loadColumns({{3.0, 1.0, 2.0, 0.0}});
    // The script changes the selection and then cancels. Operation must stay 4, which shows that a
    // selection reaches the record only through OK.
    shell.scriptDialog(kRankDialog, {false, [](std::any& r) {
                                         std::any_cast<RankDialog&>(r).select(
                                             RankDialog::kOperationList, 0);
                                     }});
    EXPECT_EQ(wb->command(319), R::Refused);
    EXPECT_EQ(series(), (std::vector<double>{3.0, 1.0, 2.0, 0.0}));
    EXPECT_EQ(rec().Rank.Operation, 4);
    EXPECT_FALSE(wb->store().Pts.RANKMatrix);
}

TEST_F(RankCommands, MacroFormUsesTheGivenOperationWithoutTheWindow) {
    loadColumns({{4.0, 0.0, 2.0, -1.0}});
    macroRequest(320, 3, 3);  // "(/)": the zero keeps its bare rank
    EXPECT_EQ(rec().hevKovRexx.postCount(), 1u);
    EXPECT_TRUE(rec().KovRexx.ReturnFlag);
    EXPECT_TRUE(shell.callsOf("dialog").empty());
    // The ranks of 4, 0, 2, -1 are 3, 1, 2, 0. Dividing by the values gives 3/4, the bare 1, 2/2
    // and 0/-1, a negative zero that compares equal to 0.0.
    EXPECT_EQ(series(), (std::vector<double>{0.75, 1.0, 1.0, 0.0}));
    EXPECT_EQ(rec().Rank.Operation, 3);
    EXPECT_EQ(rec().Rank.Scaling, 3);
    EXPECT_EQ(shell.menuChecked(319), true);

    // A new series brings back "None" and "OFF".
    loadColumns({{1.0, 2.0}});
    EXPECT_EQ(rec().Rank.Operation, 4);
    EXPECT_EQ(rec().Rank.Scaling, 1);
    EXPECT_EQ(shell.menuChecked(319), false);
}

TEST_F(RankCommands, ResultsAlreadyComputedStay) {
    loadSeries(256, 1);
    ASSERT_EQ(wb->command(301), R::Started);
    ASSERT_TRUE(idle());
    const BlockPtr acf = wb->store().Pts.ACFMatrix;
    macroRequest(320, 4, 1);
    // Compares block pointers, so the autocorrelation must be the very block computed before the
    // ranking, not an equal new one.
    EXPECT_EQ(wb->store().Pts.ACFMatrix, acf);
    EXPECT_EQ(rec().AcfMode.Status, 2);
    // Each column ranks 0 .. N-1.
    std::vector<double> ranks = series();
    std::sort(ranks.begin(), ranks.end());
    for (int i = 0; i < 256; ++i) EXPECT_EQ(ranks[i], i);
}

}  // namespace
}  // namespace kov::test
