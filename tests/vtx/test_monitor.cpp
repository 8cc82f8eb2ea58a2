/*
 * Drives the heartbeat monitor by button commands and block notices, as its window would, and
 * reads back fields, history and files. A recording host stands in for sound, dialog and clock, so
 * beeps, errors and running time can be checked exactly. Blocks pass through a real ring: filling
 * it yields a notice, and the monitor uses that notice to copy the block, find the dips and append
 * their distances to the history. When the history is full it wraps, and with recording on each
 * wrap writes a numbered file, which the later tests compare with text built from the same
 * distances.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Monitor.h"
#include "QrsFile.h"
#include "Slurp.h"
#include "TempDir.h"
#include "VtxFixtures.h"
#include "vtxdefs.h"

namespace vtx {
namespace {

using test::BlockWithDips;
using test::Feed;
using test::RecordingHost;

TEST(Monitor, StartsStoppedWithItsDefaults) {
    RecordingHost host;
    const Monitor monitor(host);
    EXPECT_FALSE(monitor.enabled(IDB_STOP));
    EXPECT_TRUE(monitor.enabled(IDB_START));
    // The default delay of 2 lies inside its range, so both delay buttons are usable.
    EXPECT_TRUE(monitor.enabled(IDB_DELAY_UP));
    EXPECT_TRUE(monitor.enabled(IDB_DELAY_DOWN));
    // The delay field also reads 0 here although delay() is 2; after the start command the next
    // test finds it filled.
    for (const int field : {IDT_MIN_RR, IDT_AVG_RR, IDT_MAX_RR, IDT_RUNTIME, IDT_DELAY}) {
        EXPECT_EQ(monitor.fieldText(field), "0") << field;
    }
    EXPECT_EQ(monitor.fieldText(IDT_FILENAME), "None");
    EXPECT_FALSE(monitor.fileNameRed());
    EXPECT_EQ(monitor.delay(), 2);
    EXPECT_EQ(monitor.polarity(), 1);
    EXPECT_FALSE(monitor.hasBlock());
}

TEST(Monitor, StartStopAndTheSwitches) {
    RecordingHost host;
    Monitor monitor(host);
    monitor.command(IDB_START);
    EXPECT_TRUE(monitor.processingOn());
    EXPECT_TRUE(monitor.enabled(IDB_STOP));
    EXPECT_FALSE(monitor.enabled(IDB_START));
    EXPECT_EQ(monitor.fieldText(IDT_DELAY), "2");
    monitor.command(IDB_STOP);
    EXPECT_FALSE(monitor.processingOn());
    EXPECT_FALSE(monitor.enabled(IDB_STOP));
    EXPECT_TRUE(monitor.enabled(IDB_START));

    monitor.command(IDB_SWAP);
    monitor.command(IDB_POINCARE);
    monitor.command(IDB_MARK);
    EXPECT_EQ(monitor.polarity(), -1);
    EXPECT_TRUE(monitor.poincareOn());
    EXPECT_TRUE(monitor.markOn());
    // A second press undoes each switch; for the polarity this flips the sign back to 1.
    monitor.command(IDB_SWAP);
    monitor.command(IDB_POINCARE);
    monitor.command(IDB_MARK);
    EXPECT_EQ(monitor.polarity(), 1);
    EXPECT_FALSE(monitor.poincareOn());
    EXPECT_FALSE(monitor.markOn());
}

TEST(Monitor, DelayStaysWithinOneToNineAndBeepsAtTheLimits) {
    RecordingHost host;
    Monitor monitor(host);
    // From the default 2, seven presses reach 9.
    for (int expected = 3; expected <= 9; ++expected) {
        monitor.command(IDB_DELAY_UP);
        EXPECT_EQ(monitor.delay(), expected);
        EXPECT_EQ(monitor.fieldText(IDT_DELAY), std::to_string(expected));
    }
    EXPECT_FALSE(monitor.enabled(IDB_DELAY_UP));
    EXPECT_TRUE(monitor.enabled(IDB_DELAY_DOWN));
    // Arriving at the limit is silent; only a press beyond it beeps.
    EXPECT_TRUE(host.beeps.empty());
    // The command is sent although its button is disabled, so the monitor itself has to hold the
    // limit.
    monitor.command(IDB_DELAY_UP);
    EXPECT_EQ(monitor.delay(), 9);
    EXPECT_EQ(host.beeps, (std::vector<std::pair<int, int>>{{100, 100}}));

    for (int expected = 8; expected >= 1; --expected) {
        monitor.command(IDB_DELAY_DOWN);
        EXPECT_EQ(monitor.delay(), expected);
        EXPECT_TRUE(monitor.enabled(IDB_DELAY_UP));
    }
    EXPECT_FALSE(monitor.enabled(IDB_DELAY_DOWN));
    monitor.command(IDB_DELAY_DOWN);
    EXPECT_EQ(monitor.delay(), 1);
    // The earlier beep at the upper limit is still in the list, hence two.
    EXPECT_EQ(host.beeps.size(), 2u);
}

TEST(Monitor, RecordingShowsTheNumberedNameInRed) {
    RecordingHost host;
    Monitor monitor(host);
    monitor.command(IDB_RECORD);
    EXPECT_TRUE(monitor.recordOn());
    // The name is the prefix, the running number and the extension; it shows only while recording
    // is on.
    EXPECT_EQ(monitor.fieldText(IDT_FILENAME), "File0.qrs");
    EXPECT_TRUE(monitor.fileNameRed());
    monitor.command(IDB_RECORD);
    EXPECT_EQ(monitor.fieldText(IDT_FILENAME), "None");
    EXPECT_FALSE(monitor.fileNameRed());
}

TEST(Monitor, PrefixDialogStoresOnOkOnlyAndCutsTo256Characters) {
    RecordingHost host;
    Monitor monitor(host);
    // prefixAnswer is still empty, which stands for a cancelled dialog, so the prefix must
    // survive.
    monitor.command(IDM_PREFIX);
    EXPECT_EQ(host.askedWith, "File");
    EXPECT_EQ(monitor.filePrefix(), "File");
    host.prefixAnswer = "beat%s";
    monitor.command(IDM_PREFIX);
    EXPECT_EQ(monitor.filePrefix(), "beat%s");
    monitor.command(IDB_RECORD);
    EXPECT_EQ(monitor.fileName(), "beat%s0.qrs");  // the prefix is no format
    host.prefixAnswer = std::string(300, 'p');
    monitor.command(IDM_PREFIX);
    EXPECT_EQ(monitor.filePrefix(), std::string(256, 'p'));
}

TEST(Monitor, ProcessesEachNoticedBlockOnceWhileProcessingIsOn) {
    RecordingHost host;
    Monitor monitor(host);
    BlockRing ring;
    const Block block = BlockWithDips({100, 300, 600});
    EXPECT_FALSE(Feed(monitor, ring, block));  // processing off: nothing
    EXPECT_FALSE(monitor.hasBlock());
    monitor.command(IDB_START);
    // The notice is kept rather than passed through Feed, because it has to be handed over twice.
    const BlockNotice notice = ring.fill(block);
    EXPECT_TRUE(monitor.blockNotice(ring, notice));
    EXPECT_FALSE(monitor.blockNotice(ring, notice));  // the same block again: not appended
    // Three dips give two distances, 300 - 100 = 200 and 600 - 300 = 300, with an average of 250.
    // Appending the repeated block would raise the count to 4.
    EXPECT_EQ(monitor.history().RRCount, 2);
    EXPECT_EQ(monitor.fieldText(IDT_MIN_RR), "200");
    EXPECT_EQ(monitor.fieldText(IDT_AVG_RR), "250");
    EXPECT_EQ(monitor.fieldText(IDT_MAX_RR), "300");
    // The host's clock stood at 100.0 on starting, so 12.6 seconds have passed, shown rounded as
    // 13.
    host.now = 112.6;
    monitor.refreshRunningTime();
    EXPECT_EQ(monitor.fieldText(IDT_RUNTIME), "13");

    monitor.command(IDB_CLEAR);
    EXPECT_EQ(monitor.history().RRCount, 0);
    // Clearing also wipes the stored values, not just the count.
    EXPECT_EQ(monitor.history().RRHistory[0], 0);
}

TEST(Monitor, ABlockAfterAStopOfExactlyTenBlocksIsProcessed) {
    RecordingHost host;
    Monitor monitor(host);
    BlockRing ring;
    const Block block = BlockWithDips({100, 300});
    monitor.command(IDB_START);
    ASSERT_TRUE(Feed(monitor, ring, block));
    monitor.command(IDB_STOP);
    // The first block used slot 0 and these nine use slots 1 to 9 while the monitor is stopped, so
    // the next fill lands in slot 0 again. A monitor that told blocks apart by slot alone would
    // take it for the one already processed.
    for (int k = 0; k < 9; ++k) {
        Feed(monitor, ring, block);
    }
    monitor.command(IDB_START);
    const BlockNotice notice = ring.fill(block);
    EXPECT_EQ(notice.slot, 0);  // the slot processed last
    EXPECT_TRUE(monitor.blockNotice(ring, notice));
    EXPECT_EQ(monitor.processedBlocks(), 2u);
}

TEST(Monitor, ABlockRefilledBeforeItsCopyIsSkippedAndCounted) {
    RecordingHost host;
    Monitor monitor(host);
    BlockRing ring;
    monitor.command(IDB_START);
    const BlockNotice late = ring.fill(BlockWithDips({100, 300}));
    // A whole round of fills reuses the slot of the late notice. Its block is gone by the time the
    // monitor asks, so nothing is processed and the ring counts one skip.
    for (int k = 0; k < kRingBlocks; ++k) {
        ring.fill(BlockWithDips({100, 300}));
    }
    EXPECT_FALSE(monitor.blockNotice(ring, late));
    EXPECT_EQ(ring.skipped(), 1u);
    EXPECT_EQ(monitor.processedBlocks(), 0u);
}

// Blocks whose dips lie at varying distances, and the distances the monitor must append.
struct DipStream {
    std::vector<Block> blocks;
    std::vector<int> rr;
};

// Builds whole blocks until at least the wanted number of distances exists, so rr may end up
// somewhat longer than asked. Distances across a block border are left out, because each block
// starts afresh with a dip at 10.
DipStream MakeDipStream(int values) {
    DipStream stream;
    int b = 0;
    while (static_cast<int>(stream.rr.size()) < values) {
        std::vector<int> dips = {10};
        for (int j = 0;; ++j) {
            // Steps lie between 40 and 100 and change with block and position, so a shifted or
            // swapped value shows up in the files. Block 0 starts with steps 40, 53, 66, giving
            // dips at 10, 50, 103, 169.
            const int step = 40 + (b * 7 + j * 13) % 61;
            // Keeps the last dip at 2040 or below, inside the block.
            if (dips.back() + step > 2040) {
                break;
            }
            dips.push_back(dips.back() + step);
            stream.rr.push_back(step);
        }
        stream.blocks.push_back(BlockWithDips(dips));
        ++b;
    }
    return stream;
}

// Line i holds the distances at i, i + d and i + 2d, so rr needs at least kQrsLines + 2 * d
// entries; further ones are ignored.
std::string ExpectedFile(const std::vector<int>& rr, int d) {
    std::ostringstream text;
    for (int i = 0; i < kQrsLines; ++i) {
        text << ' ' << rr[i] << '\t' << rr[i + d] << '\t' << rr[i + 2 * d] << '\n';
    }
    return text.str();
}

// A monitor processing, with its files named from `prefix`, and recording when asked.
struct Recorder {
    Recorder(const std::string& prefix, bool record) : monitor(host) {
        // The prefix is set before recording is switched on, since switching on already picks the
        // first file name.
        monitor.setFilePrefix(prefix);
        monitor.command(IDB_START);
        if (record) {
            monitor.command(IDB_RECORD);
        }
    }
    void feed(const DipStream& stream) {
        for (const Block& block : stream.blocks) {
            Feed(monitor, ring, block);
        }
    }
    // Declared before the monitor, which calls back into it: members are built in this order and
    // destroyed in reverse, so the host outlives the monitor.
    RecordingHost host;
    Monitor monitor;
    BlockRing ring;
};

TEST(Monitor, EveryWrapWritesTheDelayTriplesOfTheFullHistory) {
    // 2 is the default, for which the loop below does nothing, and 9 is the largest delay, which
    // reaches furthest ahead in the history.
    for (const int delay : {2, 9}) {
        kov::test::TempDir dir("vtx");
        Recorder r((dir.path() / "File").string(), true);
        while (r.monitor.delay() < delay) {
            r.monitor.command(IDB_DELAY_UP);
        }
        // Enough distances to fill the history twice, hence two files.
        const DipStream stream = MakeDipStream(2 * kHistoryLength);
        r.feed(stream);
        ASSERT_EQ(r.monitor.writtenFiles().size(), 2u);
        EXPECT_EQ(kov::test::slurp(dir / "File0.qrs"), ExpectedFile(stream.rr, delay));
        // The second file must start with the first distance after the wrap, carrying nothing over
        // from the first history.
        const std::vector<int> second(stream.rr.begin() + kHistoryLength, stream.rr.end());
        EXPECT_EQ(kov::test::slurp(dir / "File1.qrs"), ExpectedFile(second, delay));
        EXPECT_EQ(r.monitor.fileName(), (dir.path() / "File2.qrs").string());
        EXPECT_EQ(r.monitor.fieldText(IDT_FILENAME), r.monitor.fileName());
        EXPECT_TRUE(r.host.errors.empty());
    }
}

TEST(Monitor, NeverOverwritesAnEarlierFile) {
    kov::test::TempDir dir("vtx");
    const std::string prefix = (dir.path() / "File").string();
    std::ofstream(prefix + "0.qrs") << "earlier run\n";
    Recorder r(prefix, true);
    EXPECT_EQ(r.monitor.fileName(), prefix + "1.qrs");  // moved past on switching on
    // Created after the monitor had settled on this name, so the check on switching on cannot see
    // it. The write itself has to notice the file and move on to number 2.
    std::ofstream(prefix + "1.qrs") << "made meanwhile\n";
    r.feed(MakeDipStream(kHistoryLength));
    EXPECT_EQ(r.monitor.writtenFiles(), std::vector<std::string>{prefix + "2.qrs"});
    EXPECT_EQ(kov::test::slurp(prefix + "0.qrs"), "earlier run\n");
    EXPECT_EQ(kov::test::slurp(prefix + "1.qrs"), "made meanwhile\n");
    EXPECT_EQ(r.monitor.fileName(), prefix + "3.qrs");
}

TEST(Monitor, AnUnwritableFileIsReportedAndRecordingGoesOn) {
    kov::test::TempDir dir("vtx");
    // The directory "missing" is never created, so opening the file must fail.
    const std::string prefix = (dir.path() / "missing" / "File").string();
    Recorder r(prefix, true);
    r.feed(MakeDipStream(kHistoryLength));
    EXPECT_EQ(r.monitor.failedWrites(), 1);
    EXPECT_EQ(r.host.errors,
              std::vector<std::string>{"Unable to write the file '" + prefix + "0.qrs'."});
    EXPECT_EQ(r.host.beeps, (std::vector<std::pair<int, int>>{{100, 100}}));
    EXPECT_TRUE(r.monitor.recordOn());
    // The number moves on even after a failed write.
    EXPECT_EQ(r.monitor.fileName(), prefix + "1.qrs");
    EXPECT_FALSE(std::filesystem::exists(prefix + "0.qrs"));
}

TEST(Monitor, WithoutRecordingTheHistoryWrapsAndNothingIsWritten) {
    kov::test::TempDir dir("vtx");
    Recorder r((dir.path() / "File").string(), false);
    // Five distances more than fill the history, so it wraps and the count starts again with what
    // is left over.
    const DipStream stream = MakeDipStream(kHistoryLength + 5);
    r.feed(stream);
    EXPECT_TRUE(r.monitor.writtenFiles().empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_TRUE(r.monitor.history().Wrapped);
    EXPECT_EQ(r.monitor.history().RRCount, static_cast<int>(stream.rr.size()) - kHistoryLength);
}

}  // namespace
}  // namespace vtx
