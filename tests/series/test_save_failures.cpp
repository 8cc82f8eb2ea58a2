// Writers on a full disk, through links and into nothing; readers that refuse what would make
// them lie or eat memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <stop_token>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "FullDisk.h"
#include "HeadlessShell.h"
#include "LoadTestFiles.h"
#include "load.h"

namespace kov {
namespace {

using testing::Doubles;
using testing::NldHead;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The failure tests compare the target with this text byte for byte, so a truncated, half-written
// or replaced file shows up as a difference.
constexpr const char* kOld = "the old contents\n";

// More than a 64 KiB disk holds in every form, one-byte samples too.
constexpr int kBigRows = 100000;

// As doubles these rows take 800,000 bytes and as one-byte samples still 100,000, against the
// 65,536 bytes the disk can hold.
std::vector<double> Big() {
    std::vector<double> v(kBigRows);
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[i] = std::sin(0.01 * static_cast<double>(i)) * 1000.0;
    }
    return v;
}

// Size is the number of rows, not rows times columns. The writer tests below change only the path
// and the shape, so the fixed interval of 0.5 is a valid one that no test here checks.
HEADER Header(const std::string& file, int rows, int columns) {
    HEADER h;
    h.FileName = file;
    h.Size = rows;
    h.ndim = columns;
    h.t_sec = 0.5;
    return h;
}

using Writer = std::function<int(const HEADER&, std::span<const double>)>;

// The name labels the trace of a failing case. The int is the writer's own result: these tests
// expect 0 for success, 1 when the destination cannot be opened or replaced, and 2 when the data
// does not fit.
struct WriterCase {
    const char* name;
    Writer write;
};

// Each lambda fixes the extra arguments, so functions with different signatures share one call
// shape. A writer added here runs through the whole full-disk test without further code.
const WriterCase kWriters[] = {
    {"nld doubles", [](const HEADER& h, std::span<const double> v) { return SaveNLD(h, v); }},
    {"nld bytes",
     [](const HEADER& h, std::span<const double> v) {
         NLDWRITEOPTIONS o;
         o.Sample = NldSample::Byte;
         return SaveNLD(h, v, o);
     }},
    {"text", [](const HEADER& h, std::span<const double> v) { return Save(h, v, "t"); }},
    {"text with index",
     [](const HEADER& h, std::span<const double> v) { return SaveWithIndex(h, v, "t"); }},
};

// Each writer gets a disk of its own, so space lost to one case cannot make the next one fail. The
// steps run from failing over an old file, to failing on a new name, to a write that fits.
TEST(SaveOnAFullDisk, EveryWriterKeepsTheOldFileAndLeavesNoTemporary) {
    const std::vector<double> values = Big();
    for (const WriterCase& c : kWriters) {
        SCOPED_TRACE(c.name);
        test::FullDisk disk;
        const std::string old = disk.file("series.ts.nld");
        WriteFile(old, kOld);
        EXPECT_EQ(c.write(Header(old, kBigRows, 1), values), 2);
        EXPECT_EQ(ReadFile(old), kOld);
        // Only the seeded file may remain. A temporary left behind would raise the count to 2 and
        // also keep the space that the last, small write needs.
        EXPECT_EQ(disk.fileCount(), 1u);

        const std::string fresh = disk.file("new.nld");
        EXPECT_EQ(c.write(Header(fresh, kBigRows, 1), values), 2);
        // With no earlier file to keep, a failed write must leave the name absent rather than
        // create an empty or partial file.
        EXPECT_FALSE(std::filesystem::exists(fresh));
        EXPECT_EQ(disk.fileCount(), 1u);

        // A write that fits still replaces the file whole.
        EXPECT_EQ(c.write(Header(old, 10, 1), values), 0);
        // The span still holds 100,000 values while the header says 10 rows, so this write fits
        // only because the header, not the span, sets how much is written.
        EXPECT_NE(ReadFile(old), kOld);
    }
}

// The loaded block is still held while the oversized save goes to the same path. A second load
// through a new header then has to find the four original rows.
TEST(SaveOnAFullDisk, SavingOverTheLoadedInputKeepsIt) {
    test::FullDisk disk;
    const std::string file = disk.file("input.ts.nld");
    const std::vector<double> small = {1.0, 2.0, 3.0, 4.0};
    ASSERT_EQ(SaveNLD(Header(file, 4, 1), small), 0);
    HEADER h;
    h.FileName = file;
    const BlockPtr loaded = LoadNLD(h);
    ASSERT_TRUE(loaded);
    std::vector<double> grown = Big();
    EXPECT_NE(SaveNLD(Header(file, kBigRows, 1), grown), 0);
    HEADER again;
    again.FileName = file;
    const BlockPtr back = LoadNLD(again);
    ASSERT_TRUE(back);
    // This header was given nothing but a name, so the 4 can only have come from the file on disk.
    EXPECT_EQ(again.Size, 4);
    EXPECT_EQ((*back)[3], 4.0);
}

TEST(SaveOnAFullDisk, TheExportTellsAndKeepsTheOldSeries) {
    test::FullDisk disk;
    const std::string file = disk.file("run.ts.nld");
    WriteFile(file, kOld);
    PTSSTR pts;
    // The block's values are never set or compared here; its size alone makes the export run out
    // of space.
    pts.TSMatrix = AllocateBlock(kBigRows);
    SAVESTRUCT saving;
    saving.Ts = 1;
    HEADER h = Header(file, kBigRows, 1);
    h.Saving = &saving;
    HeadlessShell shell;
    // Answers ext4 for whatever path it is asked about, so the outcome does not depend on where
    // the test disk is mounted.
    const auto local = [](const std::string&) { return std::optional<std::string>("ext4"); };
    EXPECT_EQ(SavetheFunctions(h, pts, {}, shell, local), 1);
    // This has to be an ASSERT, since the next line indexes the first recorded call.
    ASSERT_EQ(shell.callsOf("messageBox").size(), 1u);
    EXPECT_EQ(shell.callsOf("messageBox")[0].text, "Unable to save the actual time series");
    EXPECT_EQ(ReadFile(file), kOld);
}

// The save goes through two links, link2.nld to link.nld to real.nld, so following a single level
// is not enough.
TEST(AtomicFile, ThroughALinkTheTargetIsReplacedAndKeepsItsMode) {
    TempDir dir;
    const std::string real = dir.file("real.nld");
    WriteFile(real, kOld);
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    // A relative link target is resolved against the folder of the link, not the working
    // directory. Opening the bare link text would put the file somewhere else.
    std::filesystem::create_symlink("real.nld", dir.file("link.nld"));
    std::filesystem::create_symlink(dir.file("link.nld"), dir.file("link2.nld"));
    const std::vector<double> values = {1.0, 2.0};
    ASSERT_EQ(SaveNLD(Header(dir.file("link2.nld"), 2, 1), values), 0);
    // Renaming a temporary onto the link path itself would turn the link into a regular file and
    // leave real.nld with its old contents.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.nld")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link2.nld")));
    EXPECT_NE(ReadFile(real), kOld);
    struct stat st {};
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode. 0640 differs from the 0600 of mkstemp and from
    // the 0644 usual under umask 022, so a mode that is not carried over is noticed.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A link to a file not yet there makes that file.
    std::filesystem::create_symlink("later.nld", dir.file("dangling.nld"));
    ASSERT_EQ(SaveNLD(Header(dir.file("dangling.nld"), 2, 1), values), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("later.nld")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("dangling.nld")));
}

TEST(AtomicFile, CreateFailuresAndAWriterThatFails) {
    TempDir dir;
    const std::vector<double> values = {1.0};
    // The parent folders do not exist, so nothing can be created and the code is 1, not the 2 of a
    // write that fails midway.
    EXPECT_EQ(SaveNLD(Header(dir.file("no/such/folder/x.nld"), 1, 1), values), 1);
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_EQ(SaveNLD(Header(dir.file("folder"), 1, 1), values), 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));

    const std::string file = dir.file("kept.txt");
    WriteFile(file, kOld);
    EXPECT_EQ(WriteFileAtomically(file,
                                  [](std::FILE* f) {
                                      // The text goes into the stream without trouble, so the
                                      // returned false is the only sign of failure, and it must be
                                      // enough to keep these bytes out of the target.
                                      std::fputs("half a file", f);
                                      return false;
                                  }),
              WriteOutcome::CannotWrite);
    EXPECT_EQ(ReadFile(file), kOld);
    // Counting the entries catches a temporary left by either of the last two failures in this
    // folder, whatever name it was given.
    std::size_t names = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ++names;
    }
    EXPECT_EQ(names, 2u);  // kept.txt and the folder

    // A device is written in place and stays a device.
    EXPECT_EQ(SaveNLD(Header("/dev/null", 1, 1), values), 0);
    // A rename onto the path would, when run as root, swap the device for a regular file for the
    // whole machine.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    // A file the user may not write is refused, as a plain open refuses it.
    if (geteuid() != 0) {
        // Root is left out because it passes the permission bits, and the save would then succeed.
        const std::string locked = dir.file("locked.txt");
        WriteFile(locked, kOld);
        ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
        // A rename needs write permission on the folder only, so it would replace this read-only
        // file. The refusal therefore has to come from a check on the file itself.
        EXPECT_EQ(SaveNLD(Header(locked, 1, 1), values), 1);
        EXPECT_EQ(ReadFile(locked), kOld);
        std::filesystem::remove(locked);
    }

    // A name of the most bytes a folder entry may have still gets its temporary file.
    const std::string longest = dir.file(std::string(255, 'n'));
    // A temporary named by adding a suffix to the 255-byte name would go over the limit for one
    // entry and fail to be created.
    EXPECT_EQ(SaveNLD(Header(longest, 1, 1), values), 0);
    EXPECT_TRUE(std::filesystem::exists(longest));
}

// The tests read the two fields together: a loaded file gives a block and an empty reason, a
// refused one a null block and, where the reader names it, the reason.
struct Refused {
    BlockPtr block;
    std::string why;
};

// The options come in by value because Refusal is replaced here by a callback that refers to the
// local result. The caller's copy stays untouched, but a Refusal set by the caller would not be
// called.
Refused Load(const std::string& file, READEROPTIONS options = {}) {
    Refused r;
    options.Refusal = [&r](const std::string& why) { r.why = why; };
    HEADER h;
    h.FileName = file;
    SeriesFormat format{};
    r.block = LoadNLD(h, format, options);
    return r;
}

// Zero is accepted, while a negative or non-finite interval is not. 1e999 lies above the largest
// double, about 1.8e308, so it has no finite value either.
TEST(Readers, UnusableIntervalIsRefusedWithItsReason) {
    TempDir dir;
    const struct {
        const char* interval;
        bool loads;
    } cases[] = {{"0.5", true},  {"0", true},   {"nan", false},
                 {"inf", false}, {"-1", false}, {"1e999", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        WriteFile(dir.file("s.nld"),
                  NldHead("2", "1", "DOUBLE/8BYTE", c.interval) + Doubles({1.0, 2.0}));
        const Refused r = Load(dir.file("s.nld"));
        EXPECT_EQ(r.block != nullptr, c.loads);
        EXPECT_EQ(r.why, c.loads ? "" : kBadIntervalText);
    }
}

TEST(Readers, ShortDataAllowanceIsAFixedCount) {
    TempDir dir;
    const std::string present(1000, '\x07');
    // Writes a head that claims the given number of one-byte rows over the same 1000 bytes, so
    // only the claim changes between calls.
    const auto claim = [&](std::size_t rows) {
        WriteFile(dir.file("b.nld"), NldHead(std::to_string(rows), "1", "UCHAR/1BYTE") + present);
        return Load(dir.file("b.nld")).block;
    };
    const BlockPtr most = claim(present.size() + kShortDataSlack);
    ASSERT_TRUE(most);
    EXPECT_EQ((*most)[999], 7.0);
    // Index 999 is the last byte present and reads as 7. Index 1000 is the first one missing, and
    // missing samples come back as 255.
    EXPECT_EQ((*most)[1000], 255.0);
    EXPECT_FALSE(claim(present.size() + kShortDataSlack + 1));

    // Twice the samples held was once allowed however large the file; now only the allowance.
    const std::string many(3 * kShortDataSlack, '\x01');
    // The file holds 3 * kShortDataSlack samples and claims twice that, so it lacks three times
    // the allowance.
    WriteFile(dir.file("w.nld"),
              NldHead(std::to_string(2 * many.size()), "1", "UCHAR/1BYTE") + many);
    EXPECT_FALSE(Load(dir.file("w.nld")).block);
}

TEST(Readers, TextTableLimitAndBinaryDataAreNamed) {
    TempDir dir;
    std::string atLimit;
    // The limit counts values, not rows: a line is 4 bytes and 2 values, so kAsciiMaxValues / 2
    // lines reach it. One more line then goes over by two values.
    atLimit.reserve(4 * kAsciiMaxValues + 8);
    for (std::size_t i = 0; i < kAsciiMaxValues / 2; ++i) {
        atLimit += "1 2\n";
    }
    WriteFile(dir.file("full.txt"), atLimit);
    EXPECT_TRUE(Load(dir.file("full.txt")).block);
    WriteFile(dir.file("over.txt"), atLimit + "3 4\n");
    const Refused over = Load(dir.file("over.txt"));
    EXPECT_FALSE(over.block);
    EXPECT_EQ(over.why, kTableTooLargeText);

    // A large file of NUL bytes is refused at its first line, not after reading it all.
    const std::string zeros = dir.file("zeros.bin");
    WriteFile(zeros, "");
    // Growing the empty file makes a hole that reads as zeros, so on file systems with sparse
    // files the 4 GiB take almost no disk space.
    std::filesystem::resize_file(zeros, std::uintmax_t{1} << 32);
    double lastFraction = 0.0;
    READEROPTIONS watched;
    watched.Progress = [&lastFraction](double f) { lastFraction = f; };
    const Refused binary = Load(zeros, watched);
    EXPECT_FALSE(binary.block);
    EXPECT_EQ(binary.why, kBinaryDataText);
    // One hundredth of 4 GiB is about 43 MB, so a reader that scanned much further before refusing
    // would fail here. The value stays 0 if no progress was reported at all.
    EXPECT_LT(lastFraction, 0.01);
}

TEST(Readers, ProgressRisesAndAStopEndsTheRead) {
    TempDir dir;
    std::string table;
    for (int i = 0; i < 1000000; ++i) {
        table += std::to_string(i % 97) + "\n";
    }
    WriteFile(dir.file("t.txt"), table);
    std::vector<double> seen;
    READEROPTIONS options;
    options.Progress = [&seen](double f) { seen.push_back(f); };
    EXPECT_TRUE(Load(dir.file("t.txt"), options).block);
    // With fewer than three reports the order check below would say little. Equal neighbours still
    // count as sorted.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.back(), 0.8);
    EXPECT_LE(seen.back(), 1.0);

    // The stop is requested from inside the progress callback once 30 percent is passed, so it
    // reaches a read that is under way rather than one that has not begun.
    std::stop_source stop;
    options.Stop = stop.get_token();
    options.Progress = [&stop](double f) {
        if (f > 0.3) {
            stop.request_stop();
        }
    };
    EXPECT_FALSE(Load(dir.file("t.txt"), options).block);

    HEADER h = Header(dir.file("d.nld"), 500000, 1);
    ASSERT_EQ(SaveNLD(h, std::vector<double>(500000, 1.5)), 0);
    // A stop request cannot be withdrawn, so the binary read needs a new source and a new token.
    // The progress callback refers to the variable, not to the old source, and so stops the new
    // one.
    stop = std::stop_source();
    options.Stop = stop.get_token();
    EXPECT_FALSE(Load(dir.file("d.nld"), options).block);
}

}  // namespace
}  // namespace kov
