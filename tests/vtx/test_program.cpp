/*
 * Runs the built programs as child processes through the shell and checks their exit status, their
 * printed output and the files they leave. Each test owns a temporary directory that is the
 * working directory of its runs, so relative names in the arguments resolve there. Every run
 * replaces out.txt and err.txt, which is why RunIn returns their contents in a ProgramRun and
 * tests compare those copies.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "Heartbeat.h"
#include "QrsFile.h"
#include "Recording.h"
#include "Slurp.h"
#include "TempDir.h"

namespace vtx {
namespace {

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program of the build in `dir` (also its HOME, so no user's sound setup is read),
// offscreen, with both outputs collected.
ProgramRun RunIn(const kov::test::TempDir& dir, const std::string& program,
                 const std::string& args) {
    const std::string command = "cd '" + dir.path().string() + "' && HOME='" + dir.path().string() +
                                "' QT_QPA_PLATFORM=offscreen '" + program + "' " + args +
                                " >out.txt 2>err.txt";
    // std::system gives a wait status, not an exit code: on Linux an exit with 2 arrives as 512,
    // and WEXITSTATUS turns it back into 2. If the shell could not be run or did not exit
    // normally, the status is -1.
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, kov::test::slurp(dir / "out.txt"),
            kov::test::slurp(dir / "err.txt")};
}

ProgramRun Vtx(const kov::test::TempDir& dir, const std::string& args) {
    return RunIn(dir, VTX_PATH, args);
}

TEST(VtxProgram, VersionHelpAndBadArguments) {
    kov::test::TempDir dir("vtx");
    EXPECT_EQ(Vtx(dir, "--version").out, "vtx 0.2.0\n");
    const ProgramRun help = Vtx(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: vtx [--device NAME | --source FILE [--fast]]", 0), 0u);
    EXPECT_EQ(Vtx(dir, "-h").out, help.out);
    for (const char* bad :
         {"--bogus", "--fast", "--device x --source y", "--source", "stray", "--start=1"}) {
        const ProgramRun run = Vtx(dir, bad);
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_NE(run.err.find("usage: vtx"), std::string::npos) << bad;
    }
}

TEST(VtxProgram, AMissingDeviceEndsWithTheOpenFailure) {
    kov::test::TempDir dir("vtx");
    const ProgramRun run = Vtx(dir, "--device vtx_no_such_device");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Unable to open the audio device 'Digital Audio'.\n");
    EXPECT_NE(run.err.find("vtx_no_such_device"), std::string::npos) << run.err;
}

TEST(VtxProgram, ABadRecordingIsRefusedWithItsReason) {
    kov::test::TempDir dir("vtx");
    const ProgramRun missing = Vtx(dir, "--source missing.wav");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(
        missing.err.find("Unable to read the recording 'missing.wav': the file cannot be opened\n"),
        std::string::npos);
    // The shell's redirection empties out.txt before vtx starts, so the file exists but has no
    // samples to make a block.
    const ProgramRun tiny = Vtx(dir, "--source out.txt");
    EXPECT_EQ(tiny.status, 1);
    EXPECT_NE(tiny.err.find("no whole block"), std::string::npos);
}

TEST(VtxProgram, AFastRecordedRunWritesTheGeneratedIntervals) {
    kov::test::TempDir dir("vtx");
    const ProgramRun made = RunIn(dir, MAKEHEARTBEAT_PATH, "beat.wav --seed 5");
    ASSERT_EQ(made.status, 0) << made.err;
    const ProgramRun run = Vtx(dir, "--source beat.wav --fast --start --record");
    EXPECT_EQ(run.status, 0) << run.err;
    const QrsRead file = ReadQrsFile((dir / "File0.qrs").string());
    ASSERT_TRUE(file.ok()) << file.error << " line " << file.line;
    EXPECT_FALSE(std::filesystem::exists(dir / "File1.qrs"));

    // The intervals between beats of one block, in the order the monitor meets them.
    HEARTBEATPARAMS params;
    // The same seed as in the generator's command line, so that this in-process synthesis yields
    // the beats that are in beat.wav.
    params.seed = 5;
    const HEARTBEAT beat = SynthesizeHeartbeat(params);
    std::vector<int> expected;
    for (std::size_t n = 1; n < beat.beats.size(); ++n) {
        const int a = beat.beats[n - 1];
        const int b = beat.beats[n];
        // Keeps a pair only if both beats lie in one block and far enough from its edges. With
        // blocks of 2048 samples, beats at 2000 and 2400 fall into blocks 0 and 1, so their
        // interval of 400 is left out.
        if (a / B == b / B && a % B >= Half && b % B < B - Half) {
            expected.push_back(b - a);
        }
    }
    ASSERT_GE(expected.size(), static_cast<std::size_t>(kHistoryLength));
    for (int i = 0; i < kQrsLines; ++i) {
        EXPECT_NEAR(file.lines[i][0], expected[i], 2) << i;
        // The second column holds the first column's value from two lines further on. The last two
        // lines have no such partner in the file and are compared with themselves.
        EXPECT_EQ(file.lines[i][1], i + 2 < kQrsLines ? file.lines[i + 2][0] : file.lines[i][1]);
    }
}

TEST(VtxProgram, AFileThatCannotBeWrittenEndsAFastRunWithStatusOne) {
    kov::test::TempDir dir("vtx");
    HEARTBEATPARAMS params;
    ASSERT_TRUE(WriteWav8((dir / "beat.wav").string(), SynthesizeHeartbeat(params).samples));
    // The fresh directory has no folder "missing", so creating missing/F0.qrs fails while the
    // recording itself is readable.
    const ProgramRun run = Vtx(dir, "--source beat.wav --fast --start --record --prefix missing/F");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Unable to write the file 'missing/F0.qrs'."), std::string::npos)
        << run.err;
    // --opt=value reads as --opt value.
    const ProgramRun equals =
        Vtx(dir, "--source=beat.wav --fast --start --record --prefix=missing/F");
    EXPECT_EQ(equals.status, 1);
    EXPECT_EQ(equals.err, run.err);
}

}  // namespace
}  // namespace vtx
