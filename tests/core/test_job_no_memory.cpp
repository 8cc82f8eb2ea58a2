// An analysis whose computation runs out of memory ends its job with the memory refusal: no
// result, state word 0, window closed, not counted as running, and
// the workbench goes on (a second run of the same job completes).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

#include "AnalysisJob.h"
#include "CoreFixture.h"

namespace kov::test {
namespace {

using R = CommandResult;

inline constexpr int kCmdGreedy = 9910;
inline constexpr int DLG_GREEDY_THREAD = 9911;
inline constexpr int kDoneGreedy = 9912;

struct GreedyRecord {
    // State word of the job: back at 0 after a failed run, 2 after a completed one.
    int Crtl = 0;
    std::function<void()> fail;  // what the computation does before answering; empty: nothing
    std::vector<double> result;
};

// Each lambda holds its own copy of the shared pointer, so the record lives as long as the
// registered job, and the test steers the worker through it.
void RegisterGreedy(Registry& registry, const std::shared_ptr<GreedyRecord>& rec) {
    AnalysisRow row{.commands = {kCmdGreedy},
                    .dialogId = DLG_GREEDY_THREAD,
                    .title = "Greedy (Thread Control)",
                    .doneCode = kDoneGreedy,
                    .state = StateWord([rec](KOVRECORDS&) -> int& { return rec->Crtl; }),
                    .refusalCaption = "Greedy"};
    RegisterJob(registry, std::make_shared<ComputeJob<std::vector<double>>>(
                              std::move(row),
                              [rec](std::span<const double> ts, int, int, std::stop_token) {
                                  if (rec->fail) {
                                      rec->fail();
                                  }
                                  // One value is enough to tell a completed run from a refused
                                  // one; the range needs a series with at least one value.
                                  return std::vector<double>(ts.begin(), ts.begin() + 1);
                              },
                              [rec](KOVRECORDS&, std::vector<double>&& values, float) {
                                  rec->result = std::move(values);
                              }));
}

class JobNoMemory : public CoreFixture {
protected:
    // The default initializer of greedy runs before this body, so the lambdas copy a pointer that
    // is already set.
    JobNoMemory() { RegisterGreedy(wb->registry(), greedy); }

    std::shared_ptr<GreedyRecord> greedy = std::make_shared<GreedyRecord>();
};

TEST_F(JobNoMemory, AllocationFailureEndsTheJobWithTheMemoryRefusal) {
    const std::vector<std::function<void()>> failures = {
        [] { throw std::bad_alloc(); },
        [] {
            std::vector<double> huge;
            // max_size() lies far below the top of size_t, so adding 1 does not wrap and reserve()
            // throws before it asks for memory. This second exception type must lead to the same
            // refusal.
            huge.reserve(huge.max_size() + 1);  // std::length_error
        },
    };
    loadSeries(64, 1);
    for (const auto& fail : failures) {
        // Set while no job is running, because the worker reads it without a lock.
        greedy->fail = fail;
        // Recorded calls pile up over the rounds, so each round expects one box more than before.
        const std::size_t boxesBefore = shell.callsOf("messageBox").size();
        ASSERT_EQ(wb->command(kCmdGreedy), R::Started);
        ASSERT_TRUE(idle());

        EXPECT_EQ(greedy->Crtl, 0);
        EXPECT_TRUE(greedy->result.empty());
        EXPECT_EQ(running(), 0u);
        EXPECT_FALSE(shell.windowVisible(DLG_GREEDY_THREAD));
        EXPECT_FALSE(shell.menuChecked(kCmdGreedy));
        const auto boxes = shell.callsOf("messageBox");
        ASSERT_EQ(boxes.size(), boxesBefore + 1);
        EXPECT_EQ(boxes.back().caption, "Greedy");
        EXPECT_EQ(boxes.back().text, "Cannot allocate the memory");
    }

    greedy->fail = nullptr;
    ASSERT_EQ(wb->command(kCmdGreedy), R::Started);
    ASSERT_TRUE(idle());
    EXPECT_EQ(greedy->Crtl, 2);
    EXPECT_EQ(greedy->result.size(), 1u);
    // Still the two boxes of the failed runs: the good run adds none.
    EXPECT_EQ(shell.callsOf("messageBox").size(), 2u);
}

}  // namespace
}  // namespace kov::test
