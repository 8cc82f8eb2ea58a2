/*
 * Forks a child that stalls in the middle of an atomic save, ends it with a signal, and checks
 * that the target folder holds the old content and no leftover. The two processes meet only
 * through the file system: a marker file outside the target folder tells the parent that the child
 * has written its block and the save is still open.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AtomicFile.h"
#include "TempDir.h"

namespace kov {
namespace {

namespace fs = std::filesystem;

// A save killed halfway leaves the old file and nothing beside it, whatever ends the process.
TEST(AtomicFile, AnUnfinishedSaveLeavesNothingBehind) {
    for (const int signal : {SIGKILL, SIGTERM, SIGINT, SIGHUP}) {
        const test::TempDir tmp("atomic-file");
        const fs::path folder = tmp.path() / "out";
        fs::create_directories(folder);
        const fs::path target = folder / "series.nld";
        std::string reason;
        ASSERT_TRUE(WriteFileReplacing(target, "old", reason)) << reason;
        const fs::path started = tmp.path() / "started";
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            WriteFileAtomically(target.string(), [&](std::FILE* f) {
                const std::vector<char> block(1 << 20, 'x');
                std::fwrite(block.data(), 1, block.size(), f);
                // The flush comes before the marker, so the signal finds the 1 MiB block already
                // handed to the system rather than waiting in stdio's buffer.
                std::fflush(f);
                std::FILE* mark = std::fopen(started.c_str(), "w");
                std::fclose(mark);
                for (;;) {
                    pause();
                }
                return true;
            });
            _exit(0);
        }
        for (int i = 0; i < 500 && !fs::exists(started); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(fs::exists(started));
        ASSERT_EQ(kill(pid, signal), 0);
        int status = 0;
        // Reaping the child first means the folder is read only once the child is gone.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
            names.push_back(e.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{"series.nld"}) << signal;
        EXPECT_EQ(fs::file_size(target), 3u);
    }
}

}  // namespace
}  // namespace kov
