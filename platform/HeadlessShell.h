#pragma once

#include <deque>
#include <string>
#include <vector>

#include "Shell.h"

namespace kov {

// A shell without windows: message boxes answer their default button (or a scripted answer),
// beeps are silent, and every call is recorded in order.
class HeadlessShell : public Shell {
public:
    struct Call {
        std::string kind;  // "messageBox", "beep", "alarm", ...
        std::string caption;
        std::string text;
        int a = 0;
        int b = 0;
    };

    MsgAnswer messageBox(const std::string& caption, const std::string& text, MsgButtons buttons,
                         MsgIcon icon) override;
    void beep(int frequencyHz, int durationMs) override;
    void alarm(AlarmKind kind) override;

    // The next message boxes answer these, in order, instead of their default button.
    void scriptAnswers(std::vector<MsgAnswer> answers);
    // When set, message boxes also print "caption: text" on standard error.
    void setEchoMessages(bool echo) { m_echoMessages = echo; }

    const std::vector<Call>& calls() const { return m_calls; }
    std::vector<Call> callsOf(const std::string& kind) const;
    void clearCalls() { m_calls.clear(); }

protected:
    void record(Call call) { m_calls.push_back(std::move(call)); }

private:
    std::vector<Call> m_calls;
    std::deque<MsgAnswer> m_answers;
    bool m_echoMessages = false;
};

}  // namespace kov
