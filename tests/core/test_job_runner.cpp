#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "JobRunner.h"

namespace kov {
namespace {

using namespace std::chrono_literals;

// A worker that starts a helper thread of its own, as the parallel analyses do; both report
// their thread ids, and they stay until the test releases them, so that their scheduling can be
// read after the stop.
struct WorkerWithHelper {
    std::atomic<bool>& release;
    std::atomic<pid_t> worker{0};
    std::atomic<pid_t> helper{0};

    JobRunner::Body body() {
        return [this](std::stop_token) {
            worker = gettid();
            std::jthread pool([this] {
                helper = gettid();
                while (!release) {
                    std::this_thread::sleep_for(1ms);
                }
            });
        };
    }
    bool started() const { return worker != 0 && helper != 0; }
};

// Releases the helpers when the test ends, before the runner joins them.
struct ReleaseAtEnd {
    std::atomic<bool>& release;
    ~ReleaseAtEnd() { release = true; }
};

bool WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

TEST(JobRunner, WorkersAndTheirHelpersRunIdleUntilEveryJobIsEnded) {
    std::atomic<bool> release = false;
    WorkerWithHelper a{release};
    WorkerWithHelper b{release};
    JobRunner jobs;
    const ReleaseAtEnd releaseAtEnd{release};
    ASSERT_NE(jobs.start(1, a.body()), 0u);
    ASSERT_NE(jobs.start(2, b.body()), 0u);
    ASSERT_TRUE(WaitUntil([&] { return a.started() && b.started(); }));
    for (const pid_t tid : {a.worker.load(), a.helper.load(), b.worker.load(), b.helper.load()}) {
        EXPECT_EQ(sched_getscheduler(tid), SCHED_IDLE) << tid;
    }
    EXPECT_TRUE(jobs.anyActive());

    // Ending one job leaves the threads of every job idle.
    jobs.stop(1);
    EXPECT_EQ(sched_getscheduler(a.helper), SCHED_IDLE);
    EXPECT_EQ(sched_getscheduler(b.worker), SCHED_IDLE);

    jobs.stopAll();
    EXPECT_FALSE(jobs.anyActive());
    for (const pid_t tid : {a.worker.load(), a.helper.load(), b.worker.load(), b.helper.load()}) {
        EXPECT_EQ(sched_getscheduler(tid), SCHED_OTHER) << tid;
    }
    EXPECT_NE(sched_getscheduler(gettid()), SCHED_IDLE);
}

}  // namespace
}  // namespace kov
