#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "HenonSeries.h"
#include "TempDir.h"

namespace kov::test {

// A workbench whose current and trace directory is a fresh folder of the test's own, so the trace files
// the jobs write ("cordim.txt", "time.log") and exported files land there.
class JobDirFixture : public CoreFixture {
protected:
    JobDirFixture() : tmp("kov-job"), dir(tmp.path()) {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        setenv("KOV_TRACE_DIR", dir.c_str(), 1);
    }
    ~JobDirFixture() override { std::filesystem::current_path(previous); }

    // A series from precomputed column-0 values, loaded through command 102.
    void loadValues(const std::vector<double>& x) {
        values = x;
        loadSeries(static_cast<int>(x.size()), 1, [this](int i, int) { return values[i]; });
    }

    // Simulates a macro request: ReturnFlag 1, semaphore reset, the command posted.
    void macroRequest(int id) {
        REXXSTRUCT& rexx = rec().KovRexx;
        rexx.IsRunning = true;
        rexx.ReturnFlag = true;
        rec().hevKovRexx.reset();
        wb->queue().post({kMainWindow, WM_COMMAND, id, 0});
    }

    // A stopped worker returns at its next check; true once every worker has been joined.
    bool stoppedWorkersEnd() {
        const auto deadline = std::chrono::steady_clock::now() + kJobWait;
        while (wb->jobs().threads() != 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            wb->jobs().reap();
        }
        return wb->jobs().threads() == 0;
    }

    TempDir tmp;  // removed after the destructor has left it
    std::filesystem::path dir;
    std::filesystem::path previous;
    std::vector<double> values;
};

}  // namespace kov::test
