/*
 * Stands in for the main program while a macro runs. A thread takes messages from the queue,
 * records each with a snapshot of the shared rexx block, lets the test's policy answer commands,
 * and posts the semaphore the requester waits on. The macro itself runs through InstallHandler, on
 * its own thread in run or on the caller's in runHere. Records and output lines are shared between
 * threads under m_mutex.
 */
#include "FakeMainSide.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>

namespace kovtest {

using namespace std::chrono_literals;

FakeMainSide::FakeMainSide() {
    rexx.hwnd = kMainWindow;
    rexx.hev = &hev;
    rexx.Queue = &queue;
    rexx.pShell = &shell;
    rexx.pTs = &store.Pts;
    rexx.pHeader = &store.Header;
    rexx.pEmbPar = &store.Emb;
    rexx.pSaving = &store.Saving;
    rexx.hwndRexx = kOutputWindow;
    rexx.IsRunning = 1;
    hev.post();
    m_policy = [](int, kov::REXXSTRUCT&) { return false; };
    // The process id and the object's address keep the directories of simultaneous instances
    // apart.
    m_dir = std::filesystem::temp_directory_path() /
            ("kovrexx-test-" + std::to_string(::getpid()) + "-" +
             std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(m_dir);
    // Started last, because the loop uses the rexx block and the policy set up above.
    m_thread = std::jthread([this](std::stop_token stop) { loop(stop); });
}

FakeMainSide::~FakeMainSide() {
    m_thread.request_stop();
    // The thread has to end before the directory and the members it uses go away. The 20 ms limit
    // on taking a message lets it notice the stop request even when the queue is empty.
    m_thread.join();
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

void FakeMainSide::loop(std::stop_token stop) {
    while (!stop.stop_requested()) {
        if (const std::optional<kov::Message> m = queue.take(20ms)) {
            handle(*m);
        }
    }
}

void FakeMainSide::handle(const kov::Message& m) {
    // Handled before the recording, so the marker does not show up in seen().
    if (m.msg == kSettle) {
        m_settled.post();
        return;
    }
    // Taken before the request is answered, since the answer overwrites some of these fields.
    Seen s{m,           rexx.ipar_1,           rexx.ipar_2,
           rexx.ipar_3, rexx.ipar_4,           rexx.MleText,
           rexx.RxText, rexx.RexxPaint.load(), hev.postCount()};
    {
        std::lock_guard lock(m_mutex);
        m_seen.push_back(s);
    }
    if (m.target == kOutputWindow) {
        handleOutputWindow(m);
        return;
    }
    if (m.msg == kov::kRexxWmPaint) {
        hev.post();
        return;
    }
    if (m.msg != kov::kRexxWmCommand) {
        return;
    }
    const int command = static_cast<int>(m.mp1);
    if (command == kov::kRexxCmdOutputWindow) {
        rexx.hwndRexx = kOutputWindow;
        // This request is answered on hevMle, not on hev as the other commands are.
        rexx.hevMle->post();
        return;
    }
    if (command == kov::kRexxCmdInputDialog) {
        // The input dialog: cancelled unless the policy answers; ReturnFlag 0 in any case.
        rexx.MleText[0] = '\0';
        m_policy(command, rexx);
        rexx.ReturnFlag = 0;
    } else if (!m_policy(command, rexx)) {
        rexx.ReturnFlag = 0;
    }
    // Comes after the fields are written, because it lets the macro go on and read them.
    hev.post();
}

void FakeMainSide::handleOutputWindow(const kov::Message& m) {
    if (m.msg == kov::kRexxMsgAppend) {
        std::string line = rexx.MleText;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        std::lock_guard lock(m_mutex);
        m_output.push_back(line);
    } else if (m.msg == kov::kRexxWmCommand && m.mp1 == kov::kRexxWinClose) {
        rexx.hwndRexx = 0;
    } else if (m.msg == kov::kRexxMsgEnded) {
        // The end notice gets no answer, so hevMle is not posted for it.
        return;
    }
    rexx.hevMle->post();
}

std::string FakeMainSide::writeMacro(const std::string& text) {
    const std::filesystem::path file = m_dir / ("macro" + std::to_string(++m_macroCount) + ".cmd");
    std::ofstream(file) << text;
    return file.string();
}

kov::MacroResult FakeMainSide::runHere(const std::string& macroText) {
    const std::string file = writeMacro(macroText);
    std::memset(rexx.RunFile, 0, sizeof rexx.RunFile);
    // Copying one byte less than the buffer holds leaves the zero from memset as terminator; a
    // longer path is cut.
    std::strncpy(rexx.RunFile, file.c_str(), sizeof rexx.RunFile - 1);
    return kov::InstallHandler(&rexx);
}

kov::MacroResult FakeMainSide::run(const std::string& macroText) {
    // Capturing macroText by reference works because run does not return before the macro thread
    // has been joined.
    std::packaged_task<kov::MacroResult()> task([this, &macroText] { return runHere(macroText); });
    std::future<kov::MacroResult> done = task.get_future();
    std::thread macroThread(std::move(task));
    if (done.wait_for(60s) != std::future_status::ready) {
        ADD_FAILURE() << "the macro did not end: a request was never completed";
        // A macro thread that is stuck waiting cannot be ended from here, so the process stops
        // instead of hanging in join.
        std::abort();
    }
    macroThread.join();
    settle();
    return done.get();
}

void FakeMainSide::settle() {
    // Reset before the marker is posted, or the wait could end on an earlier post. Once the marker
    // is handled, the messages queued ahead of it have been recorded.
    m_settled.reset();
    queue.post({0, kSettle, 0, 0});
    m_settled.wait();
}

std::vector<Seen> FakeMainSide::seen() const {
    std::lock_guard lock(m_mutex);
    return m_seen;
}

std::vector<int> FakeMainSide::commands() const {
    std::vector<int> out;
    for (const Seen& s : seen()) {
        // The target matters too, as kRexxWmCommand is also sent to the output window to close it.
        if (s.message.target == kMainWindow && s.message.msg == kov::kRexxWmCommand) {
            out.push_back(static_cast<int>(s.message.mp1));
        }
    }
    return out;
}

std::vector<std::string> FakeMainSide::output() const {
    std::lock_guard lock(m_mutex);
    return m_output;
}

}  // namespace kovtest
