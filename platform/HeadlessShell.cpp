#include "HeadlessShell.h"

#include <cstdio>

namespace kov {

namespace {

MsgAnswer defaultAnswer(MsgButtons buttons) {
    return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgAnswer::Yes
                                                                              : MsgAnswer::Ok;
}

}  // namespace

MsgAnswer HeadlessShell::messageBox(const std::string& caption, const std::string& text,
                                    MsgButtons buttons, MsgIcon icon) {
    record({"messageBox", caption, text, static_cast<int>(buttons), static_cast<int>(icon)});
    if (m_echoMessages) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
    if (m_answers.empty()) {
        return defaultAnswer(buttons);
    }
    const MsgAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void HeadlessShell::beep(int frequencyHz, int durationMs) {
    record({"beep", {}, {}, frequencyHz, durationMs});
}

void HeadlessShell::alarm(AlarmKind kind) { record({"alarm", {}, {}, static_cast<int>(kind), 0}); }

void HeadlessShell::scriptAnswers(std::vector<MsgAnswer> answers) {
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

std::vector<HeadlessShell::Call> HeadlessShell::callsOf(const std::string& kind) const {
    std::vector<Call> out;
    for (const Call& c : m_calls) {
        if (c.kind == kind) {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace kov
