/*
 * Stands in for the windowed shell by turning each interface call into an entry for record() and
 * answering from queues the script functions fill. Once a queue is empty, defaults answer instead,
 * so a script has to be queued before the call it is meant for. Menu, window, title and status
 * state is stored apart from the call list, so the queries still work with recording off or after
 * clearCalls().
 */
#include "HeadlessShell.h"

#include <cstdio>

namespace kov {

namespace {

// The two sets with a Yes button answer Yes; every other set answers Ok.
MsgAnswer defaultAnswer(MsgButtons buttons) {
    return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgAnswer::Yes
                                                                              : MsgAnswer::Ok;
}

// Nothing means the key was never set, which differs from a stored false.
template <class Map>
std::optional<bool> lookup(const Map& map, int key) {
    const auto it = map.find(key);
    if (it == map.end()) {
        return std::nullopt;
    }
    return it->second;
}

}  // namespace

MsgAnswer HeadlessShell::messageBox(const std::string& caption, const std::string& text,
                                    MsgButtons buttons, MsgIcon icon) {
    // Recorded before the answer is picked, so the entry shows buttons and icon but not the reply.
    record({"messageBox", caption, text, static_cast<int>(buttons), static_cast<int>(icon), {}});
    if (m_echoMessages) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
    if (m_answers.empty()) {
        return defaultAnswer(buttons);
    }
    // The queued answer is not matched against the buttons: a scripted Ok also answers a YesNo
    // box.
    const MsgAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void HeadlessShell::beep(int frequencyHz, int durationMs) {
    record({"beep", {}, {}, frequencyHz, durationMs, {}});
}

void HeadlessShell::alarm(AlarmKind kind) {
    record({"alarm", {}, {}, static_cast<int>(kind), 0, {}});
}

bool HeadlessShell::dialog(int dialogId, std::any& record) {
    bool ok = true;
    auto scripted = m_dialogAnswers.find(dialogId);
    // A drained queue stays in the map, so a missing and an empty queue both have to lead to OK
    // with the record unchanged.
    if (scripted != m_dialogAnswers.end() && !scripted->second.empty()) {
        // Taken off the queue before the edit runs, so an edit that opens the same dialog again
        // gets the next answer, not this one.
        DialogAnswer answer = std::move(scripted->second.front());
        scripted->second.pop_front();
        // The edit is optional, and calling an empty std::function would throw. It is applied for
        // a scripted Cancel too.
        if (answer.edit) {
            answer.edit(record);
        }
        ok = answer.ok;
    }
    // The parameter hides the method of the same name, hence this->. Calls made inside the edit
    // are listed before this entry.
    this->record({"dialog", {}, {}, dialogId, ok ? 1 : 0, {}});
    return ok;
}

std::optional<std::string> HeadlessShell::fileDialog(const std::string& title,
                                                     const std::string& initialSpec, bool saving) {
    std::optional<std::string> answer = saving ? m_defaultSave : m_defaultOpen;
    // A queued nothing is an answer as well: it replaces the default path and means Cancel.
    if (!m_fileAnswers.empty()) {
        answer = m_fileAnswers.front();
        m_fileAnswers.pop_front();
    }
    // Only b tells Cancel from an empty path, since text2 is empty for both.
    record({"fileDialog", title, initialSpec, saving ? 1 : 0, answer ? 1 : 0, answer.value_or("")});
    return answer;
}

void HeadlessShell::openWindow(int dialogId, const std::string& title) {
    m_visible[dialogId] = true;
    record({"openWindow", title, {}, dialogId, 0, {}});
}

void HeadlessShell::showWindow(int dialogId) {
    m_visible[dialogId] = true;
    record({"showWindow", {}, {}, dialogId, 0, {}});
}

void HeadlessShell::hideWindow(int dialogId) {
    m_visible[dialogId] = false;
    record({"hideWindow", {}, {}, dialogId, 0, {}});
}

// Item texts and progress are not kept as state, so they can be seen only in the recorded calls.
void HeadlessShell::setItemText(int dialogId, int itemId, const std::string& text) {
    record({"itemText", {}, text, dialogId, itemId, {}});
}

void HeadlessShell::setProgress(int dialogId, int percent) {
    record({"progress", {}, {}, dialogId, percent, {}});
}

void HeadlessShell::enableMenuItem(int itemId, bool enable) {
    m_enabled[itemId] = enable;
    record({"enable", {}, {}, itemId, enable ? 1 : 0, {}});
}

void HeadlessShell::checkMenuItem(int itemId, bool check) {
    m_checked[itemId] = check;
    record({"check", {}, {}, itemId, check ? 1 : 0, {}});
}

void HeadlessShell::setTitle(const std::string& title) {
    m_title = title;
    record({"title", {}, title, 0, 0, {}});
}

void HeadlessShell::setStatusTexts(const std::string& controlText, const std::string& addText1,
                                   const std::string& addText2) {
    m_status = {controlText, addText1, addText2};
    // The three texts are spread over caption, text and text2, in that order.
    record({"status", controlText, addText1, 0, 0, addText2});
}

void HeadlessShell::repaint() { record({"repaint", {}, {}, 0, 0, {}}); }

void HeadlessShell::showHelp(int panel) { record({"help", {}, {}, panel, 0, {}}); }

bool HeadlessShell::startProgram(const std::string& program,
                                 const std::vector<std::string>& arguments) {
    // The unit separator keeps arguments with spaces apart: "a b" and "c" become "a b", 0x1f, "c".
    // The count goes into the entry too, so no argument and one empty argument can be told apart.
    std::string joined;
    for (const std::string& a : arguments) {
        joined += joined.empty() ? a : "\x1f" + a;
    }
    record({"startProgram",
            program,
            joined,
            static_cast<int>(arguments.size()),
            m_programsStart ? 1 : 0,
            {}});
    return m_programsStart;
}

// The plot data is left untouched; the caller gets just the configured answer.
bool HeadlessShell::GetPointMemory(PLOTDATA&) {
    record({"GetPointMemory", {}, {}, 0, 0, {}});
    return m_pointMemory;
}

void HeadlessShell::Init3DPlot(const double*, PLOTDATA&) {
    record({"Init3DPlot", {}, {}, 0, 0, {}});
}

void HeadlessShell::Poincare_init(POINCARE&) { record({"Poincare_init", {}, {}, 0, 0, {}}); }

void HeadlessShell::KillPoincare(POINCARE&) { record({"KillPoincare", {}, {}, 0, 0, {}}); }

// Appended behind answers still waiting, so several calls add up instead of replacing one another.
void HeadlessShell::scriptAnswers(std::vector<MsgAnswer> answers) {
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

void HeadlessShell::scriptDialog(int dialogId, DialogAnswer answer) {
    m_dialogAnswers[dialogId].push_back(std::move(answer));
}

void HeadlessShell::scriptFiles(std::vector<std::optional<std::string>> answers) {
    m_fileAnswers.insert(m_fileAnswers.end(), answers.begin(), answers.end());
}

// Sets both defaults at once; passing nothing for one of them clears it.
void HeadlessShell::setDefaultFiles(std::optional<std::string> open,
                                    std::optional<std::string> save) {
    m_defaultOpen = std::move(open);
    m_defaultSave = std::move(save);
}

// Returns copies, which stay valid when later calls or clearCalls() change the list.
std::vector<HeadlessShell::Call> HeadlessShell::callsOf(const std::string& kind) const {
    std::vector<Call> out;
    for (const Call& c : m_calls) {
        if (c.kind == kind) {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<bool> HeadlessShell::menuEnabled(int itemId) const {
    return lookup(m_enabled, itemId);
}

std::optional<bool> HeadlessShell::menuChecked(int itemId) const {
    return lookup(m_checked, itemId);
}

// A window that was never opened counts as hidden, whereas the menu queries keep "never set"
// apart.
bool HeadlessShell::windowVisible(int dialogId) const {
    return lookup(m_visible, dialogId).value_or(false);
}

}  // namespace kov
