/*
 * Runs the converter and kovcli as child processes and checks what a user would see: the exit
 * status, both output streams and the files left on disk. A test writes its input into its own
 * temporary folder, starts a program through RunProgram, and compares the result with exact text
 * or reads the written file back. Some tests also call the loader and writer directly, to build a
 * source or to check values that the text outputs do not show. The logs of a run lie in the same
 * folder and the next run overwrites them, so their text is copied into a ProgramRun before
 * RunProgram returns.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "FullDisk.h"
#include "KovVersion.h"
#include "LoadTestFiles.h"
#include "load.h"

// POSIX leaves this declaration to the program. It is the environment a child gets when RunProgram
// is called without one.
extern char** environ;

namespace kov {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct ProgramRun {
    // Stays -1 when the program could not be started or was ended by a signal. A real exit status
    // lies between 0 and 255, so the two cannot be mixed up.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program with arguments (no shell) and collects its exit status and both outputs.
ProgramRun RunProgram(const TempDir& dir, const std::string& program,
                      const std::vector<std::string>& args, char** env = environ) {
    // Files take the output instead of pipes: a child that writes a lot cannot block on a full
    // pipe while the parent waits for it to end.
    const std::string outFile = dir.file("stdout.log");
    const std::string errFile = dir.file("stderr.log");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The two opens happen in the child, on descriptors 1 and 2, so the test's own output is not
    // redirected. O_TRUNC drops the text of the run before.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    // posix_spawn wants writable char pointers, so they point into the copies in "all". That
    // vector must not change from here on, or the pointers would dangle.
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    // The argument array has no length; a null pointer marks its end.
    argv.push_back(nullptr);
    ProgramRun r;
    pid_t pid = 0;
    // Returns 0 on success and an error number otherwise, in which case there is no child to wait
    // for and the status stays -1.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env) == 0) {
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        // WEXITSTATUS has a meaning only after a normal exit. A crash gives -1, which fails tests
        // that expect 0, 1 or 2.
        r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // Read after waitpid, when the child has written everything it is going to write.
    r.out = ReadFile(outFile);
    r.err = ReadFile(errFile);
    return r;
}

// A comment line, then one value per row. std::to_string writes six decimals, so a value that
// needs more is rounded in the table.
std::string TextTable(int rows, double (*f)(int)) {
    std::string s = "# generated\n";
    for (int i = 0; i < rows; ++i) {
        s += std::to_string(f(i)) + "\n";
    }
    return s;
}

// Multiples of 0.25 survive six decimals and are exact as doubles, so a test may compare them with
// ==. The values also differ from row to row: 1000 rows hold 1000 distinct values.
double Ramp(int i) { return 0.25 * i; }

// The NLD header lines up to the begin marker.
std::vector<std::string> HeaderLines(const std::string& file) {
    const std::string text = ReadFile(file);
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t lf = text.find('\n', pos);
        lines.push_back(text.substr(pos, lf - pos));
        pos = lf + 1;
        // The marker is kept as the last element, and the data after it is not split into lines.
        if (lines.back() == "QMX_NLD_BEGIN") {
            break;
        }
    }
    return lines;
}

// GoogleTest builds a new fixture object for each test, so each test has its own TempDir.
class Nldconv : public ::testing::Test {
protected:
    ProgramRun nldconv(const std::vector<std::string>& args) {
        return RunProgram(dir, NLDCONV_PATH, args);
    }
    ProgramRun info(const std::string& file) {
        return RunProgram(dir, KOVCLI_PATH, {"info", file});
    }

    TempDir dir;
};

TEST_F(Nldconv, DefaultsToDerivedNameAllRowsAndBytes) {
    const std::string source = dir.file("heart.txt");
    WriteFile(source, TextTable(4096, Ramp));
    const ProgramRun r = nldconv({source});
    EXPECT_EQ(r.status, 0) << r.err;
    // The derived name adds to the whole source name, extension included: "heart.txt" becomes
    // "heart.txt.ts.nld".
    const std::string dest = dir.file("heart.txt.ts.nld");
    ASSERT_TRUE(std::filesystem::exists(dest));
    const std::vector<std::string> head = HeaderLines(dest);
    // An ASSERT, because the checks below index up to head[8] and would read past the end of a
    // shorter header.
    ASSERT_GE(head.size(), 9u);
    EXPECT_EQ(head[3], "4096");
    EXPECT_EQ(head[7], "UCHAR/1BYTE");
    EXPECT_EQ(head[8], "1");  // the shortest text that reads back to the interval

    const ProgramRun shown = info(dest);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out,
              "rows: 4096\ncolumns: 1\nt_sec: 1.000000\nformat: nld\nrows_workbench: 4096\n");
}

TEST_F(Nldconv, OptionsChooseRowsIntervalAndDoubles) {
    const std::string source = dir.file("run.ts");
    WriteFile(source, TextTable(4096, Ramp));
    const std::string dest = dir.file("out.nld");
    // The source has 4096 rows, so a size of 1000 shows that the rows are cut, not merely counted.
    const ProgramRun r =
        nldconv({source, dest, "--size", "1000", "--sample-time", "0.01", "--format", "64"});
    EXPECT_EQ(r.status, 0) << r.err;
    HEADER h;
    h.FileName = dest;
    // LoadNLD takes the name from h and fills in the size and the interval that are checked below.
    const BlockPtr b = LoadNLD(h);
    ASSERT_TRUE(b);
    EXPECT_EQ(h.Size, 1000);
    EXPECT_DOUBLE_EQ(h.t_sec, 0.01);
    // The last row kept is 249.75. The exact comparison holds because the double form stores the
    // value itself; a byte could not hold it.
    EXPECT_EQ((*b)[999], 0.25 * 999);
    EXPECT_EQ(HeaderLines(dest)[7], "DOUBLE/8BYTE");
    // A named destination replaces the derived one. For a source that already ends in ".ts" the
    // derived name would add just ".nld".
    EXPECT_FALSE(std::filesystem::exists(dir.file("run.ts.nld")));
    // --opt=value reads as --opt value.
    const std::string equals = dir.file("equals.nld");
    ASSERT_EQ(nldconv({source, equals, "--size=1000", "--sample-time=0.01", "--format=64"}).status,
              0);
    // Comparing whole files covers the header as well as the values.
    EXPECT_EQ(ReadFile(equals), ReadFile(dest));
}

TEST_F(Nldconv, ByteScalingOfTheConverter) {
    const std::string source = dir.file("pm2.txt");
    WriteFile(source, "-2\n0\n2\n");
    ASSERT_EQ(nldconv({source}).status, 0);
    const std::string data = ReadFile(dir.file("pm2.txt.ts.nld"));
    // The data ends the file with one byte per value, so three rows are the last three bytes,
    // whatever the length of the header.
    const std::string bytes = data.substr(data.size() - 3);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0);
    // The smallest value maps to 0 and the largest to the top of the byte range; 254 is accepted
    // beside 255 to leave room for rounding.
    EXPECT_GE(static_cast<unsigned char>(bytes[2]), 254);

    // A constant series has a range of zero, so there is nothing to scale by; the result must be
    // all zero bytes. The second run also replaces the file written by the first.
    WriteFile(source, "7\n7\n7\n");
    ASSERT_EQ(nldconv({source}).status, 0);
    const std::string constant = ReadFile(dir.file("pm2.txt.ts.nld"));
    EXPECT_EQ(constant.substr(constant.size() - 3), std::string(3, '\0'));
}

// "8 Bit Integer" says on standard error when it changes values, never when the bytes are the
// values; the double form never warns.
TEST_F(Nldconv, ByteFormThatChangesValuesWarns) {
    const std::string source = dir.file("levels.txt");
    // A byte has 256 levels, so 1000 distinct values must merge. -2, 0, 2 stay three distinct
    // values but still warn, since the stored bytes are no longer the numbers. 0, 17, 255 are
    // bytes already and pass in silence.
    const struct {
        std::string table;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {TextTable(1000, Ramp),
         {},
         "nldconv: '8 Bit Integer' changes the values: 1000 distinct values become 256; "
         "--format 64 keeps them\n"},
        {"-2\n0\n2\n",
         {},
         "nldconv: '8 Bit Integer' changes the values: 3 distinct values "
         "become 3; --format 64 keeps them\n"},
        {"0\n17\n255\n", {}, ""},
        {TextTable(1000, Ramp), {"--format", "64"}, ""},
    };
    for (const auto& c : cases) {
        WriteFile(source, c.table);
        std::vector<std::string> args = {source};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun r = nldconv(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(Nldconv, WavRateGivesTheInterval) {
    const std::string source = dir.file("beat.wav");
    // One channel at one byte per sample: 100 bytes make 100 rows, and 8000 samples a second give
    // an interval of 1/8000 = 0.000125.
    WriteFile(source, testing::MakeWav(1, 8000, std::string(100, '\x40')));
    ASSERT_EQ(nldconv({source}).status, 0);
    HEADER h;
    h.FileName = dir.file("beat.wav.ts.nld");
    ASSERT_TRUE(LoadNLD(h));
    EXPECT_DOUBLE_EQ(h.t_sec, 0.000125);
    EXPECT_EQ(h.Size, 100);
}

TEST_F(Nldconv, RefusesWhatTheDialogRefuses) {
    const std::string source = dir.file("s.txt");
    WriteFile(source, TextTable(10, Ramp));
    WriteFile(dir.file("junk.bin"), std::string("\x01\x02junk", 6));
    // Status 1 stands for a value or a source that is refused, status 2 for a command line that
    // cannot be understood, which is answered with the synopsis. The source has 10 rows, so 11 is
    // the first size too large; text that is no number gets the same message as one out of range.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{source, "--size", "11"}, 1, "size must be between 1 and 10"},
        {{source, "--size", "0"}, 1, "size must be between 1 and 10"},
        {{source, "--size", "x"}, 1, "size must be between 1 and 10"},
        {{source, "--sample-time", "0"}, 1, "sample time must be greater than 0"},
        {{source, "--sample-time", "-1"}, 1, "sample time must be greater than 0"},
        {{dir.file("junk.bin")}, 1, "Wrong file format or file seems to be damaged !!"},
        {{dir.file("missing.txt")}, 1, "Wrong file format or file seems to be damaged !!"},
        {{source, "--format", "16"}, 2, "usage: nldconv"},
        {{source, "--size"}, 2, "usage: nldconv"},
        {{source, "a", "b"}, 2, "usage: nldconv"},
        {{source, "--bogus"}, 2, "usage: nldconv"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = nldconv(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A refusal must come before the destination is created.
        EXPECT_FALSE(std::filesystem::exists(dir.file("s.txt.ts.nld")));
    }
}

TEST_F(Nldconv, NeverWritesOverTheSourceOrIntoNothing) {
    // "rts.nld" has "ts.nld" but no ".ts": its derived destination is the source itself.
    const std::string source = dir.file("rts.nld");
    HEADER h;
    h.FileName = source;
    h.Size = 2;
    h.ndim = 1;
    h.t_sec = 1.0;
    // The source is a valid file, so the refusal below can come only from its name.
    ASSERT_EQ(SaveNLD(h, std::vector<double>{1.5, 2.5}), 0);
    const std::string before = ReadFile(source);
    ProgramRun r = nldconv({source});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is the source file"), std::string::npos);
    // The content is compared as well, because a program could report the error after it had
    // already truncated the file.
    EXPECT_EQ(ReadFile(source), before);

    r = nldconv({source, dir.file("no/such/dir/out.nld")});
    EXPECT_EQ(r.status, 1);
    // This message arrives on standard output, unlike the one above, which is looked for on
    // standard error.
    EXPECT_EQ(r.out, "Cannot open specified file\n");
}

TEST_F(Nldconv, RefusesValuesTheByteFormCannotHoldAndAnInfiniteInterval) {
    const std::string source = dir.file("wide.txt");
    // 1e300 is finite as a double but beyond the largest float, about 3.4e38, and the byte form
    // refuses it; 3e38 lies below that and is taken. The double form keeps 1e300.
    const struct {
        const char* table;
        const char* format;
        int status;
    } cases[] = {
        {"1\n1e300\n", "8", 1},  {"1\ninf\n", "8", 1},  {"nan\n1\n", "8", 1},
        {"1\n1e300\n", "64", 0}, {"1\n3e38\n", "8", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        WriteFile(source, c.table);
        const ProgramRun r = nldconv({source, dir.file("out.nld"), "--format", c.format});
        EXPECT_EQ(r.status, c.status) << r.err;
        // Both sides are booleans: the message must be there when the conversion is refused and
        // absent when it succeeds.
        EXPECT_EQ(r.err.find("'8 Bit Integer' holds only finite values") != std::string::npos,
                  c.status == 1);
        EXPECT_EQ(std::filesystem::exists(dir.file("out.nld")), c.status == 0);
        // Otherwise the file of a successful case would still be there for the next one. Removing
        // a file that does not exist is no error.
        std::filesystem::remove(dir.file("out.nld"));
    }
    WriteFile(source, "1\n2\n");
    // "1e999" looks like an ordinary number but is larger than a double can hold, so it must be
    // refused like "inf".
    for (const char* interval : {"inf", "nan", "1e999"}) {
        const ProgramRun r = nldconv({source, "--sample-time", interval});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("sample time must be"), std::string::npos) << r.err;
    }
    // Now the bad interval comes from the source's own header, with no option to replace it. The
    // name still ends in ".txt", so the content has to identify the format.
    WriteFile(source,
              testing::NldHead("2", "1", "DOUBLE/8BYTE", "nan") + testing::Doubles({1.0, 2.0}));
    const ProgramRun r = nldconv({source});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(kBadIntervalText), std::string::npos) << r.err;
}

// Every program's writer on a disk too small for its output: a message, status 1, and the file
// that was there before is left as it was.
TEST_F(Nldconv, WritersOnAFullDiskKeepTheOldFile) {
    const std::string source = dir.file("sine.txt");
    std::string table;
    for (int i = 0; i < 100000; ++i) {
        table += std::to_string(std::sin(0.05 * i)) + "\n";
    }
    WriteFile(source, table);
    // Only the outputs go to the small disk; the source and the logs stay in the ordinary folder.
    // 100000 doubles need 800000 bytes, far more than its 16384.
    test::FullDisk disk(16 * 1024);
    const std::string old = disk.file("out");
    const std::string other = disk.file("other");
    const struct {
        const char* program;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {NLDCONV_PATH, {source, old, "--format", "64"}, "cannot write"},
        {KOVCLI_PATH, {"flow", "--size", "100000", "-o", old}, "cannot write"},
        {KOVCLI_PATH, {"flow", "--size", "100000", "--ascii", "-o", old}, "cannot write"},
        {KOVCLI_PATH,
         {"recur", source, "--delay", "1", "--dim", "2", "--x-size", "300", "--y-size", "300", "-o",
          old},
         "cannot write"},
        {KOVCLI_PATH,
         {"lyaconv", source, "--delay", "1", "--dim", "2", "--values", old, "--raster", other},
         "cannot write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // Written anew for each case, so that each writer has an old file to lose.
        WriteFile(old, "old");
        const ProgramRun r = RunProgram(dir, c.program, c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(old), "old");
        EXPECT_FALSE(std::filesystem::exists(other));
        // The old file must be the only one left: no partly written or temporary file may remain
        // beside it.
        EXPECT_EQ(disk.fileCount(), 1u);
    }
}

// The shapes the Lyapunov convergence and the recurrence plot cannot take are refused.
TEST_F(Nldconv, KovcliRefusesImpossibleEmbeddingsAndNonFiniteSeries) {
    const std::string series = dir.file("s.txt");
    WriteFile(series, TextTable(300, Ramp));
    // Two coordinates 100000 rows apart need at least 100001 rows, and the series has 300.
    ProgramRun r = RunProgram(dir, KOVCLI_PATH,
                              {"lyaconv", series, "--delay", "100000", "--dim", "2", "--values",
                               dir.file("v.txt"), "--raster", dir.file("r.pgm")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("too short for a Lyapunov convergence"), std::string::npos) << r.err;
    // With dimension 1 the delay takes up no rows, but a single row has no second point to be
    // compared with.
    WriteFile(dir.file("one.txt"), "1.5\n");
    r = RunProgram(dir, KOVCLI_PATH,
                   {"lyaconv", dir.file("one.txt"), "--delay", "1", "--dim", "1", "--values",
                    dir.file("v.txt"), "--raster", dir.file("r.pgm")});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("v.txt")));

    // "# generated" and its line end are 12 characters. Cutting them off the second table leaves
    // "nan" as row 301, between two runs of finite values.
    WriteFile(series, TextTable(300, Ramp) + "nan\n" + TextTable(300, Ramp).substr(12));
    r = RunProgram(dir, KOVCLI_PATH,
                   {"recur", series, "--delay", "1", "--dim", "2", "-o", dir.file("p.pgm")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not finite"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.pgm")));
}

// Without arguments the program opens its dialog; with no display to show it on, it says how to
// convert from the command line.
TEST_F(Nldconv, WithoutADisplayNamesTheCommandLineForm) {
    std::vector<std::string> kept;
    // QT_QPA_PLATFORM goes too: a value such as "offscreen" would let Qt start without a display,
    // and the message would not appear.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view v = *e;
        if (!v.starts_with("DISPLAY=") && !v.starts_with("WAYLAND_DISPLAY=") &&
            !v.starts_with("QT_QPA_PLATFORM=")) {
            kept.emplace_back(v);
        }
    }
    // The pointers are taken in a second loop, once "kept" has stopped growing; growth could move
    // the strings and leave earlier pointers dangling.
    std::vector<char*> env;
    for (std::string& v : kept) {
        env.push_back(v.data());
    }
    env.push_back(nullptr);
    const ProgramRun r = RunProgram(dir, NLDCONV_PATH, {}, env.data());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nldconv SOURCE [DESTINATION]"), std::string::npos) << r.err;
}

TEST_F(Nldconv, InfoNamesTheReader) {
    const std::string text = dir.file("t.txt");
    WriteFile(text, "# c\n1 2\n3 4\n");
    ProgramRun r = info(text);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "rows: 2\ncolumns: 2\nt_sec: 1.000000\nformat: ascii\nrows_workbench: 2\n");

    const std::string wav = dir.file("s.wav");
    // 1000 bytes over two channels make 500 rows. The workbench count is the largest power of two
    // that fits, here 256. At a rate of 11025 the interval stays 1.
    WriteFile(wav, testing::MakeWav(2, 11025, std::string(1000, '\x01')));
    r = info(wav);
    EXPECT_EQ(r.out, "rows: 500\ncolumns: 2\nt_sec: 1.000000\nformat: wav\nrows_workbench: 256\n");

    // Every other rate loads with its interval; a WAV file libsndfile cannot decode is refused
    // with its reason.
    WriteFile(wav, testing::MakeWav(1, 8000, std::string(1000, '\x01')));
    r = info(wav);
    EXPECT_EQ(r.out, "rows: 1000\ncolumns: 1\nt_sec: 0.000125\nformat: wav\nrows_workbench: 512\n");
    // Zero channels make a header that cannot be decoded.
    WriteFile(wav, testing::MakeWav(0, 8000, std::string(1000, '\x01')));
    r = info(wav);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(
        r.err.rfind(
            "Wrong file format or file seems to be damaged !!\n" + std::string(kWavFaultText), 0),
        0u)
        << r.err;
}

// --version and --help answer on standard output with status 0; an unknown option gives the
// synopsis on standard error and status 2. `nldconv FILE` still converts (tested above).
TEST_F(Nldconv, ProgramsAnswerVersionHelpAndRefuseUnknownOptions) {
    const std::string version = kVersion;
    // out and err hold just the beginning of the expected text, so the rest of a synopsis can
    // change without touching this table.
    const struct {
        const char* program;
        std::vector<std::string> args;
        int status;
        std::string out;  // the start of standard output
        std::string err;  // the start of standard error
    } cases[] = {
        {NLDCONV_PATH, {"--version"}, 0, "nldconv " + version + "\n", ""},
        {KOVCLI_PATH, {"--version"}, 0, "kovcli " + version + "\n", ""},
        {NLDCONV_PATH, {"--help"}, 0, "usage: nldconv SOURCE", ""},
        {NLDCONV_PATH, {"-h"}, 0, "usage: nldconv SOURCE", ""},
        {NLDCONV_PATH, {"--window=x"}, 2, "", "usage: nldconv SOURCE"},
        {KOVCLI_PATH, {"--help"}, 0, "usage: kovcli VERB", ""},
        {KOVCLI_PATH, {"help"}, 0, "usage: kovcli VERB", ""},
        {NLDCONV_PATH, {"--frobnicate"}, 2, "", "usage: nldconv SOURCE"},
        {KOVCLI_PATH, {"--frobnicate"}, 2, "", "kovcli: unknown option '--frobnicate'\nusage:"},
        {KOVCLI_PATH, {"frobnicate"}, 2, "", "kovcli: unknown verb 'frobnicate'\nusage:"},
        {KOVCLI_PATH, {}, 2, "", "usage: kovcli VERB"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = RunProgram(dir, c.program, c.args);
        const std::string what = std::string(c.program) + " " + (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << what;
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << what;
        // An empty expected start matches whatever was written, so the substr checks alone would
        // miss text on the wrong stream. These two lines require a stream to be empty exactly when
        // the table says so.
        EXPECT_EQ(r.out.empty(), c.out.empty()) << what;
        EXPECT_EQ(r.err.empty(), c.err.empty()) << what;
    }
    const ProgramRun help = RunProgram(dir, NLDCONV_PATH, {"--help"});
    for (const char* option : {"--size", "--sample-time", "--format", "--help", "--version"}) {
        // The line break and two spaces ask for an entry of its own in the option list; a mention
        // in the synopsis is not enough.
        EXPECT_NE(help.out.find(std::string("\n  ") + option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace kov
