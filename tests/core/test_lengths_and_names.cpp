// Series lengths a macro can set and file names longer than their field.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CoreFixture.h"
#include "Kovcli.h"
#include "TempDir.h"
#include "fft.h"
#include "load.h"

namespace kov::test {
namespace {

using R = CommandResult;
using Lengths = CoreFixture;

// SETTSLENGTH may leave any length; the jobs whose transform needs a power of two refuse the
// others with a message instead of running past the transform's buffer.
TEST_F(Lengths, TransformJobsRefuseALengthThatIsNoPowerOfTwo) {
    loadSeries(2048, 1);
    for (const int length : {1000, 3, 2047}) {
        SCOPED_TRACE(length);
        wb->store().Header.Size = length;
        for (const int command : {301, 307}) {
            shell.clearCalls();
            EXPECT_EQ(wb->command(command), R::Refused);
            const auto boxes = shell.callsOf("messageBox");
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, kNotPowerOfTwoText);
            EXPECT_EQ(running(), 0u);
        }
    }
    wb->store().Header.Size = 1024;
    EXPECT_EQ(wb->command(301), R::Started);
    EXPECT_TRUE(idle());
    EXPECT_TRUE(wb->store().Pts.ACFMatrix);
}

// The real loader and writer with a name whose first 255 bytes name another, existing file.
class LongNames : public ::testing::Test {
protected:
    LongNames() {
        const std::filesystem::path folder = dir.path() / std::string(200, 'a');
        std::filesystem::create_directory(folder);
        longName = (folder / std::string(120, 'b')).string();
        cutName = longName.substr(0, kFileNameMax);
        HEADER h;
        h.FileName = cutName;
        h.Size = 4;
        h.ndim = 1;
        h.t_sec = 1.0;
        EXPECT_EQ(SaveNLD(h, std::vector<double>{1, 2, 3, 4}), 0);
    }

    TempDir dir;
    std::string longName;
    std::string cutName;
    HeadlessShell shell;
    Workbench wb{shell};
};

TEST_F(LongNames, NeitherLoadNorSaveUsesACutName) {
    ASSERT_GT(longName.size(), kFileNameMax);
    // At start-up a name that does not fit is passed over silently.
    wb.startupArguments({longName});
    EXPECT_FALSE(wb.store().Pts.TSMatrix);
    EXPECT_TRUE(shell.callsOf("messageBox").empty());

    // As LOADTS does: the name in the header, then request 1003.
    shell.clearCalls();
    wb.store().Header.FileName = longName;
    EXPECT_EQ(wb.command(1003), R::Refused);
    EXPECT_FALSE(wb.store().Pts.TSMatrix);
    ASSERT_FALSE(shell.callsOf("messageBox").empty());

    // As SAVETS does, with a series loaded from the short name.
    wb.store().Header.FileName = cutName;
    ASSERT_EQ(wb.command(1003), R::Done);
    const std::uintmax_t before = std::filesystem::file_size(cutName);
    shell.clearCalls();
    wb.store().Header.FileName = longName;
    wb.store().Saving.Ts = 1;
    EXPECT_EQ(wb.command(1005), R::Refused);
    const auto boxes = shell.callsOf("messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kFileNameTooLongText);
    EXPECT_EQ(std::filesystem::file_size(cutName), before);
    EXPECT_FALSE(std::filesystem::exists(longName));
}

TEST_F(LongNames, KovcliLoadAndSaveRefuseThemWithStatusOne) {
    CliRun r = RunKovcliIn(dir.path(), "commands --load '" + longName + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(kFileNameTooLongText), std::string::npos) << r.err;

    const std::uintmax_t before = std::filesystem::file_size(cutName);
    r = RunKovcliIn(dir.path(), "commands --load '" + cutName + "' --save 1 '" + longName + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(kFileNameTooLongText), std::string::npos) << r.err;
    EXPECT_EQ(std::filesystem::file_size(cutName), before);
}

}  // namespace
}  // namespace kov::test
