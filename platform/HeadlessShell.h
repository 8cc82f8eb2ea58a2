#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Shell.h"

namespace kov {

// A shell without windows: message boxes answer their default button (or a scripted answer),
// dialogs answer OK with the record as the caller filled it (or a scripted answer), file
// dialogs answer a scripted path (else the default path, else Cancel), beeps are silent, and
// every call is recorded in order for a test to assert on (unless recording is off, as a batch
// run needs it: its memory would grow with every call).
class HeadlessShell : public Shell {
public:
    struct Call {
        // "messageBox", "beep", "alarm", "dialog", "fileDialog", "openWindow", "showWindow",
        // "hideWindow", "itemText", "progress", "enable", "check", "title", "status", "repaint",
        // "help", "startProgram", "GetPointMemory", "Init3DPlot", "Poincare_init",
        // "KillPoincare"
        std::string kind;
        std::string caption;
        std::string text;
        int a = 0;  // pitch, dialog or window id, menu item, percent, ...
        int b = 0;  // duration, answer (1 = OK), enabled / checked, control id, ...
        std::string text2;
    };

    // A scripted dialog answer: OK or Cancel, after `edit` has changed the shown record.
    struct DialogAnswer {
        bool ok = true;
        std::function<void(std::any&)> edit;
    };

    MsgAnswer messageBox(const std::string& caption, const std::string& text, MsgButtons buttons,
                         MsgIcon icon) override;
    void beep(int frequencyHz, int durationMs) override;
    void alarm(AlarmKind kind) override;
    bool dialog(int dialogId, std::any& record) override;
    std::optional<std::string> fileDialog(const std::string& title, const std::string& initialSpec,
                                          bool saving) override;
    void openWindow(int dialogId, const std::string& title) override;
    void showWindow(int dialogId) override;
    void hideWindow(int dialogId) override;
    void setItemText(int dialogId, int itemId, const std::string& text) override;
    void setProgress(int dialogId, int percent) override;
    void enableMenuItem(int itemId, bool enable) override;
    void checkMenuItem(int itemId, bool check) override;
    void setTitle(const std::string& title) override;
    void setStatusTexts(const std::string& controlText, const std::string& addText1,
                        const std::string& addText2) override;
    void repaint() override;
    void showHelp(int panel) override;
    bool startProgram(const std::string& program,
                      const std::vector<std::string>& arguments) override;
    // Recorded as "GetPointMemory", "Init3DPlot", "Poincare_init", "KillPoincare".
    bool GetPointMemory(PLOTDATA& plotData) override;
    void Init3DPlot(const double* data, PLOTDATA& plotData) override;
    void Poincare_init(POINCARE& poincare) override;
    void KillPoincare(POINCARE& poincare) override;

    // The next message boxes answer these, in order, instead of their default button.
    void scriptAnswers(std::vector<MsgAnswer> answers);
    // The next dialog with this id answers so (answers for one id queue up in order).
    void scriptDialog(int dialogId, DialogAnswer answer);
    // The next file dialogs answer these paths (nothing = Cancel), in order.
    void scriptFiles(std::vector<std::optional<std::string>> answers);
    // Unscripted open / save file dialogs answer this path; nothing = Cancel.
    void setDefaultFiles(std::optional<std::string> open, std::optional<std::string> save);
    // When set, message boxes also print "caption: text" on standard error.
    void setEchoMessages(bool echo) { m_echoMessages = echo; }
    // Off: calls are no longer recorded; the state they leave (menus, windows, title, status
    // texts) is still kept.
    void setRecording(bool recording) { m_recording = recording; }
    // What startProgram reports.
    void setProgramsStart(bool start) { m_programsStart = start; }
    // What GetPointMemory answers (false: the point buffer's memory cannot be had).
    void setPointMemory(bool granted) { m_pointMemory = granted; }

    const std::vector<Call>& calls() const { return m_calls; }
    std::vector<Call> callsOf(const std::string& kind) const;
    void clearCalls() { m_calls.clear(); }

    // The state the calls left behind.
    std::optional<bool> menuEnabled(int itemId) const;
    std::optional<bool> menuChecked(int itemId) const;
    bool windowVisible(int dialogId) const;
    const std::string& title() const { return m_title; }
    const std::vector<std::string>& statusTexts() const { return m_status; }

protected:
    void record(Call call) {
        if (m_recording) {
            m_calls.push_back(std::move(call));
        }
    }

private:
    std::vector<Call> m_calls;
    std::deque<MsgAnswer> m_answers;
    std::map<int, std::deque<DialogAnswer>> m_dialogAnswers;
    std::deque<std::optional<std::string>> m_fileAnswers;
    std::optional<std::string> m_defaultOpen;
    std::optional<std::string> m_defaultSave;
    std::map<int, bool> m_enabled;
    std::map<int, bool> m_checked;
    std::map<int, bool> m_visible;
    std::string m_title;
    std::vector<std::string> m_status{"", "", ""};
    bool m_echoMessages = false;
    bool m_programsStart = true;
    bool m_pointMemory = true;
    bool m_recording = true;
};

}  // namespace kov
