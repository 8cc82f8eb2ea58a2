/*
 * Checks the Reconstruction Parameters window (command 204), the embedding it puts into use and
 * the menu items that depend on it. answerEmbedding() has to be called before the command, as it
 * scripts the window: it notes the recommendation shown and then sets delay and dimension. Command
 * 307 supplies a recommendation, and the fill factor (310) serves as a running job.
 */
#include "CoreFixture.h"

namespace kov::test {
namespace {

using R = CommandResult;

class EmbeddingParameters : public CoreFixture {
protected:
    // The next "Reconstruction Parameters" window: records what it shows, then answers with
    // the two spin-button values.
    void answerEmbedding(bool ok, int delay, int dim) {
        shell.scriptDialog(
            DLG_EMBEDDING,
            {ok, [this, delay, dim](std::any& r) {
                 auto& e = std::any_cast<MAIN_EMB_PARAMETERS&>(r);
                 // Built before the two values are overwritten, so the texts are those the window
                 // opens with.
                 const EditEmbDialog window(e);
                 shown = {window.recommendedDelayText(), window.recommendedDimText()};
                 e.Used_delay = delay;
                 e.Used_dim_E = dim;
             }});
    }

    // The embedding-based commands that are enabled now.
    std::vector<int> embeddingCommandsEnabled() {
        std::vector<int> on;
        for (int item : {305, 316, 317, 318, 431}) {
            if (shell.menuEnabled(item) == true) on.push_back(item);
        }
        return on;
    }

    std::vector<std::string> shown;
};

TEST_F(EmbeddingParameters, WindowShowsNotAvailableBeforeARecommendation) {
    loadSeries(2048, 1, henonValue);
    answerEmbedding(true, 3, 4);
    ASSERT_EQ(wb->command(204), R::Done);
    EXPECT_EQ(shown, (std::vector<std::string>{"N/A", "N/A"}));
    const STORE& s = wb->store();
    EXPECT_EQ(s.Emb.Used_delay, 3);
    EXPECT_EQ(s.Emb.Used_dim_E, 4);
    EXPECT_EQ(s.Emb.Recommended_delay, -1);
    // 2048 - 15 = 2033 rows: five delays of 3 are lost with dimension 4.
    EXPECT_EQ(s.Rec.Size, 2048 - 3 * 5);

    rec().Pref.Max_Dim_E = 10;
    ASSERT_EQ(wb->command(307), R::Started);
    ASSERT_TRUE(idle());
    // The 9s are written into the window's record, but Cancel must keep them out of the store.
    answerEmbedding(false, 9, 9);
    EXPECT_EQ(wb->command(204), R::Refused);
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(s.Emb.Used_delay, 1);  // Cancel keeps the recommendation in use
    EXPECT_EQ(s.Emb.Used_dim_E, 2);
}

TEST_F(EmbeddingParameters, SpinButtonsKeepTheirLimits) {
    loadSeries(256, 1);
    // These values go straight into the record without passing a spin button, so the limits must
    // hold when the command takes them over: 20000 is lowered to 16384 and 0 raised to 1.
    answerEmbedding(true, 20000, 0);
    ASSERT_EQ(wb->command(204), R::Done);
    EXPECT_EQ(wb->store().Emb.Used_delay, 16384);
    EXPECT_EQ(wb->store().Emb.Used_dim_E, 1);
}

TEST_F(EmbeddingParameters, RefusedWhileAJobRuns) {
    loadSeries(1 << 14, 1);
    ASSERT_EQ(wb->command(310), R::Started);
    shell.clearCalls();
    EXPECT_EQ(wb->command(204), R::Refused);
    ASSERT_EQ(shell.callsOf("messageBox").size(), 1u);
    EXPECT_EQ(shell.callsOf("messageBox")[0].text, "Please stop all running threads");
    EXPECT_TRUE(shell.callsOf("dialog").empty());
    // Breaks off the fill factor run, so that it is not left counted as running.
    wb->windowButton(1207, DID_CANCEL);
}

// Which of 305, 316, 317, 318, 431 are enabled after each step: a load disables them all; an
// embedding set by hand or by the prediction error enables them, 318 only beyond 2000 rows.
TEST_F(EmbeddingParameters, EmbeddingBasedCommandsFollowTheMenuRules) {
    loadSeries(1000, 1);
    EXPECT_EQ(embeddingCommandsEnabled(), std::vector<int>{});
    // A cancelled window sets no embedding, so nothing is enabled.
    answerEmbedding(false, 2, 3);
    wb->command(204);
    EXPECT_EQ(embeddingCommandsEnabled(), std::vector<int>{});
    answerEmbedding(true, 2, 3);
    wb->command(204);
    EXPECT_EQ(embeddingCommandsEnabled(), (std::vector<int>{305, 316, 317, 431}));

    loadSeries(4096, 1);
    EXPECT_EQ(embeddingCommandsEnabled(), std::vector<int>{});
    answerEmbedding(true, 2, 3);
    wb->command(204);
    EXPECT_EQ(embeddingCommandsEnabled(), (std::vector<int>{305, 316, 317, 318, 431}));

    // The fill factor leaves them as they are.
    loadSeries(512, 1);
    ASSERT_EQ(wb->command(310), R::Started);
    ASSERT_TRUE(idle());
    EXPECT_EQ(embeddingCommandsEnabled(), std::vector<int>{});

    loadSeries(2048, 1, henonValue);
    rec().Pref.Max_Dim_E = 10;
    ASSERT_EQ(wb->command(307), R::Started);
    // Starting the prediction error is not enough: the items come on when its completion is
    // handled, and 318 is among them because 2048 rows exceed 2000.
    EXPECT_EQ(embeddingCommandsEnabled(), std::vector<int>{});
    ASSERT_TRUE(idle());
    EXPECT_EQ(embeddingCommandsEnabled(), (std::vector<int>{305, 316, 317, 318, 431}));
}

}  // namespace
}  // namespace kov::test
