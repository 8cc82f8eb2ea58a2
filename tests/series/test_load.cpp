/*
 * Checks the series readers against real files in a temporary folder: the binary NLD form, the
 * text table and the WAV form, with LoadNLD also taking text and WAV bytes. Most NLD tests build a
 * file image in memory, send it through LoadBytes and compare the block, the HEADER the reader
 * filled in and the reported format. A null block means the file was refused, so the tests assert
 * the block before they look inside it. The table-driven tests write their cases to one file name
 * in turn, so a case depends only on the bytes it has just written.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <limits>

#include "LoadTestFiles.h"
#include "load.h"

namespace kov {
namespace {

using testing::Doubles;
using testing::MakeWav;
using testing::NldHead;
using testing::TempDir;
using testing::WriteFile;

struct Loaded {
    // Null when the load was refused; Values dereferences it without a check, so assert it first.
    BlockPtr block;
    HEADER header;
    // Starts as Nld, so a test that expects Ascii or Wav shows that the reader set it.
    SeriesFormat format = SeriesFormat::Nld;
};

// Starts from a fresh HEADER on each call, so no size or interval carries over from an earlier
// case, while the file named "series" in dir is overwritten.
Loaded LoadBytes(const TempDir& dir, const std::string& bytes, const READEROPTIONS& options = {}) {
    Loaded r;
    r.header.FileName = dir.file("series");
    WriteFile(r.header.FileName, bytes);
    r.block = LoadNLD(r.header, r.format, options);
    return r;
}

// Copies the samples into a vector so that == compares length and contents together. It does not
// suit NaN, which is unequal to itself; RoundTripIsBitIdentical compares bits for that reason.
std::vector<double> Values(const BlockPtr& b) { return {b->values().begin(), b->values().end()}; }

// Holds the values a text or arithmetic detour would damage: a negative zero, a fraction with no
// exact binary form, the smallest denormal, NaN and infinity.
TEST(LoadNLD, RoundTripIsBitIdentical) {
    TempDir dir;
    const std::vector<double> values = {0.0,
                                        -0.0,
                                        1.0 / 3.0,
                                        -1e308,
                                        std::numeric_limits<double>::denorm_min(),
                                        std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::infinity(),
                                        42.125,
                                        -7.5};
    HEADER h;
    h.FileName = dir.file("a.ts.nld");
    // Size times ndim must agree with the values passed to SaveNLD: 3 x 3 = 9.
    h.Size = 3;
    h.ndim = 3;
    h.t_sec = 0.001;
    ASSERT_EQ(SaveNLD(h, values), 0);

    // A second HEADER that shares only the file name, so the sizes and the interval checked below
    // come from the file and not from h.
    HEADER back;
    back.FileName = h.FileName;
    // Set to a format other than the expected one, so the check below fails if LoadNLD leaves it
    // alone.
    SeriesFormat format = SeriesFormat::Ascii;
    BlockPtr b = LoadNLD(back, format);
    ASSERT_TRUE(b);
    EXPECT_EQ(format, SeriesFormat::Nld);
    EXPECT_EQ(back.Size, 3);
    EXPECT_EQ(back.ndim, 3);
    EXPECT_DOUBLE_EQ(back.t_sec, 0.001);
    EXPECT_TRUE(b->isReadOnly());
    ASSERT_EQ(b->size(), 9u);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Compares bit patterns because == would take -0.0 for 0.0 and would fail on NaN even when
        // the bits match.
        EXPECT_EQ(std::bit_cast<std::uint64_t>((*b)[i]), std::bit_cast<std::uint64_t>(values[i]))
            << i;
    }
}

// Pins the written file byte for byte: the samples start directly after the line feed of the
// marker line, and the interval 1.0 is written without decimals.
TEST(LoadNLD, WriterProducesTheDocumentedHeader) {
    TempDir dir;
    HEADER h;
    h.FileName = dir.file("x.nld");
    h.Size = 1;
    h.ndim = 1;
    h.t_sec = 1.0;
    ASSERT_EQ(SaveNLD(h, std::vector<double>{2.0}), 0);
    EXPECT_EQ(testing::ReadFile(h.FileName),
              "QMX_ORB_TV\nV1.0\nROW\n1\n1\n1\n#%Label\nDOUBLE/8BYTE\n1\n#comment No 1\n"
              "#comment No 2\n#comment No 3\nQMX_NLD_BEGIN\n" +
                  Doubles({2.0}));
}

// The interval is read leniently: a leading zero and an exponent are accepted, and text that is no
// number gives 0.0 and still loads. The row count is stricter, since "many" is refused in
// DamagedFilesFailCleanly.
TEST(LoadNLD, HeaderVariantsAndIntervals) {
    struct Case {
        const char* interval;
        const char* extra;  // lines between the column count and the label line
        double t_sec;
    };
    const Case cases[] = {
        {"01", "", 1.0},
        {"0.001000", "", 0.001},
        {"1.000000E-03", "", 0.001},
        {"letters", "", 0.0},
        {"2.5", "% first\n%\n% third\n", 2.5},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // Two rows of one column need exactly two doubles. They come back as 3 and 4 only if the
        // reader stops at the first byte after the marker, however many % lines came before.
        const Loaded r = LoadBytes(
            dir, NldHead("2", "1", "DOUBLE/8BYTE", c.interval, c.extra) + Doubles({3.0, 4.0}));
        ASSERT_TRUE(r.block) << c.interval;
        EXPECT_DOUBLE_EQ(r.header.t_sec, c.t_sec) << c.interval;
        EXPECT_EQ(Values(r.block), (std::vector<double>{3.0, 4.0}));
    }
    // A label line with any text is skipped as the label.
    std::string other = NldHead("1", "1");
    // The 7 is the length of "#%Label", so only that text is exchanged and the line feed after it
    // stays.
    other.replace(other.find("#%Label"), 7, "anything at all");
    EXPECT_TRUE(LoadBytes(dir, other + Doubles({1.0})).block);
}

TEST(LoadNLD, ByteFormAndShortData) {
    TempDir dir;
    // The explicit length keeps the leading zero byte, which would otherwise end the string at
    // once. The last byte equals a line feed and must still come back as the sample 10.
    const std::string bytes("\x00\xff\x07\x08\x09\x0a", 6);
    Loaded r = LoadBytes(dir, NldHead("3", "2", "UCHAR/1BYTE") + bytes);
    ASSERT_TRUE(r.block);
    EXPECT_EQ(r.header.Size, 3);
    EXPECT_EQ(r.header.ndim, 2);
    EXPECT_EQ(Values(r.block), (std::vector<double>{0, 255, 7, 8, 9, 10}));

    // Missing doubles stay 0.0, missing bytes read as 255.
    r = LoadBytes(dir, NldHead("2", "2") + Doubles({1.0, 2.0, 3.0}));
    ASSERT_TRUE(r.block);
    EXPECT_EQ(Values(r.block), (std::vector<double>{1.0, 2.0, 3.0, 0.0}));
    r = LoadBytes(dir, NldHead("2", "2", "UCHAR/1BYTE") + "\x05");
    ASSERT_TRUE(r.block);
    EXPECT_EQ(Values(r.block), (std::vector<double>{5, 255, 255, 255}));
    // Short by a lot, but within the slack: still loads.
    r = LoadBytes(dir, NldHead("100000", "10"));
    ASSERT_TRUE(r.block);
    // 100000 x 10 claims 1000000 doubles, or 8000000 bytes, and the file holds none of them.
    // DamagedFilesFailCleanly has 1000000 x 1000 refused, so the slack ends somewhere between the
    // two.
    EXPECT_EQ(r.block->size(), 1000000u);
}

// LoadNLD can also take a file as text or WAV, so a null block here means that no form it tried
// accepted the damaged bytes.
TEST(LoadNLD, DamagedFilesFailCleanly) {
    const std::string good = NldHead("2", "1") + Doubles({1.0, 2.0});
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        // Changes the first occurrence only. The text in from must occur in good: otherwise find
        // gives npos and replace throws std::out_of_range.
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // The bytes are a std::string because some cases contain zero bytes. In "product overflows"
    // each count fits an int, but 2147483647 squared is about 2^62, and at 8 bytes a sample the
    // total passes 2^64.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"CR LF magic", replaced("QMX_ORB_TV\n", "QMX_ORB_TV\r\n")},
        {"wrong version", replaced("V1.0", "V2.0")},
        {"wrong storage", replaced("ROW", "COL")},
        {"unknown sample type", replaced("DOUBLE/8BYTE", "FLOAT/4BYTE")},
        {"zero rows", NldHead("0", "1")},
        {"negative rows", NldHead("-5", "1")},
        {"zero columns", NldHead("2", "0")},
        {"rows not a number", NldHead("many", "1")},
        {"rows beyond int", NldHead("99999999999", "1")},
        {"product overflows", NldHead("2147483647", "2147483647")},
        {"claims far more than the file holds", NldHead("1000000", "1000") + Doubles({1.0})},
        {"ends in the % lines", "QMX_ORB_TV\nV1.0\nROW\n2\n1\n1\n%a\n%b"},
        {"ends before the marker", "QMX_ORB_TV\nV1.0\nROW\n2\n1\n1\n#%Label\nDOUBLE/8BYTE\n1\n#c"},
        {"only the magic", "QMX_ORB_TV\n"},
        {"magic without line feed", "QMX_ORB_TV"},
        {"empty file", ""},
        {"binary junk", std::string("\x01\x02\x00\xfe\x80garbage\n\xff", 13)},
        {"long lines", std::string(1000, 'x') + "\n" + std::string(600, 'y')},
    };
    TempDir dir;
    for (const auto& c : cases) {
        EXPECT_FALSE(LoadBytes(dir, c.bytes).block) << c.what;
    }
    HEADER missing;
    missing.FileName = dir.file("does-not-exist");
    EXPECT_FALSE(LoadNLD(missing));
    // With no file to read an interval from, the caller still sees 1.0, the same value a text
    // table gives in FallsBackToTextAndWav.
    EXPECT_EQ(missing.t_sec, 1.0);
    HEADER directory;
    // POSIX lets a directory be opened for reading, so a successful open does not prove that there
    // is a file to load.
    directory.FileName = dir.path().string();
    EXPECT_FALSE(LoadNLD(directory));
}

// Opening a pipe for reading normally blocks until some process opens it for writing. The load
// therefore runs on a second thread, and the test limits how long it waits.
TEST(LoadNLD, RefusesAPipeWithoutWaitingForAWriter) {
    TempDir dir;
    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The async policy is needed: a deferred task would not start until get() and wait_for would
    // never report a timeout. The future also waits for the task when it is destroyed, so a stuck
    // reader would hang the test.
    std::future<bool> loaded = std::async(std::launch::async, [&] {
        HEADER h;
        h.FileName = pipe;
        return LoadNLD(h) != nullptr;
    });
    // Opening the write end wakes a reader blocked in open, and closing it at once gives that
    // reader end of file, so get() below can return.
    if (loaded.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        // Let the blocked reader go so the test can end.
        close(open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
        // Records the failure without leaving the function, so that get() still collects the
        // thread.
        ADD_FAILURE() << "the reader waits for a writer on a pipe";
    }
    EXPECT_FALSE(loaded.get());
}

TEST(LoadNLD, ConverterReportsStorageAndLeavesBlockWritable) {
    TempDir dir;
    std::FILE* report = std::tmpfile();
    ASSERT_TRUE(report);
    READEROPTIONS options = ConverterReaderOptions();
    // The reader writes its message to this stream, but the test opened it and closes it.
    options.Report = report;
    std::string col = NldHead("1", "1") + Doubles({1.0});
    col.replace(col.find("ROW"), 3, "COL");
    EXPECT_FALSE(LoadBytes(dir, col, options).block);
    // Goes back to the start to read what the reader wrote; C also requires a repositioning
    // between writing and reading on the same stream.
    std::rewind(report);
    char text[64] = {};
    ASSERT_TRUE(std::fgets(text, sizeof text, report));
    // fgets keeps the line feed, so it is part of the expected text.
    EXPECT_STREQ(text, "ROW not in Header\n");
    std::fclose(report);

    const Loaded r = LoadBytes(dir, NldHead("1", "1") + Doubles({1.0}), options);
    ASSERT_TRUE(r.block);
    EXPECT_FALSE(r.block->isReadOnly());
}

// One text table and what LoadASCII should make of it. When rows is 0, cols and values are not
// looked at.
struct TableCase {
    const char* what;
    const char* text;
    int rows;  // 0: does not load
    int cols;
    std::vector<double> values;
};

// The first row of numbers fixes the column count: a later row may hold more, which are dropped,
// but not fewer. With semicolons as separators a comma is a decimal comma, so "3;4,25e1" gives 3
// and 42.5, while "1,5,2" gives three numbers.
TEST(LoadASCII, TextTableRules) {
    // The first line is 1002 characters long; a reader that took it in fixed pieces would see "1"
    // and "2" as separate rows.
    const std::string longFirst = std::string("1").append(1000, ' ').append("2\n3 4\n");
    // 1 + 253 + 1 gives 255 characters before the line feed. A 256-byte fgets buffer would be full
    // just there and leave the line feed to pass for an empty line, after which more data is
    // refused.
    const std::string exact255 = std::string("1").append(253, ' ').append("2\n3 4\n");
    // The cases keep plain pointers, two of them into longFirst and exact255, so those strings
    // must outlive the table and stay unchanged.
    const TableCase cases[] = {
        {"comment then two rows", "# comment\n1 2\n3 4\n", 2, 2, {1, 2, 3, 4}},
        {"extra number ignored", "1 2\n3 4 5\n", 2, 2, {1, 2, 3, 4}},
        {"too few numbers", "1 2\n3\n", 0, 0, {}},
        {"ends with empty lines", "1 2\n3 4\n\n \n", 2, 2, {1, 2, 3, 4}},
        {"data after an empty line", "1 2\n\n3 4\n", 0, 0, {}},
        {"comma separated", "1,2\n3,4\n", 2, 2, {1, 2, 3, 4}},
        {"comma separated with blanks and a final comma", " 1 , 2,\n3,4,\n", 2, 2, {1, 2, 3, 4}},
        {"a comma is no decimal comma", "1,5,2\n", 1, 3, {1, 5, 2}},
        {"semicolons with decimal commas", "1,5;-2\n3;4,25e1\n", 2, 2, {1.5, -2, 3, 42.5}},
        {"a missing field", "1,2\n3\n", 0, 0, {}},
        {"an empty field", "1,2\n,4\n", 0, 0, {}},
        {"tabs", "1\t2\n3\t4\n", 2, 2, {1, 2, 3, 4}},
        {"a header row", "x y\n1 2\n", 1, 2, {1, 2}},
        {"two header rows", "x\ny\n1\n", 0, 0, {}},
        {"exponent form", "1.5e-3 -2E2\n", 1, 2, {1.5e-3, -200}},
        {"blank and indented comment lines first", "  \n\t\n  # x\n7\n8\n", 2, 1, {7, 8}},
        {"carriage returns are white space", "1 2\r\n3 4\r\n", 2, 2, {1, 2, 3, 4}},
        {"comments after data", "1 2\n# no\n3 4\n", 2, 2, {1, 2, 3, 4}},
        {"no data", "# only a comment\n", 0, 0, {}},
        {"empty", "", 0, 0, {}},
        {"letters", "abc\n", 0, 0, {}},
        {"standard conversion forms", "+1 0x10 -.5\n", 1, 3, {1, 16, -0.5}},
        {"no final line feed", "1\n2", 2, 1, {1, 2}},
        {"junk after the numbers of a row", "1 2\n3 4 x y\n", 2, 2, {1, 2, 3, 4}},
        {"junk on the first line", "1 2 x\n", 0, 0, {}},
        {"junk on the first line before rows", "1 2 x\n3 4\n", 0, 0, {}},
        {"a line longer than an NLD header line is one row", longFirst.c_str(), 2, 2, {1, 2, 3, 4}},
        {"a 255-character line is one line", exact255.c_str(), 2, 2, {1, 2, 3, 4}},
    };
    TempDir dir;
    for (const TableCase& c : cases) {
        HEADER h;
        h.FileName = dir.file("table.txt");
        WriteFile(h.FileName, c.text);
        const BlockPtr b = LoadASCII(h);
        if (c.rows == 0) {
            EXPECT_FALSE(b) << c.what;
            continue;
        }
        ASSERT_TRUE(b) << c.what;
        EXPECT_EQ(h.Size, c.rows) << c.what;
        EXPECT_EQ(h.ndim, c.cols) << c.what;
        EXPECT_EQ(Values(b), c.values) << c.what;
        EXPECT_TRUE(b->isReadOnly());
    }
}

// Checks both sides of the limit: exactly kAsciiMaxValues values load, and one more refuses the
// whole table instead of cutting it short.
TEST(LoadASCII, GrowthLimit) {
    TempDir dir;
    std::string table;
    // Each row takes two bytes, so the loop appends without reallocating.
    table.reserve(2 * kAsciiMaxValues + 2);
    for (std::size_t i = 0; i < kAsciiMaxValues; ++i) {
        table += "5\n";
    }
    HEADER h;
    h.FileName = dir.file("big.txt");
    WriteFile(h.FileName, table);
    const BlockPtr b = LoadASCII(h);
    ASSERT_TRUE(b);
    // With one column the row count equals the number of values, so the limit has to fit an int.
    EXPECT_EQ(h.Size, static_cast<int>(kAsciiMaxValues));
    EXPECT_EQ((*b)[kAsciiMaxValues - 1], 5.0);
    WriteFile(h.FileName, table + "5\n");
    EXPECT_FALSE(LoadASCII(h));
}

TEST(LoadNLD, FallsBackToTextAndWav) {
    TempDir dir;
    Loaded r = LoadBytes(dir, "1 2\n3 4\n");
    ASSERT_TRUE(r.block);
    EXPECT_EQ(r.format, SeriesFormat::Ascii);
    // A text table carries no interval, so the header shows 1.0.
    EXPECT_EQ(r.header.t_sec, 1.0);

    std::string data;
    for (int i = 0; i < 1000; ++i) {
        data.push_back(static_cast<char>(i % 256));
    }
    r = LoadBytes(dir, MakeWav(1, 11025, data));
    ASSERT_TRUE(r.block);
    EXPECT_EQ(r.format, SeriesFormat::Wav);
}

TEST(LoadWAV, MonoStereoAndRate) {
    std::string data;
    for (int i = 0; i < 1000; ++i) {
        // Makes sample i equal to i % 256, so a value shows its position. Bytes from 128 up test
        // that samples are read as unsigned: 255 must not become -1.
        data.push_back(static_cast<char>(i % 256));
    }
    TempDir dir;
    HEADER h;
    h.FileName = dir.file("s.wav");
    WriteFile(h.FileName, MakeWav(1, 11025, data));
    h.t_sec = 1.0;
    BlockPtr b = LoadWAV(h);
    ASSERT_TRUE(b);
    EXPECT_EQ(h.Size, 1000);
    EXPECT_EQ(h.ndim, 1);
    EXPECT_EQ(h.t_sec, 1.0);  // the 8-bit files at 11025 samples/s keep the workbench's interval
    // Looks at both sides of the wrap: sample 255 is 255, sample 256 is 0 and sample 999 is 231.
    for (int i : {0, 255, 256, 999}) {
        EXPECT_EQ((*b)[static_cast<std::size_t>(i)], i % 256);
    }
    EXPECT_TRUE(b->isReadOnly());

    WriteFile(h.FileName, MakeWav(2, 11025, data));
    b = LoadWAV(h);
    ASSERT_TRUE(b);
    // The same 1000 bytes over two channels make 500 rows. Channels alternate, so index 3 is row
    // 1, column 1.
    EXPECT_EQ(h.Size, 500);
    EXPECT_EQ(h.ndim, 2);
    EXPECT_EQ((*b)[3], 3.0);

    // Every other rate loads with its interval.
    WriteFile(h.FileName, MakeWav(1, 22050, data));
    b = LoadWAV(h);
    ASSERT_TRUE(b);
    // t_sec was still 1.0 from the loads above, so this value must have been set by the reader.
    EXPECT_EQ(h.t_sec, 1.0 / 22050);
    EXPECT_EQ((*b)[999], 999 % 256);

    // The converter derives the interval from the rate for every file.
    WriteFile(h.FileName, MakeWav(1, 8000, data));
    // Cleared so that 1 / 8000 = 0.000125 can only come from the sample rate.
    h.t_sec = 0.0;
    b = LoadWAV(h, ConverterReaderOptions());
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(h.t_sec, 0.000125);
    EXPECT_FALSE(b->isReadOnly());
}

TEST(LoadWAV, DamagedHeadersFailCleanly) {
    const std::string data(100, '\x10');
    std::string rifx = MakeWav(1, 11025, data);
    rifx[3] = 'X';
    // The first case is one byte short of the 44-byte header, and 0xFFFF is -1 when read as a
    // signed 16-bit channel count.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"shorter than 44 bytes", MakeWav(1, 11025, "").substr(0, 43)},
        {"not RIFF", rifx},
        {"no channels", MakeWav(0, 11025, data)},
        {"negative channels", MakeWav(0xFFFF, 11025, data)},
        {"no data", MakeWav(1, 11025, "")},
    };
    TempDir dir;
    for (const auto& c : cases) {
        HEADER h;
        h.FileName = dir.file("bad.wav");
        WriteFile(h.FileName, c.bytes);
        EXPECT_FALSE(LoadWAV(h, ConverterReaderOptions())) << c.what;
    }
    HEADER h;
    h.FileName = dir.file("rate0.wav");
    // Rate 0 is tested with the converter options because they derive the interval as 1 / rate,
    // which has no finite value here.
    WriteFile(h.FileName, MakeWav(1, 0, data));
    EXPECT_FALSE(LoadWAV(h, ConverterReaderOptions()));
}

TEST(LoadWAV, ShortDataChunkLoadsTheSamplesPresent) {
    TempDir dir;
    HEADER h;
    h.FileName = dir.file("short.wav");
    // The chunk claims more than the 600 bytes present. 0xFFFFFFFF is the largest size its 32-bit
    // field can hold and would be -1 as a signed int, so the row count has to follow the bytes
    // actually there.
    for (std::int64_t claimed : {std::int64_t{1000}, std::int64_t{0xFFFFFFFF}}) {
        WriteFile(h.FileName, MakeWav(1, 11025, std::string(600, '\x09'), claimed));
        const BlockPtr b = LoadWAV(h);
        ASSERT_TRUE(b);
        EXPECT_EQ(h.Size, 600);
        EXPECT_EQ((*b)[599], 9.0);
    }
}

}  // namespace
}  // namespace kov
