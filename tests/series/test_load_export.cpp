/*
 * Checks the way out of the program: the text and NLD writers, the names derived for exported
 * files, the export of a series with its results, the file system query before it, the save
 * dialog's state and the scaling to bytes. Written files are read back with the loaders or
 * compared line by line. The Export fixture holds a small store whose matrices are ramps, and
 * run() passes it to SavetheFunctions with a made-up file system type. HeadlessShell records
 * message boxes and beeps, so tests clear or count its calls between steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <sstream>

#include "HeadlessShell.h"
#include "LoadTestFiles.h"
#include "load.h"

namespace kov {
namespace {

using testing::ReadFile;
using testing::TempDir;

// getline drops the line feeds, and a final one adds no empty entry, so the size is the number of
// written lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(Save, WritesCommentedTableThatReadsBack) {
    TempDir dir;
    HEADER h;
    h.FileName = dir.file("t.ts.ascii");
    h.Size = 2;
    h.ndim = 2;
    const std::vector<double> values = {1.0, -2.5, 1e-7, 3.25};
    ASSERT_EQ(Save(h, values, "Main time series"), 0);
    const std::vector<std::string> lines = Lines(ReadFile(h.FileName));
    // Four heading lines and one line for each of the two rows. The third heading line is empty,
    // which LoadASCII accepts because it comes before the data.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "#Current Title :  Main time series");
    // rfind with position 0 can match only at the start, which makes it a prefix test; the time
    // itself changes with each run.
    EXPECT_EQ(lines[1].rfind("#Date and time :  ", 0), 0u);
    EXPECT_EQ(lines[1].size(), 18u + 24u);  // the asctime form, e.g. "Mon Dec 21 02:16:01 1995"
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "#Created by    :  Kovalin");
    // Each value is the shortest text that reads back to it.
    EXPECT_EQ(lines[4], "1  -2.5  ");
    EXPECT_EQ(lines[5], "1e-07  3.25  ");

    HEADER back;
    back.FileName = h.FileName;
    BlockPtr b = LoadASCII(back);
    ASSERT_TRUE(b);
    EXPECT_EQ(back.Size, 2);
    EXPECT_EQ(back.ndim, 2);
    EXPECT_EQ((*b)[1], -2.5);

    // SaveWithIndex puts a row number counted from 1 in front of each row. The table reads back
    // with three columns, and index 3 is the first field of the second row, 2.0.
    ASSERT_EQ(SaveWithIndex(h, values, "Autocorrelation function"), 0);
    EXPECT_EQ(Lines(ReadFile(h.FileName))[5], "2  1e-07  3.25  ");
    b = LoadASCII(back);
    ASSERT_TRUE(b);
    EXPECT_EQ(back.ndim, 3);
    EXPECT_EQ((*b)[3], 2.0);
}

TEST(Save, RefusesWhatItCannotWrite) {
    TempDir dir;
    HEADER h;
    // The folder does not exist, so neither writer can create the file. They return 1 for failure
    // and 0 for success.
    h.FileName = dir.file("missing-dir/x.nld");
    h.Size = 1;
    h.ndim = 1;
    const std::vector<double> one = {1.0};
    EXPECT_EQ(SaveNLD(h, one), 1);
    EXPECT_EQ(Save(h, one, "t"), 1);
    h.FileName = dir.file("x.nld");
    h.Size = 2;  // more rows than values
    EXPECT_EQ(SaveNLD(h, one), 1);
    EXPECT_EQ(SaveWithIndex(h, one, "t"), 1);
    // A request that does not match its values leaves no file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(h.FileName));
}

// The second argument is the format, 0 for NLD and 1 for text. Only the suffix of that format is
// removed, in upper or lower case, so ".ts.nld" stays in place when exporting text.
TEST(ExportNames, DerivedFromTheChosenName) {
    EXPECT_EQ(ExportBaseName("/data/run1.ts.nld", 0), "/data/run1");
    EXPECT_EQ(ExportBaseName("/data/run1.TS.ASCII", 1), "/data/run1");
    EXPECT_EQ(ExportBaseName("/data/run1.Ts.Nld", 0), "/data/run1");
    EXPECT_EQ(ExportBaseName("/data/run1.ts.nld", 1), "/data/run1.ts.nld");
    EXPECT_EQ(ExportBaseName("/data/x.dat", 0), "/data/x.dat");

    // Only the missing part is added: heart.txt gets ".ts.nld" and run.ts just ".nld", while
    // rts.nld stays as it is although it has no ".ts" part.
    EXPECT_EQ(ConverterDestinationName("/data/heart.txt"), "/data/heart.txt.ts.nld");
    EXPECT_EQ(ConverterDestinationName("/data/run.ts"), "/data/run.ts.nld");
    EXPECT_EQ(ConverterDestinationName("/data/rts.nld"), "/data/rts.nld");
}

// Element i holds i, so an exported number tells which element it came from. The block is made
// read-only after the loop, since the loop has to write to it.
BlockPtr Ramp(std::size_t n) {
    BlockPtr b = AllocateBlock(n);
    for (std::size_t i = 0; i < n; ++i) {
        (*b)[i] = static_cast<double>(i);
    }
    b->makeReadOnly();
    return b;
}

// Stands for a query that succeeded and found this type; an empty optional stands for one that
// failed.
std::optional<std::string> Claim(const std::string& type) { return type; }

// A loaded 1024 x 1 series with its results, exported into a temporary folder.
class Export : public ::testing::Test {
protected:
    // The matrix sizes must fit the shapes: 4 x (2 + 1) = 12 values for the correlation matrices
    // and 20 for the mutual information. A result left out here has no matrix, which
    // FailuresAreToldAndEndTheExport uses for the Lyapunov exponent.
    Export() {
        store.Header.FileName = dir.file("run1.ts.nld");
        store.Header.Size = 1024;
        store.Header.ndim = 1;
        store.Header.t_sec = 1.0;
        store.Pts.TSMatrix = Ramp(1024);
        store.Pts.ACFMatrix = Ramp(1024);
        store.Pts.MUTMatrix = Ramp(20);
        store.Pts.SQACFMatrix = Ramp(10240);
        store.Pts.CORMatrix = Ramp(12);
        store.Pts.INTMatrix = Ramp(12);
        store.Pts.INTTMatrix = Ramp(12);
        shapes.Mut_inf_size = 20;
        shapes.Cordim_neps = 4;
        shapes.Cordim_dim_E = 2;
    }

    // Replaces the file system query, so the outcome does not depend on where the temporary folder
    // lies.
    int run(const std::string& fileSystem = "ext4") {
        return SavetheFunctions(store.Header, store.Pts, shapes, shell,
                                [&](const std::string&) { return Claim(fileSystem); });
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            names.push_back(e.path().filename().string());
        }
        // directory_iterator gives no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    STORE store;
    RESULTSHAPES shapes;
    HeadlessShell shell;
};

TEST_F(Export, NldNamesAndHeaderRestored) {
    store.Saving.Ts = 1;
    store.Saving.Acf = 1;
    store.Saving.Mut_inf = 1;
    store.Saving.Fft = 0;
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(files(), (std::vector<std::string>{"run1.acf.nld", "run1.mi.nld", "run1.ts.nld"}));
    // The export leaves the caller's header as it was, although the files it writes have other
    // names and sizes.
    EXPECT_EQ(store.Header.FileName, dir.file("run1.ts.nld"));
    EXPECT_EQ(store.Header.Size, 1024);
    EXPECT_EQ(store.Header.ndim, 1);

    HEADER mi;
    mi.FileName = dir.file("run1.mi.nld");
    const BlockPtr b = LoadNLD(mi);
    ASSERT_TRUE(b);
    // 20 rows, not the 1024 of the series: the size in the file follows the result's own shape.
    EXPECT_EQ(mi.Size, 20);
    EXPECT_EQ(mi.ndim, 1);
    EXPECT_TRUE(shell.calls().empty());
}

TEST_F(Export, TextFormQuadraticAutocorrelationShapeAndCorrelationFiles) {
    store.Header.FileName = dir.file("run1.TS.ASCII");
    store.Saving.Format = 1;
    store.Saving.Ts = 0;
    store.Saving.Sqacf = 1;
    store.Saving.Cordim = 1;
    ASSERT_EQ(run(), 0);
    // The single Cordim flag yields three files. The series itself is absent because Ts is 0.
    EXPECT_EQ(files(), (std::vector<std::string>{"run1.cordim.ascii", "run1.cordimT.ascii",
                                                 "run1.corint.ascii", "run1.sqacf.ascii"}));
    HEADER sq;
    sq.FileName = dir.file("run1.sqacf.ascii");
    BlockPtr b = LoadASCII(sq);
    ASSERT_TRUE(b);
    // 1024 / 10 rounded down gives 102 rows of 10 values, so 1020 of the 10240 elements are
    // written.
    EXPECT_EQ(sq.Size, 102);
    EXPECT_EQ(sq.ndim, 11);  // the row number comes first
    const std::vector<std::string> cor = Lines(ReadFile(dir.file("run1.corint.ascii")));
    EXPECT_EQ(cor[0], "#Current Title :  Correlation Dimension");
    EXPECT_EQ(cor[4], "0  1  2  ");  // Save: no row number
    // Four heading lines and four rows of three values.
    EXPECT_EQ(cor.size(), 8u);
}

TEST_F(Export, NameWithoutSuffixGetsResultsAppended) {
    store.Header.FileName = dir.file("x.dat");
    store.Saving.Ts = 1;
    store.Saving.Acf = 1;
    ASSERT_EQ(run(), 0);
    // The series keeps the chosen name, and the result's suffix goes after the whole of it.
    EXPECT_EQ(files(), (std::vector<std::string>{"x.dat", "x.dat.acf.nld"}));
}

TEST_F(Export, RefusesFatAndCdBeforeWriting) {
    store.Saving.Ts = 1;
    store.Saving.Acf = 1;
    const struct {
        const char* type;
        const char* caption;
        const char* text;
    } cases[] = {
        {"msdos", "FAT File System Error",
         "Don't use a historical file system on this operating system"},
        {"iso9660", "File System Error", "Cannot write on CD ROM Drives"},
        {"udf", "File System Error", "Cannot write on CD ROM Drives"},
    };
    for (const auto& c : cases) {
        // The shell keeps its calls from one case to the next, and the checks below look at the
        // first one.
        shell.clearCalls();
        EXPECT_EQ(run(c.type), 1);
        ASSERT_EQ(shell.callsOf("messageBox").size(), 1u);
        EXPECT_EQ(shell.calls()[0].caption, c.caption);
        EXPECT_EQ(shell.calls()[0].text, c.text);
        // The refusal comes before the first file is created, so nothing has to be cleaned up.
        EXPECT_TRUE(files().empty()) << c.type;
    }
    // The long-name FAT driver holds the derived names.
    EXPECT_EQ(run("vfat"), 0);
}

TEST_F(Export, FailuresAreToldAndEndTheExport) {
    store.Saving.Ts = 0;
    store.Saving.Acf = 1;
    // A failed query with no series selected ends before anything is written.
    EXPECT_EQ(SavetheFunctions(store.Header, store.Pts, shapes, shell,
                               [](const std::string&) { return std::optional<std::string>(); }),
              1);
    ASSERT_EQ(shell.calls().size(), 1u);
    EXPECT_EQ(shell.calls()[0].caption, "Saving Error");
    EXPECT_EQ(shell.calls()[0].text, "Unable to save the actual time series");
    EXPECT_TRUE(files().empty());

    // A selected result whose matrix is missing: the files before it remain.
    shell.clearCalls();
    // Acf is still selected and is written before the Lyapunov exponent fails; the export does not
    // take finished files back.
    store.Saving.Lja = 1;
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(shell.calls().size(), 1u);
    EXPECT_EQ(shell.calls()[0].text, "Unable to save the Lyapunov Exponent");
    EXPECT_EQ(files(), (std::vector<std::string>{"run1.acf.nld"}));
    // The header is restored on the failing path as well.
    EXPECT_EQ(store.Header.FileName, dir.file("run1.ts.nld"));
}

TEST(TestFileSystem, AsksAboutTheTargetDirectory) {
    TempDir dir;
    HEADER h;
    h.FileName = dir.file("a.ts.nld");
    std::string asked;
    // The inner lambda copies type, because the parameter ends when claim returns, but refers to
    // asked, which lives as long as the test.
    const auto claim = [&](const std::string& type) {
        return [&asked, type](const std::string& d) -> std::optional<std::string> {
            asked = d;
            return type;
        };
    };
    // The result is 2 for FAT, 3 for a CD, 0 for a usable file system and 1 when the query fails,
    // as the last check shows.
    EXPECT_EQ(TestFileSystem(h, claim("msdos")), 2);
    EXPECT_EQ(asked, dir.path().string());
    EXPECT_EQ(TestFileSystem(h, claim("iso9660")), 3);
    EXPECT_EQ(TestFileSystem(h, claim("ext4")), 0);
    h.FileName = "relative.nld";
    TestFileSystem(h, claim("ext4"));
    // A name without a folder is looked up in the current directory.
    EXPECT_EQ(asked, ".");

    h.FileName = dir.file("a.ts.nld");
    // Without a query argument the real file system is asked.
    EXPECT_EQ(TestFileSystem(h), 0);  // the temporary folder is no FAT or CD
    h.FileName = dir.file("no/such/dir/a.nld");
    EXPECT_EQ(TestFileSystem(h), 1);
}

// A box is 0 when unmarked, 1 when marked and 2 when its result is not available. Clicks switch
// between 0 and 1 and never leave or reach 2.
TEST(SaveDlgSelection, ThreeStateRules) {
    SAVESTRUCT saving;
    saving.Ts = 1;
    saving.Acf = 0;
    saving.Format = 1;
    SaveDlgSelection dlg(saving);
    HeadlessShell shell;
    EXPECT_EQ(dlg.state(2401), 1);
    EXPECT_EQ(dlg.state(2411), 0);
    EXPECT_EQ(dlg.state(2410), 2);
    EXPECT_EQ(dlg.state(SaveDlgSelection::kAsciiBox), 0);  // unmarked every time

    dlg.click(2410, shell);  // not available: stays indeterminate and beeps
    EXPECT_EQ(dlg.state(2410), 2);
    ASSERT_EQ(shell.callsOf("beep").size(), 1u);
    EXPECT_EQ(shell.calls()[0].a, 400);
    EXPECT_EQ(shell.calls()[0].b, 100);

    // One click takes 2401 from 1 to 0; three clicks take 2411 through 1 and 0 back to 1.
    dlg.click(2401, shell);
    dlg.click(2411, shell);
    dlg.click(2411, shell);
    dlg.click(2411, shell);
    dlg.click(SaveDlgSelection::kAsciiBox, shell);
    EXPECT_EQ(shell.callsOf("beep").size(), 1u);

    EXPECT_EQ(dlg.accept(saving), 1);
    EXPECT_EQ(saving.Ts, 0);
    EXPECT_EQ(saving.Acf, 1);
    EXPECT_EQ(saving.Cordim, 2);
    EXPECT_EQ(saving.Format, 1);
}

// The smallest value maps to 0 and the largest to the top of the byte range. Here 0.0 lies halfway
// between -2 and 2, and half of 255 is 127.5, cut to 127.
TEST(ScaleToBytes, ConverterByteForm) {
    const std::vector<unsigned char> b = ScaleToBytes(std::vector<double>{-2.0, 0.0, 2.0, 1.0});
    EXPECT_EQ(b[0], 0);
    EXPECT_GE(b[2], 254);
    EXPECT_EQ(b[1], 127);
    // Equal values have a range of zero, which cannot be divided by; they all become 0.
    EXPECT_EQ(ScaleToBytes(std::vector<double>{3.5, 3.5, 3.5}),
              (std::vector<unsigned char>{0, 0, 0}));
    // Values that are not numbers do not make the conversion undefined.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Only the size is checked, since no particular byte is promised for NaN. Converting NaN
    // straight to an integer type is undefined in C++.
    EXPECT_EQ(ScaleToBytes(std::vector<double>{nan, 1.0}).size(), 2u);
}

}  // namespace
}  // namespace kov
