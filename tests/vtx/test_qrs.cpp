/*
 * Builds blocks of samples with known content and checks the way from raw block to interval
 * statistics. CopyBlock applies the polarity, DetectQrs fills the marks and the level,
 * SuppressMarks thins the marks by that level, and CollectRR turns the distances between marks
 * into history entries, which RRStatistics sums up. The steps run in that order because each takes
 * what an earlier one wrote. The later tests run the chain over a synthetic heartbeat with known
 * beat positions and compare interval by interval.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Heartbeat.h"
#include "Qrs.h"
#include "VtxFixtures.h"

namespace vtx {
namespace {

using test::BlockWithDips;

// The history values appended by one block, processed as the monitor does.
std::vector<int> ProcessBlock(const Block& block, int Polarity = 1) {
    Block Samples;
    Block Marks;
    std::uint8_t Level = 0;
    CopyBlock(block, Polarity, Samples);
    DetectQrs(Samples, Marks, Level);
    SuppressMarks(Samples, Marks, Level);
    RRHISTORY history;
    CollectRR(Marks, history, {});
    // The history starts empty, so its first RRCount entries come from this block alone.
    return {history.RRHistory.begin(), history.RRHistory.begin() + history.RRCount};
}

// In a mark block the value 0 is the mark; where the tests build such a block themselves, the
// other samples hold 128.
std::vector<int> MarkedPositions(const Block& Marks) {
    std::vector<int> marked;
    for (int i = 0; i < B; ++i) {
        if (Marks[i] == 0) {
            marked.push_back(i);
        }
    }
    return marked;
}

TEST(DetectQrs, AllEqualBlocksHaveNoMarksWithEitherPolarity) {
    for (const int value : {0, 1, 128, 255}) {
        for (const int polarity : {1, -1}) {
            Block block;
            block.fill(static_cast<std::uint8_t>(value));
            Block Samples;
            Block Marks;
            std::uint8_t Level = 0;
            CopyBlock(block, polarity, Samples);
            const BLOCKMOMENTS m = DetectQrs(Samples, Marks, Level);
            // Equal samples have zero deviation, and such a block must still give no marks and so
            // no intervals.
            EXPECT_EQ(m.sb, 0) << value;
            EXPECT_TRUE(MarkedPositions(Marks).empty()) << value << " polarity " << polarity;
            EXPECT_EQ(Level, 128);
            EXPECT_TRUE(ProcessBlock(block, polarity).empty());
        }
    }
}

TEST(DetectQrs, EdgeSamplesAreNeverMarked) {
    // A zero mean would have made the edge samples marks.
    Block block{};
    // 255 / 2048 truncates to a mean of 0, although the block is not flat.
    block[1000] = 255;
    Block Marks;
    std::uint8_t Level = 0;
    const BLOCKMOMENTS m = DetectQrs(block, Marks, Level);
    EXPECT_EQ(m.mb, 0);
    EXPECT_TRUE(MarkedPositions(Marks).empty());
}

TEST(DetectQrs, MarksTheDipsAndMeasuresTheirDistance) {
    EXPECT_EQ(ProcessBlock(BlockWithDips({500, 600})), std::vector<int>{100});
    // Dips at the first and last samples a minimum test can look at.
    Block Marks;
    std::uint8_t Level = 0;
    // Each pair straddles a limit: 3 and 2044 are marked, while 2 and 2045 lie too near the ends
    // of the block.
    DetectQrs(BlockWithDips({2, 3, 2044, 2045}), Marks, Level);
    EXPECT_EQ(MarkedPositions(Marks), (std::vector<int>{3, 2044}));
}

TEST(DetectQrs, TruncatedMomentsMatchIntegerArithmetic) {
    // The fixed seed gives the same 200 blocks on each run, so the trial number in a failure
    // message is enough to find the block again.
    std::mt19937 generator(7);
    for (int trial = 0; trial < 200; ++trial) {
        const int low = static_cast<int>(generator() % 256);
        // The span is at most 256 − low, so the largest sample, low + span − 1, stays within 255.
        // With low = 255 the span is 0 or 1, and both give a block of 255s.
        const int span = static_cast<int>(generator() % (257 - low));
        Block block;
        long long sum = 0;
        long long squares = 0;
        for (auto& s : block) {
            // A span of 0 has its own branch because a remainder by 0 is undefined.
            s = static_cast<std::uint8_t>(low + (span == 0 ? 0 : generator() % span));
            sum += s;
            squares += s * s;
        }
        // σ² = (2048·Σs² − (Σs)²) / (2048·2047); sb is the largest k with k² ≤ σ².
        const long long numerator = B * squares - sum * sum;
        // Counting sb up and comparing products keeps the test in whole numbers, so a variance
        // that is exactly a square is not lost to rounding. The products outgrow 32 bits (2048·Σs²
        // can reach about 2.7·10¹¹), hence long long.
        long long sb = 0;
        while ((sb + 1) * (sb + 1) * B * (B - 1) <= numerator) {
            ++sb;
        }
        Block Marks;
        std::uint8_t Level = 0;
        const BLOCKMOMENTS m = DetectQrs(block, Marks, Level);
        EXPECT_EQ(m.mb, sum / B) << trial;
        EXPECT_EQ(m.sb, sb) << trial;
    }
}

// The inversion is 256 − in, held to 255: 100 gives 156 and 255 gives 1, while 0 would give 256
// and so shares the result 255 with the input 1. Polarity 1 copies the samples unchanged.
TEST(CopyBlock, SwapInvertsAndKeepsTheClippedBottomAtTheTop) {
    const std::vector<std::pair<int, int>> cases = {{0, 255},   {1, 255},  {2, 254}, {100, 156},
                                                    {128, 128}, {200, 56}, {255, 1}};
    for (const auto& [in, out] : cases) {
        Block block;
        block.fill(static_cast<std::uint8_t>(in));
        Block Samples;
        CopyBlock(block, -1, Samples);
        // The block is uniform, so one sample stands for the whole of it.
        EXPECT_EQ(Samples[17], out) << in;
        CopyBlock(block, 1, Samples);
        EXPECT_EQ(Samples[17], in);
    }
}

TEST(SuppressMarks, ClearsTheMarksOfTheRunAtOrAboveLevelUpToTheBlockEnd) {
    Block Samples;
    Samples.fill(100);
    std::fill(Samples.begin() + 1001, Samples.end(), 200);
    // The count starts after the given position: samples 1001 to 2047 are 1047 values, and nothing
    // follows 2047.
    EXPECT_EQ(RunLength(Samples, 1000, 128), B - 1001);
    EXPECT_EQ(RunLength(Samples, 2047, 128), 0);
    Samples[1500] = 127;
    // The 127 at 1500 ends the run, which leaves samples 1001 to 1499, or 499 of them.
    EXPECT_EQ(RunLength(Samples, 1000, 128), 499);

    Block Marks;
    Marks.fill(128);
    Marks[1000] = 0;
    Marks[1200] = 0;  // inside the run after 1000
    Marks[1600] = 0;  // after the sample below Level
    // The mark at 1000 comes before its run and stays; the 499 samples after it take away 1200 and
    // end before 1600.
    SuppressMarks(Samples, Marks, 128);
    EXPECT_EQ(MarkedPositions(Marks), (std::vector<int>{1000, 1600}));
}

TEST(CollectRR, LooksThreeSamplesAheadAfterTheFirstMarkAndFourAfterLaterOnes) {
    struct Case {
        std::vector<int> marks;
        std::vector<int> rr;
    };
    // After the first mark at 10 the search resumes at 13, so 12 is passed over and 13 gives 3.
    // After the later mark at 20 it resumes at 24, so 23 is passed over and 24 gives 4. A single
    // mark has no distance to record.
    const std::vector<Case> cases = {
        {{}, {}},
        {{700}, {}},
        {{10, 12}, {}},
        {{10, 13}, {3}},
        {{10, 20, 23}, {10}},
        {{10, 20, 24}, {10, 4}},
        {{0, 100, 2047}, {100, 1947}},
    };
    for (const Case& c : cases) {
        Block Marks;
        Marks.fill(128);
        for (const int m : c.marks) {
            Marks[m] = 0;
        }
        RRHISTORY history;
        CollectRR(Marks, history, {});
        EXPECT_EQ(std::vector<int>(history.RRHistory.begin(),
                                   history.RRHistory.begin() + history.RRCount),
                  c.rr);
    }
}

TEST(CollectRR, WrapsAtTheHistoryLengthAfterTheFullHistoryIsHandedOn) {
    RRHISTORY history;
    // One slot is left. The distance 20 fills it, then the count returns to 0 and the distance 40
    // lands in slot 0.
    history.RRCount = kHistoryLength - 1;
    Block Marks;
    Marks.fill(128);
    Marks[10] = Marks[30] = Marks[70] = 0;
    int calls = 0;
    // The callback has to run before the count wraps, because new entries then overwrite the old
    // ones from slot 0 on.
    CollectRR(Marks, history, [&] {
        ++calls;
        EXPECT_EQ(history.RRCount, kHistoryLength);
        EXPECT_EQ(history.RRHistory[kHistoryLength - 1], 20);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(history.RRCount, 1);
    EXPECT_EQ(history.RRHistory[0], 40);
    EXPECT_TRUE(history.Wrapped);
}

TEST(RRStatistics, CountOnlyWrittenEntriesAmongTheFirstThreeBlocks) {
    RRHISTORY history;
    EXPECT_EQ(RRStatistics(history).count, 0);
    EXPECT_EQ(RRStatistics(history).MaxRR, 0.0f);

    history.RRHistory[0] = 1500;  // above the old starting minimum of 1000
    history.RRHistory[1] = 1200;
    history.RRHistory[2] = 1300;
    history.RRCount = 3;
    RRSTATS s = RRStatistics(history);
    EXPECT_EQ(s.MinRR, 1200.0f);
    EXPECT_EQ(s.MaxRR, 1500.0f);
    // 4000 / 3 is cut to a whole number.
    EXPECT_EQ(s.AvgRR, 1333);

    history.RRHistory.fill(5);
    history.RRHistory[kStatLength] = 900;  // a spare entry: outside the statistics
    history.RRCount = 2;
    // After a wrap, the slots from RRCount on still hold valid older values, so kStatLength
    // entries count although RRCount is 2.
    history.Wrapped = true;
    s = RRStatistics(history);
    EXPECT_EQ(s.count, kStatLength);
    EXPECT_EQ(s.MaxRR, 5.0f);
    // Clearing must also drop Wrapped, or the count would stay at kStatLength.
    history.clear();
    EXPECT_EQ(RRStatistics(history).count, 0);
}

// The distances the synthetic signal holds between beats of one block, where both beats lie
// where the minimum test can see them.
std::vector<std::vector<int>> ExpectedIntervals(const HEARTBEAT& beat, int blocks) {
    std::vector<std::vector<int>> expected(blocks);
    for (std::size_t n = 1; n < beat.beats.size(); ++n) {
        const int a = beat.beats[n - 1];
        const int b = beat.beats[n];
        // Beat a comes before b, so within one block the lower limit matters for a and the upper
        // one for b.
        const bool visible = a % B >= Half && b % B < B - Half;
        // Blocks are processed separately: beats at 2000 and 2500 fall into blocks 0 and 1, so
        // their distance is not expected. The comparison with blocks leaves out beats in the
        // incomplete tail.
        if (a / B == b / B && b / B < blocks && visible) {
            expected[b / B].push_back(b - a);
        }
    }
    return expected;
}

TEST(QrsMarking, FindsEveryIntervalOfTheSyntheticSignalWithinTwoSamples) {
    for (const bool upward : {false, true}) {
        for (const std::uint32_t seed : {1u, 2u, 3u}) {
            HEARTBEATPARAMS params;
            params.seconds = 60.0;
            params.seed = seed;
            params.upward = upward;
            const HEARTBEAT beat = SynthesizeHeartbeat(params);
            // 60 seconds at 4000 samples per second are 240000 samples, which make 117 whole
            // blocks with 384 samples left over.
            const int blocks = static_cast<int>(beat.samples.size()) / B;
            const auto expected = ExpectedIntervals(beat, blocks);
            std::size_t intervals = 0;
            for (int b = 0; b < blocks; ++b) {
                Block block;
                std::copy_n(beat.samples.begin() + b * B, B, block.begin());
                const std::vector<int> found = ProcessBlock(block, upward ? -1 : 1);
                // The loop below indexes both lists by the same k, so a difference in size must
                // end the test here.
                ASSERT_EQ(found.size(), expected[b].size())
                    << "block " << b << " seed " << seed << " upward " << upward;
                for (std::size_t k = 0; k < found.size(); ++k) {
                    EXPECT_NEAR(found[k], expected[b][k], 2) << "block " << b;
                }
                intervals += found.size();
            }
            // Without a lower bound the test would also pass if no interval were expected or
            // found.
            EXPECT_GT(intervals, 200u);
        }
    }
}

// Equal parameters must give equal samples, or the tests built on this signal would vary from run
// to run.
TEST(Heartbeat, IntervalsStayInRangeAndTheSignalIsReproducible) {
    HEARTBEATPARAMS params;
    params.seconds = 30.0;
    const HEARTBEAT a = SynthesizeHeartbeat(params);
    const HEARTBEAT b = SynthesizeHeartbeat(params);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_EQ(a.samples.size(), 120000u);
    for (std::size_t n = 1; n < a.beats.size(); ++n) {
        EXPECT_GE(a.beats[n] - a.beats[n - 1], params.minRR);
        EXPECT_LE(a.beats[n] - a.beats[n - 1], params.maxRR);
    }
    params.seed = 2;
    EXPECT_NE(SynthesizeHeartbeat(params).samples, a.samples);
}

}  // namespace
}  // namespace vtx
