#pragma once

// The workbench without windows: the main window's records and its procedure. Every command,
// every worker post and every macro request arrives here on the main thread:
//
//   menu / accelerator     -> command(id)
//   thread-control button  -> windowButton(dialogId, buttonId)
//   worker or macro thread -> queue().post(Message)  ... processMessages() -> handleMessage()
//
// Macro hook: the macro host stores a request's parameters in records().KovRexx, resets
// records().hevKovRexx and posts {kMainWindow, WM_COMMAND, id, mp2}. handleMessage() runs the
// command; finishRequest() then posts the semaphore at once (Done, or Refused with ReturnFlag
// 0), leaves it to the job's completion handling (Started) or to the end of the next paint
// while RexxPaint is 1 (AwaitPaint). All of this only while KovRexx.IsRunning is 1.

#include <any>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CommandTable.h"
#include "JobRunner.h"
#include "MessageQueue.h"
#include "Output.h"
#include "Shell.h"
#include "kov.h"
#include "kovdefs.h"

namespace kov {

class Workbench {
public:
    // Reads a series file named by header.FileName; fills Size, ndim, t_sec. Empty on failure.
    using Loader = std::function<BlockPtr(HEADER&)>;
    // Writes the results selected in SAVESTRUCT under header.FileName. 0 on success. The
    // defaults are LoadNLD and SavetheFunctions.
    using Saver = std::function<int(HEADER&, const KOVRECORDS&, Shell&)>;

    // Creates the main window's state: start-up records, status texts, title "Kovalin - None",
    // availability event 101, check marks of 603 and 605. `iniFile` empty: no settings file
    // (the records keep their start values).
    explicit Workbench(Shell& shell, std::filesystem::path iniFile = {});
    ~Workbench();
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    KOVRECORDS& records() { return m_rec; }
    const KOVRECORDS& records() const { return m_rec; }
    STORE& store() { return m_rec.Store; }
    const STORE& store() const { return m_rec.Store; }
    Shell& shell() { return m_shell; }
    MessageQueue& queue() { return m_queue; }
    JobRunner& jobs() { return m_jobs; }
    Registry& registry() { return m_registry; }

    // Carries out command `id` and reports to a waiting macro. Unknown ids are refused.
    CommandResult command(int id, std::intptr_t mp2 = 0);
    // A button of a thread-control window was pressed.
    void windowButton(int dialogId, int buttonId);
    // Handles one posted message (main thread).
    void handleMessage(const Message& m);
    // Handles every queued message, then a pending paint. Returns the number of messages.
    std::size_t processMessages();
    // Handles messages until no job runs and nothing is queued, or the time is up. Returns
    // true when idle.
    bool runUntilIdle(std::chrono::milliseconds timeout);

    // A repaint was requested and has not been drawn yet.
    bool paintPending() const { return m_paintPending; }
    // The window layer has drawn the client area: ends read-outs and releases a macro waiting
    // for the repaint.
    void paintEnded();
    // A macro request ends with the next repaint (a plot request, UPDATESCREEN).
    void macroAwaitsPaint() { m_macroAwaitsPaint = true; }

    // The start-up arguments (without the program name): exactly one loads that file.
    void startupArguments(const std::vector<std::string>& arguments);
    // Closing: position saved, series released.
    void close();

    // Window bookkeeping, reported by the window layer. The frame moved (screen position of
    // its left and bottom edges), was resized (kept unless maximised), or was minimised,
    // maximised or restored (SWP_MAXIMIZE in `flags` when maximised).
    void frameMoved(int x, int y);
    void frameSized(int cx, int cy);
    void frameStateChanged(unsigned long flags);
    // A file was dropped on the main window. A path over kFileNameMax bytes is ignored; while
    // a job runs the running-threads message is shown and nothing changes; else FileName takes
    // the path and command 1003 is posted.
    void fileDropped(const std::string& path);

    // Starts a macro file on the macro thread; false when it cannot be started.
    using MacroStarter = std::function<bool(const std::string& path)>;
    void setMacroStarter(MacroStarter starter) { m_macroStarter = std::move(starter); }
    // Starts `path` as a macro (617 after its file dialog, the window program's --macro): refused
    // while a macro runs or for a path over kFileNameMax bytes; beeps 1000 Hz 1000 ms when the
    // macro thread cannot be started. True when it runs.
    bool startMacro(const std::string& path);

    // Completion messages handled so far (for drivers that wait for a job).
    unsigned long completionsHandled() const { return m_completions; }

    // Operations the commands share.
    bool jobsRunning() const { return m_rec.Store.Threads.ThreadRunning != 0; }
    // 0 when no job runs; else the "Running Threads" message and 1.
    int TestRunningThreads();
    void EnableMenuItem(int event);
    void CheckMenu();
    void CheckZoomFactor(int id, double zf);
    void UpdateTitleText();
    void SetupControlText(int menuId);
    void showStatusTexts();
    void LoadTitleText(int identity);
    void invalidate();
    CommandResult selectPlot(const PlotCommand& plot);
    void FreeMatrix();
    void FreeResizeMatrix();
    // Job states to "ready" after a new series (autocorrelation, wavelet, fill factor: 1).
    void seriesReady();
    // Loads header.FileName with the loader and the length check (with or without its
    // message). Returns 0 on success; on failure the store is empty.
    int loadSeries(bool withMessage);
    // Why the last load failed beyond the generic message (a name too long, what the reader
    // refused); empty when there is nothing more to say.
    const std::string& loadRefusal() const { return m_loadRefusal; }
    // Which reader supplied the last series the default loader read.
    SeriesFormat loadedFormat() const { return m_loadFormat; }
    // The state after a series arrived by a load (102, 1003) or an offset change (111).
    void afterNewSeries();
    // Header of the embedded series: the series header with Size and ndim of RECMatrix.
    void refreshEmbeddedHeader();
    // The plot library's point buffer for the new series (after every load or generation). When
    // its memory cannot be had the status line says so; the series stays loaded and is drawn,
    // only the 3-D views keep no points for the mouse.
    void GetPointMemory();
    // Init3DPlot with the data of the 3-D view selected by Witch: the series for 3 and 4, the
    // embedded series (its header in PlotData.Header during the call) for 5 and 6.
    void init3DPlot();
    // The client was resized (window units): size into PlotData and KOVMOUSE; a change sets
    // SizeChange and in mode 3 re-initialises the 3-D view and repaints; modes 12 and 17 call
    // Poincare_init on every size message.
    void clientSized(int cx, int cy);
    // Start of a paint of the client: a read-out in progress ends, a Poincare mode that is no
    // longer shown is torn down.
    void beginPaint();
    // Leaves the open Poincare mode (KillPoincare); nothing when none is open.
    void leavePoincare();

    // What a double click outside the 3-D views starts (the sibling editor); none: nothing.
    void setSiblingStarter(std::function<void()> starter) { m_siblingStarter = std::move(starter); }
    void startSibling() {
        if (m_siblingStarter) {
            m_siblingStarter();
        }
    }

    // The plot's output devices (printers, clipboard, metafile); none: nothing is printed or
    // copied. Also gives the macro host its printer list (OutputCommands.cpp).
    void setOutput(Output* output);
    Output* output() const { return m_output; }

    void setLoader(Loader loader) { m_loader = std::move(loader); }
    void setSaver(Saver saver) { m_saver = std::move(saver); }
    const Saver& saver() const { return m_saver; }
    const std::filesystem::path& iniFile() const { return m_iniFile; }

    // Macro completion: posts the semaphore while a macro runs; failed() clears ReturnFlag
    // first.
    void macroPost();
    void macroFailed();
    // Reports the end of a request to a waiting macro (see the header comment).
    void finishRequest(CommandResult result);

private:
    void createWindow();
    // An analysis command while the series holds values that are not finite: the one message,
    // and true.
    bool refusedAsNotFinite(int id);
    void handleCompletion(int code);
    void resetJobStates();

    Shell& m_shell;
    std::filesystem::path m_iniFile;
    KOVRECORDS m_rec;
    MessageQueue m_queue;
    Registry m_registry;
    std::function<void()> m_siblingStarter;
    Loader m_loader;
    std::string m_loadRefusal;
    SeriesFormat m_loadFormat = SeriesFormat::Nld;
    std::string m_loadNotice;
    Saver m_saver;
    Output* m_output = nullptr;
    MacroStarter m_macroStarter;
    bool m_paintPending = false;
    // Set only by the request that waits for the paint, so a paint that ends after another
    // request was answered can never release the macro's next request early.
    bool m_macroAwaitsPaint = false;
    unsigned long m_completions = 0;
    // Last: its destructor stops and joins the workers before the records go.
    JobRunner m_jobs;
};

// Runs modal dialog `dialogId` on a copy of `record` and writes the copy back on OK. Returns
// true on OK.
template <class R>
bool RunDialog(Shell& shell, int dialogId, R& record) {
    std::any copy = record;
    if (!shell.dialog(dialogId, copy)) {
        return false;
    }
    if (const R* edited = std::any_cast<R>(&copy)) {
        record = *edited;
    }
    return true;
}

}  // namespace kov
