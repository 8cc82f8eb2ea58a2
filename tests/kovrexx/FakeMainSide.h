#pragma once

// A main thread for macro tests: it takes the requests KOVREXX posts, records them, answers
// them through a policy the test sets, and posts the semaphores exactly once per request, as
// the workbench does. An output window exists from the start unless a test closes it.

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EventSemaphore.h"
#include "HeadlessShell.h"
#include "Kov_memory.h"
#include "MessageQueue.h"
#include "kovrexx.h"

namespace kovtest {

inline constexpr int kMainWindow = 1;
inline constexpr int kOutputWindow = 2;

// One request as the main side saw it, with the parameters in force when it arrived.
struct Seen {
    kov::Message message;
    int ipar_1 = 0;
    int ipar_2 = 0;
    int ipar_3 = 0;
    int ipar_4 = 0;
    std::string MleText;
    std::string RxText;
    int RexxPaint = 0;
    unsigned long hevPostsBefore = 0;  // posts of "\SEM32\KOVREXX" since the macro's reset
};

class FakeMainSide {
public:
    // Answers a main-window command; returns false to refuse it (ReturnFlag 0).
    using Policy = std::function<bool(int command, kov::REXXSTRUCT& rexx)>;

    FakeMainSide();
    ~FakeMainSide();
    FakeMainSide(const FakeMainSide&) = delete;
    FakeMainSide& operator=(const FakeMainSide&) = delete;

    void setPolicy(Policy policy) { m_policy = std::move(policy); }

    // Writes the macro to a file, runs it on a macro thread and waits for its end (failing the
    // test if it does not end in time).
    kov::MacroResult run(const std::string& macroText);
    // Returns when the main side has handled everything posted so far.
    void settle();
    // Runs the macro thread body on the calling thread.
    kov::MacroResult runHere(const std::string& macroText);

    std::vector<Seen> seen() const;
    // Commands of WM_COMMAND requests to the main window, in order.
    std::vector<int> commands() const;
    // Lines the output window received, without their newline.
    std::vector<std::string> output() const;

    kov::REXXSTRUCT rexx;
    kov::STORE store;
    kov::HeadlessShell shell;
    kov::MessageQueue queue;
    kov::EventSemaphore hev{"\\SEM32\\KOVREXX"};

private:
    void loop(std::stop_token stop);
    void handle(const kov::Message& m);
    void handleOutputWindow(const kov::Message& m);
    std::string writeMacro(const std::string& text);

    static constexpr int kSettle = -1;

    Policy m_policy;
    kov::EventSemaphore m_settled;
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
    std::vector<std::string> m_output;
    std::filesystem::path m_dir;
    int m_macroCount = 0;
    std::jthread m_thread;
};

}  // namespace kovtest
