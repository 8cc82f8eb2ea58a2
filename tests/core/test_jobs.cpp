/*
 * Drives background analyses through the workbench and checks their state words, the running
 * count, menu marks, messages and macro releases. GateWindow supplies a job whose worker reads the
 * series until the test opens its gate, so a test decides when that run ends, while command 301
 * runs the real autocorrelation. The gate's worker only posts WM_CLOSE; handling it on the test's
 * thread sets the state to 2 and posts a completion, whose handling checks the menu item. Results
 * therefore appear only after the test has handled messages, through idle(), processMessages() or
 * waitForCompletions().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "CoreFixture.h"
#include "ThreadControl.h"

namespace kov::test {
namespace {

using R = CommandResult;
using namespace std::chrono_literals;

constexpr int kGateCommand = 9901;
constexpr int kGateWindow = 9902;
constexpr int kGateDone = 9950;

// A job that keeps reading the series until its gate opens; its Stop ends the worker. Wired in
// the way every analysis is.
class GateWindow : public ThreadControl {
public:
    GateWindow() : ThreadControl(kGateWindow, "Gate (Thread Control)") {}

    // Starts a run, or hands the request to resumeRunning() while the state is 3. The state
    // becomes 3 before open() is asked, and a refused open() leaves it there.
    R start(Workbench& wb) {
        if (state == 3) {
            return resumeRunning(wb);
        }
        BlockPtr ts = wb.store().Pts.TSMatrix;
        if (!ts) {
            return R::Refused;
        }
        // Fresh atomics for each run: a stopped worker may still hold the old pair, and must
        // neither count into the new run nor be let go by its gate.
        gate = std::make_shared<std::atomic<bool>>(false);
        passes = std::make_shared<std::atomic<long>>(0);
        state = 3;
        // The body captures its own BlockPtr, so the block stays readable after the store has
        // taken another series.
        WorkerBody body = [ts, g = gate, p = passes](std::stop_token stop, const WorkerLink& link) {
            double sum = 0.0;
            while (!g->load()) {
                // A stopped worker returns without posting, so no WM_CLOSE follows from it. The
                // check comes once per pass, so a stop can take one full read of the block to be
                // noticed.
                if (stop.stop_requested()) {
                    return;
                }
                for (double v : ts->values()) {
                    sum += v;
                }
                p->fetch_add(1);
                std::this_thread::yield();
            }
            // Sending a value that depends on sum keeps the reads from being optimized away;
            // handle() itself does not look at it.
            link.post(WM_CLOSE, std::isfinite(sum) ? 1 : 0);
        };
        return open(wb, std::move(body), tid) ? R::Started : R::Refused;
    }

    // Cancel resets the state at once, without waiting for the worker to return. A WM_CLOSE counts
    // only if it comes from the current run, and the state must be 2 when the completion is
    // handled, or the rule set up in Jobs turns it down.
    void handle(Workbench& wb, const Message& m) override {
        if (m.msg == WM_COMMAND && m.mp1 == DID_CANCEL) {
            endWorker(wb);
            state = 0;
        } else if (m.msg == WM_CLOSE && fromCurrentRun(m)) {
            state = 2;
            postCompletion(wb, kGateDone);
            closeFinished(wb);
        }
    }

    int state = 0;
    std::uint32_t tid = 0;
    // Null until the first start, as is passes; each new run replaces both.
    std::shared_ptr<std::atomic<bool>> gate;
    std::shared_ptr<std::atomic<long>> passes;
};

class Jobs : public CoreFixture {
protected:
    Jobs() {
        auto window = std::make_shared<GateWindow>();
        // The registered command holds the shared pointer, which keeps this plain one valid.
        gate = window.get();
        Registry& r = wb->registry();
        r.addWindow(window);
        r.addCommand(kGateCommand,
                     [window](Workbench& w, std::intptr_t) { return window->start(w); });
        CompletionRule done;
        done.code = kGateDone;
        done.finished = [window](const Workbench&) { return window->state == 2; };
        done.checkItems = {kGateCommand};
        r.addCompletion(done);
    }

    // Needs a started run whose gate is still closed: passes is null before the first start, and
    // the count stands still once the worker has returned.
    void waitForPasses(long n) {
        while (gate->passes->load() < n) {
            std::this_thread::sleep_for(1ms);
        }
    }

    // Handles messages until `n` completions have been handled.
    void waitForCompletions(unsigned long n) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        // take() waits 20 ms at a time, so the deadline is looked at even when no message comes.
        while (wb->completionsHandled() < n && std::chrono::steady_clock::now() < deadline) {
            if (auto m = wb->queue().take(20ms)) {
                wb->handleMessage(*m);
            }
        }
        ASSERT_EQ(wb->completionsHandled(), n);
    }

    // Position of the first recorded call of this kind; a negative a matches any value. Without a
    // match it returns the number of calls, which is why the last link of an ordered chain is also
    // compared with that size.
    std::size_t indexOf(const std::string& kind, int a) {
        const auto& calls = shell.calls();
        const auto it = std::find_if(calls.begin(), calls.end(), [&](const auto& c) {
            return c.kind == kind && (a < 0 || c.a == a);
        });
        return static_cast<std::size_t>(it - calls.begin());
    }

    GateWindow* gate = nullptr;
};

TEST_F(Jobs, AutocorrelationEndToEnd) {
    loadSeries(1024, 1);
    // Plot command 414 is refused until there is an autocorrelation to show.
    EXPECT_EQ(wb->command(414), R::Refused);
    ASSERT_EQ(wb->command(301), R::Started);
    EXPECT_EQ(running(), 1u);
    EXPECT_EQ(rec().AcfMode.Status, 3);
    EXPECT_NE(wb->store().Threads.tidacf, 0u);
    EXPECT_EQ(shell.callsOf("openWindow")[0].caption, "Autocorrelation (Thread Control)");
    ASSERT_TRUE(idle());

    EXPECT_EQ(rec().AcfMode.Status, 2);
    EXPECT_EQ(running(), 0u);
    EXPECT_FALSE(shell.windowVisible(DLG_ACF));
    EXPECT_EQ(wb->store().Saving.Acf, 1);
    // One run fills both results: 301 also yields the Fourier spectrum, so 303 is checked and then
    // refused below as well.
    EXPECT_EQ(wb->store().Saving.Fft, 1);
    ASSERT_TRUE(wb->store().Pts.ACFMatrix);
    EXPECT_TRUE(wb->store().Pts.ACFMatrix->isReadOnly());
    EXPECT_DOUBLE_EQ((*wb->store().Pts.ACFMatrix)[0], 1.0);
    // Completion order: availability, check marks, the note.
    EXPECT_LT(indexOf("enable", 413), indexOf("check", 301));
    EXPECT_LT(indexOf("check", 303), indexOf("alarm", -1));
    EXPECT_LT(indexOf("alarm", -1), shell.calls().size());
    for (int item : {413, 419, 302}) {
        EXPECT_EQ(shell.menuEnabled(item), true) << item;
    }
    for (int item : {415, 416, 417}) {
        EXPECT_EQ(shell.menuEnabled(item), false) << item;
    }
    EXPECT_EQ(shell.menuChecked(301), true);
    EXPECT_EQ(shell.menuChecked(303), true);

    EXPECT_EQ(wb->command(414), R::AwaitPaint);
    EXPECT_EQ(rec().PlotData.PlotFkt_ID, 2);
    EXPECT_EQ(rec().PlotData.PlotTitle, "Autocorrelation of x(t)");
    EXPECT_EQ(rec().PlotData.PlotyLabel, "C(x(t))");
    EXPECT_EQ(shell.statusTexts()[0], "Autocorrelation Function");
    EXPECT_EQ(wb->command(415), R::Refused);
    EXPECT_EQ(wb->command(419), R::AwaitPaint);
    EXPECT_EQ(rec().PlotData.PlotFkt_ID, 11);
    EXPECT_EQ(rec().PlotData.PlotTitle, "Power Spectrum");
    // Period 16 rows: 6.283185 * (1024 / 16) / 1024.
    EXPECT_EQ(shell.statusTexts(),
              (std::vector<std::string>{"Fast Fourier Spectrum", "Main Frequency", "0.39 Hz"}));
    EXPECT_EQ(wb->command(301), R::Refused);
    EXPECT_EQ(wb->command(303), R::Refused);

    // A new series discards the results and the check marks.
    loadSeries(64, 1);
    EXPECT_FALSE(wb->store().Pts.ACFMatrix);
    EXPECT_EQ(rec().AcfMode.Status, 1);
    EXPECT_EQ(wb->command(414), R::Refused);
}

// A second start while the job is at state 3 brings the window forward; it is a started request
// only while a run will still report, so a macro never waits for a thread that was never made.
TEST_F(Jobs, StartWhileRunningWaitsOnlyForARunThatWillReport) {
    loadSeries(64, 1);
    gate->state = 3;  // as after a start whose thread could not be created
    EXPECT_EQ(wb->command(kGateCommand), R::Refused);
    gate->state = 0;
    ASSERT_EQ(wb->command(kGateCommand), R::Started);
    // The state is 3 as in the first request, but now a run exists that will report, so the answer
    // is Started.
    EXPECT_EQ(wb->command(kGateCommand), R::Started);
    gate->gate->store(true);
    ASSERT_TRUE(idle());
    EXPECT_EQ(gate->state, 2);
}

TEST_F(Jobs, BreakHidesTheWindowAndTheRunIsStillReported) {
    loadSeries(4096, 3);
    ASSERT_EQ(wb->command(301), R::Started);
    // Unlike in the gate window, Cancel does not end this run: the status drops to 1 and goes to 2
    // when the completion is handled.
    wb->windowButton(DLG_ACF, DID_CANCEL);
    EXPECT_EQ(rec().AcfMode.Status, 1);
    EXPECT_FALSE(shell.windowVisible(DLG_ACF));
    EXPECT_EQ(running(), 1u);
    ASSERT_TRUE(idle());
    EXPECT_EQ(rec().AcfMode.Status, 2);
    EXPECT_EQ(wb->completionsHandled(), 1u);
    EXPECT_EQ(running(), 0u);
    EXPECT_TRUE(wb->store().Pts.FFTMatrix);
    EXPECT_EQ(wb->jobs().threads(), 0u);
    // A press after the run has closed keeps the finished result.
    wb->windowButton(DLG_ACF, DID_CANCEL);
    EXPECT_EQ(rec().AcfMode.Status, 2);
    EXPECT_EQ(wb->command(414), R::AwaitPaint);
}

TEST_F(Jobs, AutocorrelationWindowShowsPercentAndCountOnRequest) {
    rec().cpacf.Procent = 42;
    rec().cpacf.Count = 7;
    struct Case {
        int msg;
        int item;
        const char* text;
    };
    const Case cases[] = {{WM_CONTROL, 1110, "42"}, {WM_USER + 5, 1181, "7"}};
    for (const Case& c : cases) {
        // Cleared for each case, so that the single text found belongs to this message.
        shell.clearCalls();
        wb->handleMessage({DLG_ACF, c.msg, 0, 0});
        const auto shown = shell.callsOf("itemText");
        ASSERT_EQ(shown.size(), 1u) << c.msg;
        EXPECT_EQ(shown[0].a, DLG_ACF);
        EXPECT_EQ(shown[0].b, c.item);
        EXPECT_EQ(shown[0].text, c.text);
    }
    shell.clearCalls();
    // A message that asks for neither value writes no text.
    wb->handleMessage({DLG_ACF, WM_USER + 1, 0, 0});
    EXPECT_TRUE(shell.callsOf("itemText").empty());
}

TEST_F(Jobs, TwoJobsCountAndRefuseReleasingCommands) {
    loadSeries(1024, 2);
    // The gate stays closed, so this job is sure to be running until the test cancels it.
    ASSERT_EQ(wb->command(kGateCommand), R::Started);
    ASSERT_EQ(wb->command(301), R::Started);
    EXPECT_EQ(running(), 2u);
    shell.clearCalls();

    shell.scriptFiles({"/data/series-1024x2"});
    EXPECT_EQ(wb->command(102), R::Refused);
    EXPECT_EQ(wb->command(101), R::Refused);
    EXPECT_EQ(wb->command(204), R::Refused);
    const auto boxes = shell.callsOf("messageBox");
    ASSERT_EQ(boxes.size(), 3u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.caption, "Running Threads");
        EXPECT_EQ(box.text, "Please stop all running threads");
        EXPECT_EQ(box.a, static_cast<int>(MsgButtons::OkCancel));
    }
    EXPECT_TRUE(shell.callsOf("fileDialog").empty());
    EXPECT_TRUE(shell.callsOf("dialog").empty());
    shell.clearCalls();
    // These two refuse without a box or any other shell call, unlike the three above.
    EXPECT_EQ(wb->command(111), R::Refused);
    rec().Store.Header.FileName = "/data/series-1024x2";
    EXPECT_EQ(wb->command(1003), R::Refused);
    EXPECT_TRUE(shell.calls().empty());
    EXPECT_TRUE(wb->store().Pts.TSMatrix);

    // Only the autocorrelation can complete here, since the gate is closed. The one job left is
    // still enough to refuse command 102.
    waitForCompletions(1);
    EXPECT_EQ(running(), 1u);
    shell.scriptFiles({"/data/series-1024x2"});
    EXPECT_EQ(wb->command(102), R::Refused);

    wb->windowButton(kGateWindow, DID_CANCEL);
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(gate->state, 0);
    EXPECT_FALSE(shell.windowVisible(kGateWindow));
    shell.scriptFiles({"/data/series-1024x2"});
    EXPECT_EQ(wb->command(102), R::Done);
}

TEST_F(Jobs, StoppedWorkerKeepsItsBlockWhileTheStoreIsReplaced) {
    loadSeries(1 << 14, 3);
    ASSERT_EQ(wb->command(kGateCommand), R::Started);
    // Two full passes prove that the worker is reading the old block when the stop comes.
    waitForPasses(2);
    wb->windowButton(kGateWindow, DID_CANCEL);
    // The count is back at once, so Open goes ahead while the stopped worker may still read.
    addFile("/data/other", 1 << 12, 1);
    ASSERT_EQ(open("/data/other"), R::Done);
    EXPECT_EQ(wb->store().Header.Size, 1 << 12);
    EXPECT_EQ(wb->store().Header.ndim, 1);
    ASSERT_EQ(wb->command(kGateCommand), R::Started);
    // passes now belongs to the new run and began at 0, so the old worker cannot satisfy this
    // wait.
    waitForPasses(2);
    gate->gate->store(true);
    waitForCompletions(1);
    EXPECT_EQ(gate->state, 2);
    EXPECT_EQ(shell.menuChecked(kGateCommand), true);
    // Both workers have returned; reaping joins them.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (wb->jobs().threads() != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        wb->jobs().reap();
    }
    EXPECT_EQ(wb->jobs().threads(), 0u);
}

TEST_F(Jobs, LatePostOfAStoppedRunIsIgnored) {
    loadSeries(256, 1);
    ASSERT_EQ(wb->command(kGateCommand), R::Started);
    gate->gate->store(true);
    // Waits for the worker to return without handling messages; posting is the last thing its body
    // does.
    while (wb->jobs().running(kGateWindow)) {
        std::this_thread::sleep_for(1ms);
    }
    // Its WM_CLOSE is queued; Stop comes first.
    wb->windowButton(kGateWindow, DID_CANCEL);
    wb->processMessages();
    EXPECT_EQ(gate->state, 0);
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(wb->completionsHandled(), 0u);
    EXPECT_NE(shell.menuChecked(kGateCommand), true);
}

TEST_F(Jobs, CompletionWhoseStateWordIsNotFinishedIsIgnored) {
    loadSeries(256, 1);
    ASSERT_EQ(wb->command(kGateCommand), R::Started);
    shell.clearCalls();
    // The autocorrelation was never started and the gate job is at state 3, not 2, so neither
    // completion may lower the count or set a check mark.
    wb->queue().post({kMainWindow, WM_USER_COMPLETION, kDoneAcf, 0});
    wb->queue().post({kMainWindow, WM_USER_COMPLETION, kGateDone, 0});
    wb->processMessages();
    EXPECT_EQ(running(), 1u);
    EXPECT_TRUE(shell.callsOf("check").empty());
    // The gate never opens in this test, so only a stop ends the worker.
    wb->windowButton(kGateWindow, DID_CANCEL);
}

TEST_F(Jobs, MacroRequestsAreReleasedOnceWhenDone) {
    loadSeries(1024, 1);
    REXXSTRUCT& rexx = rec().KovRexx;
    EventSemaphore& hev = rec().hevKovRexx;
    rexx.IsRunning = true;

    // Plays the macro's side: the flag starts true and the semaphore is reset, so postCount()
    // tells the releases of this request alone.
    auto request = [&](int id) {
        rexx.ReturnFlag = true;
        hev.reset();
        wb->queue().post({kMainWindow, WM_COMMAND, id, 0});
    };

    request(301);
    // Handles one message only, so that the start can be seen apart from the completion.
    wb->handleMessage(*wb->queue().tryTake());
    EXPECT_EQ(hev.postCount(), 0u);  // released by the completion, not by the start
    ASSERT_TRUE(idle());
    EXPECT_EQ(hev.postCount(), 1u);
    EXPECT_TRUE(rexx.ReturnFlag);

    request(301);  // already computed
    wb->processMessages();
    // A refused request is released at once and reports itself by clearing the flag.
    EXPECT_EQ(hev.postCount(), 1u);
    EXPECT_FALSE(rexx.ReturnFlag);

    rexx.RexxPaint = true;
    request(414);
    // Takes the command out of the queue and runs it directly, which leaves the paint for
    // processMessages() below.
    ASSERT_EQ(wb->queue().tryTake()->mp1, 414);
    wb->command(414);
    EXPECT_EQ(hev.postCount(), 0u);
    wb->processMessages();  // the paint
    EXPECT_EQ(hev.postCount(), 1u);
    EXPECT_TRUE(rexx.ReturnFlag);
    rexx.RexxPaint = false;

    request(1008);
    wb->processMessages();
    EXPECT_EQ(hev.postCount(), 1u);
    EXPECT_TRUE(rexx.ReturnFlag);
}

}  // namespace
}  // namespace kov::test
