#pragma once

// The main window's side of macros without windows: prepares KovRexx for a macro, answers the
// requests the command table does not carry (output window, input dialog, invalidation, the
// moved series start) and passes every other message to the workbench. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "Workbench.h"
#include "kovrexx.h"

namespace kov {

class RexxHost {
public:
    // The "Rexx Function Input" dialog: prompt and default in, the entered text out; none when
    // cancelled.
    using InputDialog = std::function<std::optional<std::string>(const std::string& prompt,
                                                                 const std::string& def)>;

    RexxHost(Workbench& wb, InputDialog input);

    // Step 1 and 3 of a macro start: the record pointers, the queue, RunFile, IsRunning and the
    // two semaphores posted. macroShell serves the macro thread's beeps. False when the path
    // does not fit RunFile.
    bool prepare(const std::string& runFile, Shell& macroShell, EventSemaphore& hevMle);

    // Handles one posted message, then (without windows) a repaint that it made due.
    void handleMessage(const Message& m);
    // The macro output window of a window program: 618 opens it (without one the subcommand
    // succeeds at once) and messages posted to it arrive at deliver.
    struct OutputWindow {
        std::function<void()> open;
        std::function<void(const Message&)> deliver;
    };
    void setOutputWindow(OutputWindow window) { m_outputWindow = std::move(window); }
    // A window program draws for real and ends the paint itself: no repaint is ended here.
    void setEndsPaintAtOnce(bool atOnce) { m_endsPaintAtOnce = atOnce; }

private:
    void command(int id, std::intptr_t mp2);
    void inputDialog();
    void moveSeriesStart(int offset);

    Workbench& m_wb;
    InputDialog m_input;
    OutputWindow m_outputWindow;
    bool m_endsPaintAtOnce = true;
};

}  // namespace kov
