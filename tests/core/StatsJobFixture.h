#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "CoreFixture.h"

namespace kov::test {

// The core fixture with the helpers the statistical jobs' tests share: macro requests, the
// calls of one kind and the first index of a call.
class StatsJobFixture : public CoreFixture {
protected:
    // Carries out command `id` as a macro request: ReturnFlag set, the semaphore reset.
    void macroRequest(int id) {
        REXXSTRUCT& rexx = rec().KovRexx;
        rexx.IsRunning = true;
        rexx.ReturnFlag = true;
        rec().hevKovRexx.reset();
        wb->handleMessage({kMainWindow, WM_COMMAND, id, 0});
    }
    unsigned long macroPosts() { return rec().hevKovRexx.postCount(); }

    std::vector<HeadlessShell::Call> boxes() { return shell.callsOf("messageBox"); }

    std::vector<int> progressValues(int window) {
        std::vector<int> v;
        for (const auto& c : shell.callsOf("progress")) {
            if (c.a == window) {
                v.push_back(c.b);
            }
        }
        return v;
    }

    std::vector<std::string> status() { return shell.statusTexts(); }
};

}  // namespace kov::test
