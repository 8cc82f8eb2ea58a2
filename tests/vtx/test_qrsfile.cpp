/*
 * Checks the reading and writing of a text file of exactly kQrsLines lines with three numbers
 * each. GoodFile builds a correct text, Write stores it in a temporary folder, and ReadQrsFile
 * must return the values or an error with a line number. WriteQrsLines must turn the values read
 * back into the same bytes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "QrsFile.h"
#include "Slurp.h"
#include "TempDir.h"

namespace vtx {
namespace {

// A well-formed file whose line i holds i − 2000, 7·i mod 3000 and 0.
std::string GoodFile() {
    std::string text;
    for (int i = 0; i < kQrsLines; ++i) {
        text += ' ';
        text += std::to_string(i - 2000);
        text += '\t';
        // The product is formed first: i = 500 gives 3500 mod 3000 = 500.
        text += std::to_string(7 * i % 3000);
        text += "\t0\n";
    }
    return text;
}

void Write(const std::filesystem::path& file, const std::string& text) {
    // Binary mode keeps each newline a single byte on every platform. The temporary stream closes
    // at the end of the statement, so a read that follows sees the whole text.
    std::ofstream(file, std::ios::binary) << text;
}

TEST(ReadQrsFile, ReadsTheWrittenFormatAndWritesTheSameBytesBack) {
    kov::test::TempDir dir("vtx");
    Write(dir / "in.qrs", GoodFile());
    const QrsRead read = ReadQrsFile((dir / "in.qrs").string());
    ASSERT_TRUE(read.ok()) << read.error << " line " << read.line;
    ASSERT_EQ(read.lines.size(), static_cast<std::size_t>(kQrsLines));
    EXPECT_EQ(read.lines[3], (QrsLine{-1997, 21, 0}));
    EXPECT_EQ(WriteQrsLines((dir / "out.qrs").string(), read.lines), QrsWrite::Written);
    EXPECT_EQ(kov::test::slurp(dir / "out.qrs"), GoodFile());
    // A second write to the same name is refused instead of replacing the file.
    EXPECT_EQ(WriteQrsLines((dir / "out.qrs").string(), read.lines), QrsWrite::Exists);
}

TEST(ReadQrsFile, RefusesAnythingElseWithTheLineNumber) {
    const std::string good = GoodFile();
    const std::size_t line2 = good.find('\n') + 1;  // where line 2 starts
    const std::size_t line3 = good.find('\n', line2) + 1;
    const std::string head = good.substr(0, line2);
    const std::string tail = good.substr(line3);
    struct Case {
        const char* what;
        std::string text;
        int line;
    };
    // Dropping the first line leaves kQrsLines − 1 lines, and the error names the missing last
    // one; a surplus line is named kQrsLines + 1. The far too long file is reported with 0, a
    // number no line has.
    const std::vector<Case> cases = {
        {"empty file", "", 1},
        {"no leading blank", head + "1\t2\t3\n" + tail, 2},
        {"two leading blanks", head + "  1\t2\t3\n" + tail, 2},
        {"blank for a tab", head + " 1 2\t3\n" + tail, 2},
        {"two values", head + " 1\t2\n" + tail, 2},
        {"four values", head + " 1\t2\t3\t4\n" + tail, 2},
        {"empty value", head + " 1\t\t3\n" + tail, 2},
        {"leading zero", head + " 01\t2\t3\n" + tail, 2},
        {"plus sign", head + " +1\t2\t3\n" + tail, 2},
        {"negative zero", head + " -0\t2\t3\n" + tail, 2},
        {"past int16", head + " 32768\t2\t3\n" + tail, 2},
        {"not a number", head + " 1\tx\t3\n" + tail, 2},
        {"trailing blank", head + " 1\t2\t3 \n" + tail, 2},
        {"carriage return", head + " 1\t2\t3\r\n" + tail, 2},
        {"no final newline", good.substr(0, good.size() - 1), kQrsLines},
        {"one line short", good.substr(line2), kQrsLines},
        {"one line more", good + " 1\t2\t3\n", kQrsLines + 1},
        {"far too long", good + std::string(kQrsLines * 22, '1'), 0},
    };
    kov::test::TempDir dir("vtx");
    for (const Case& c : cases) {
        Write(dir / "bad.qrs", c.text);
        const QrsRead read = ReadQrsFile((dir / "bad.qrs").string());
        EXPECT_FALSE(read.ok()) << c.what;
        EXPECT_EQ(read.line, c.line) << c.what << ": " << read.error;
        EXPECT_TRUE(read.lines.empty()) << c.what;
    }
    EXPECT_FALSE(ReadQrsFile((dir / "none.qrs").string()).ok());
    // These are the limits of int16; the 32768 refused above is one past them.
    Write(dir / "extremes.qrs", head + " -32768\t32767\t0\n" + tail);
    EXPECT_TRUE(ReadQrsFile((dir / "extremes.qrs").string()).ok());
}

}  // namespace
}  // namespace vtx
