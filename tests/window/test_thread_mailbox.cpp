/*
 * Posts work to a ThreadMailbox from other threads and from running pieces, and checks where it
 * runs, in which order and when. The pieces run as the window thread handles events, so the tests
 * turn the event loop through RunEventsUntil, whose time limit makes a lost piece a failure and
 * not a hang.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <thread>
#include <vector>

#include "ThreadMailbox.h"
#include "WindowFixture.h"

namespace {

// Handles events until `done` holds or ten seconds are up.
bool RunEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// Plain vectors, no lock: the hand-over itself must order the posting threads' writes before
// the window thread's reads (the thread sanitizer checks that in its build).
TEST(ThreadMailbox, EveryPieceArrivesOnTheWindowThreadInEachPostersOrder) {
    // Event handling needs an application object, so this comes before the mailbox.
    kov::test::TestApplication();
    constexpr int kThreads = 4;
    constexpr int kPieces = 2000;
    ThreadMailbox mailbox;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<int> payload(kThreads, -1);
    const std::thread::id window = std::this_thread::get_id();
    int offThread = 0;
    {
        // Leaving the scope joins the threads, so all 8000 pieces have been posted before the wait
        // begins.
        std::vector<std::jthread> posters;
        for (int t = 0; t < kThreads; ++t) {
            posters.emplace_back([&, t] {
                payload[t] = t * 10;
                for (int i = 0; i < kPieces; ++i) {
                    mailbox.post([&, t, i] {
                        offThread += std::this_thread::get_id() != window;
                        // The payload cancels out if its write is visible here: for t = 2 and i =
                        // 5 this gives 5 + 20 - 20 = 5, while the initial -1 would give -16.
                        seen[t].push_back(i + payload[t] - t * 10);
                    });
                }
            });
        }
    }
    ASSERT_TRUE(RunEventsUntil([&] {
        std::size_t total = 0;
        for (const auto& s : seen) {
            total += s.size();
        }
        return total == std::size_t{kThreads} * kPieces;
    }));
    EXPECT_EQ(offThread, 0);
    for (const auto& s : seen) {
        for (int i = 0; i < kPieces; ++i) {
            ASSERT_EQ(s[static_cast<std::size_t>(i)], i);
        }
    }
}

TEST(ThreadMailbox, ANestedLoopGoesOnWithTheNextPieceAndWhatIsLeftAtTheEndIsDropped) {
    kov::test::TestApplication();
    std::vector<int> order;
    bool ranAfterEnd = false;
    {
        ThreadMailbox mailbox;
        mailbox.post([&] {
            order.push_back(1);
            // Pieces 2 and 3 have to run inside this nested loop, while the first piece is still
            // unfinished.
            RunEventsUntil([&] { return order.size() == 3; });
            order.push_back(4);
        });
        mailbox.post([&] { order.push_back(2); });
        mailbox.post([&] { order.push_back(3); });
        ASSERT_TRUE(RunEventsUntil([&] { return order.size() == 4; }));
        // No events are handled before the scope ends, so this piece is still waiting when the
        // mailbox is destroyed.
        mailbox.post([&] { ranAfterEnd = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(ranAfterEnd);
}

TEST(ThreadMailbox, WorkPostedWhileItRunsWaitsForTheEventLoopsNextTurn) {
    kov::test::TestApplication();
    ThreadMailbox mailbox;
    int runs = 0;
    int runsWhenTheTimerFired = -1;
    std::function<void()> again = [&] {
        if (++runs == 1) {
            // If the mailbox worked through reposted pieces in one go, the timer would see 1000
            // runs; it has to get its turn after a few.
            QTimer::singleShot(0, [&] { runsWhenTheTimerFired = runs; });
        }
        if (runs < 1000) {
            mailbox.post(again);
        }
    };
    mailbox.post(again);
    ASSERT_TRUE(RunEventsUntil([&] { return runs == 1000 && runsWhenTheTimerFired >= 0; }));
    EXPECT_LT(runsWhenTheTimerFired, 10);
}

}  // namespace
