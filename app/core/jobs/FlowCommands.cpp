#include "FlowCommands.h"

#include <any>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>

#include "ThreadControl.h"
#include "Workbench.h"
#include "kovKernel.h"

namespace kov {

namespace {

// The generation thread found a formula that failed; its text waits in the window's list.
inline constexpr int WM_USER_FORMULA = WM_USER + 20;

bool sameTexts(const DEQDIALOG& a, const DEQDIALOG& b) {
    return a.xtext == b.xtext && a.ytext == b.ytext && a.ztext == b.ztext && a.ndata == b.ndata &&
           a.accuracy == b.accuracy && a.time_step == b.time_step;
}

// DglDlgBox with its generation thread RungeKutta. The dialog is modal: calculate() returns
// only when it has closed and the thread has ended. The parser and the integrator are single
// instances whose state carries over from one run to the next.
class FlowWindow : public JobWindow {
public:
    int dialogId() const override { return DLG_DGL; }
    void handle(Workbench& wb, const Message& m) override;

    // Command 205.
    CommandResult calculate(Workbench& wb);

private:
    // Opens the progress dialog and waits until it has closed: 1 when the thread ended it, 0
    // after Stop.
    int runDialog(Workbench& wb);
    void open(Workbench& wb);
    void startThread(Workbench& wb);
    // Body of the generation thread: reads only its copy of DEQ and the engine, posts progress
    // and, unless stopped, WM_CLOSE.
    void generate(const DEQ& deq, const WorkerLink& link, std::stop_token stop);
    void stop(Workbench& wb);
    void dismiss(Workbench& wb, int result);
    void showFormulaMessages(Workbench& wb);
    // The store after the dialog has closed.
    CommandResult finish(Workbench& wb, int closed);
    void install(Workbench& wb, FlowResult& result);
    CommandResult noSeries(Workbench& wb);

    FlowEngine m_engine;
    std::uint32_t tiddgl = 0;
    std::intptr_t m_run = 0;
    bool m_busy = false;
    bool m_started = false;
    bool m_dismissed = true;  // the progress dialog is not up
    int m_dialogResult = 0;
    std::atomic<int> m_procent{0};
    FlowResult m_result;  // written by the thread, read once it has been joined
    std::mutex m_mutex;
    std::deque<std::string> m_formulaMessages;
    // Last: joined before the members it uses go.
    std::jthread m_thread;
};

CommandResult FlowWindow::calculate(Workbench& wb) {
    // A request that arrives while the dialogs are up (from a macro) is refused.
    if (m_busy) {
        return CommandResult::Refused;
    }
    if (wb.TestRunningThreads() != 0) {
        return CommandResult::Refused;
    }
    KOVRECORDS& r = wb.records();
    m_busy = true;
    DeqDlgBox equation(wb.shell(), r.Deq, m_engine.parser);
    // A job may have started while the equation dialog was up.
    if (equation.run() != 1 || wb.TestRunningThreads() != 0) {
        m_busy = false;
        return CommandResult::Refused;
    }
    if (r.AcfMode.Status == 3) {
        r.AcfMode.Status = 1;
    }
    wb.blankScreen();
    wb.invalidate();
    const int closed = runDialog(wb);
    m_busy = false;
    return finish(wb, closed);
}

int FlowWindow::runDialog(Workbench& wb) {
    const DEQ& deq = wb.records().Deq;
    open(wb);
    std::any record = DGLDIALOG{deq.xtext, deq.ytext, deq.ztext, deq.ndata, "0"};
    const bool answeredOk = wb.shell().dialog(DLG_DGL, record);
    // A shell that returns while the dialog is still up (headless) answers for the user: OK
    // waits for the end of the run, Cancel presses Stop.
    if (!m_dismissed && (!answeredOk || !m_started)) {
        stop(wb);
    }
    while (!m_dismissed) {
        if (std::optional<Message> m = wb.queue().take(std::chrono::milliseconds(50))) {
            wb.handleMessage(*m);
        }
    }
    if (m_thread.joinable()) {
        m_thread.join();  // after Stop it ends at its next sample
    }
    return m_dialogResult;
}

void FlowWindow::open(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    // The generation replaces the series.
    if (r.Store.Pts.TSMatrix) {
        wb.FreeMatrix();
    }
    r.Store.Header.Size = 0;
    r.Store.Header.ndim = 0;
    r.cpdgl.hwnd = DLG_DGL;
    r.cpdgl.Procent = 0;
    r.DglMode.Status = 0;
    // MakeSure has made sure that the count is positive.
    r.cpdgl.Step = 100.0 / TextToInt(r.Deq.ndata);
    m_dismissed = false;
    m_dialogResult = 0;
    m_procent.store(0);
    m_result = FlowResult{};
    m_formulaMessages.clear();
    startThread(wb);
}

void FlowWindow::startThread(Workbench& wb) {
    const std::intptr_t run = ++m_run;
    const WorkerLink link(wb.queue(), DLG_DGL, run);
    m_started = false;
    try {
        m_thread = std::jthread([this, deq = wb.records().Deq, link](std::stop_token stop) {
            generate(deq, link, stop);
        });
    } catch (const std::system_error&) {
        wb.shell().beep(100, 100);
        return;
    }
    m_started = true;
    tiddgl = static_cast<std::uint32_t>(run);
}

void FlowWindow::generate(const DEQ& deq, const WorkerLink& link, std::stop_token stop) {
    int shown = 0;
    // The dialog shows whole percents: a post only when the number changes.
    const FlowProgress progress = [&](int procent) {
        if (procent != shown) {
            shown = procent;
            m_procent.store(procent, std::memory_order_release);
            link.post(WM_CONTROL, 1);
        }
    };
    const FormulaMessage message = [&](const std::string& text) {
        {
            std::lock_guard lock(m_mutex);
            m_formulaMessages.push_back(text);
        }
        link.post(WM_USER_FORMULA);
    };
    m_result = RungeKutta(deq, m_engine, progress, stop, message);
    if (!stop.stop_requested()) {
        link.post(WM_CLOSE, 1);
    }
}

void FlowWindow::handle(Workbench& wb, const Message& m) {
    if (m_dismissed) {
        return;  // the dialog is closed; posts of an earlier run are late
    }
    if (m.msg == WM_COMMAND) {
        if (m.mp1 == DID_CANCEL) {
            stop(wb);
        }
        return;
    }
    if (m.mp2 != m_run) {
        return;
    }
    KOVRECORDS& r = wb.records();
    switch (m.msg) {
        case WM_CONTROL:
            r.cpdgl.Procent = m_procent.load(std::memory_order_acquire);
            wb.shell().setItemText(DLG_DGL, ID_DGL_DONE, std::to_string(r.cpdgl.Procent));
            break;
        case WM_USER_FORMULA:
            showFormulaMessages(wb);
            break;
        case WM_CLOSE:
            r.DglMode.Status = 2;
            dismiss(wb, 1);
            break;
        default:
            break;
    }
}

void FlowWindow::stop(Workbench& wb) {
    wb.records().DglMode.Status = 1;
    m_thread.request_stop();
    dismiss(wb, 0);
}

void FlowWindow::dismiss(Workbench& wb, int result) {
    m_dismissed = true;
    m_dialogResult = result;
    wb.shell().hideWindow(DLG_DGL);
}

void FlowWindow::showFormulaMessages(Workbench& wb) {
    std::deque<std::string> texts;
    {
        std::lock_guard lock(m_mutex);
        texts.swap(m_formulaMessages);
    }
    for (const std::string& text : texts) {
        wb.shell().messageBox("Kovalin:", text, MsgButtons::Ok, MsgIcon::Error);
    }
}

CommandResult FlowWindow::finish(Workbench& wb, int closed) {
    FlowResult result = std::move(m_result);
    m_result = FlowResult{};
    if (closed == 0) {
        if (m_started) {
            wb.shell().beep(400, 100);
        }
        return noSeries(wb);
    }
    switch (result.status) {
        case FlowStatus::Done:
            install(wb, result);
            return CommandResult::Done;
        case FlowStatus::NoMemory:
            wb.shell().beep(100, 100);
            break;
        case FlowStatus::IntegratorFailed:
            wb.shell().messageBox("Kovalin:", result.failure, MsgButtons::Ok, MsgIcon::Error);
            break;
        default:
            wb.shell().beep(400, 100);
            break;
    }
    return noSeries(wb);
}

void FlowWindow::install(Workbench& wb, FlowResult& result) {
    KOVRECORDS& r = wb.records();
    HEADER& h = r.Store.Header;
    if (r.Store.Pts.TSMatrix) {
        wb.FreeMatrix();  // a series that arrived while the dialog was up
    }
    const HEADER made = FlowHeader(result.ndata);
    r.Store.Pts.TSMatrix = std::move(result.series);
    h.Size = made.Size;
    h.ndim = made.ndim;
    h.t_sec = made.t_sec;
    h.FileName = made.FileName;
    wb.shell().setTitle("Kovalin - " + h.FileName);
    r.Store.Saving.Ts = 1;
    wb.GetPointMemory();
    SetEmbeddingParam(r.Store.Emb);
    wb.EnableMenuItem(102);
}

// Stop or a failure: the series was released when the dialog opened, so nothing is savable
// and the commands that need a series are disabled as after "New".
CommandResult FlowWindow::noSeries(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    SetEmbeddingParam(r.Store.Emb);
    if (!r.Store.Pts.TSMatrix) {
        wb.EnableMenuItem(101);
    }
    return CommandResult::Refused;
}

}  // namespace

int StartDlgBox(Shell& shell, DEQ& deq) {
    STARTDIALOG texts{deq.XStart, deq.YStart, deq.ZStart};
    if (!RunDialog(shell, DLG_START, texts)) {
        return 0;
    }
    SetStartValues(deq, texts.XStart, texts.YStart, texts.ZStart);
    return 1;
}

DEQDIALOG DeqDlgBox::fields() {
    return {m_deq.xtext,    m_deq.ytext,     m_deq.ztext, m_deq.ndata,
            m_deq.accuracy, m_deq.time_step, this};
}

bool DeqDlgBox::ok(const DEQDIALOG& edited) {
    m_deq.xtext = edited.xtext.substr(0, kDeqFormulaMax);
    m_deq.ytext = edited.ytext.substr(0, kDeqFormulaMax);
    m_deq.ztext = edited.ztext.substr(0, kDeqFormulaMax);
    m_deq.ndata = edited.ndata.substr(0, kDeqSettingMax);
    m_deq.accuracy = edited.accuracy.substr(0, kDeqSettingMax);
    m_deq.time_step = edited.time_step.substr(0, kDeqSettingMax);
    m_reason.clear();
    switch (MakeSure(m_deq, m_parser, &m_reason)) {
        case 0:
            return true;
        case 2:
        case 3:
            m_shell.beep(400, 100);
            m_shell.messageBox("Kovalin:", kDeqOnly3Dim, MsgButtons::Ok, MsgIcon::Error);
            return false;
        default:
            m_shell.beep(400, 100);
            return false;
    }
}

int DeqDlgBox::run() {
    DEQDIALOG shown = fields();
    std::any kept = shown;
    const std::optional<bool> answer =
        m_shell.checkedDialog(DLG_DEQ, kept, [this](std::any& record) {
            const DEQDIALOG* edited = std::any_cast<DEQDIALOG>(&record);
            return edited != nullptr && ok(*edited);
        });
    if (answer) {
        return *answer ? 1 : 0;
    }
    bool refused = false;
    for (;;) {
        std::any record = shown;
        if (!m_shell.dialog(DLG_DEQ, record)) {
            return 0;
        }
        const DEQDIALOG* answer = std::any_cast<DEQDIALOG>(&record);
        DEQDIALOG edited = answer != nullptr ? *answer : shown;
        if (refused && sameTexts(edited, shown)) {
            return 0;
        }
        if (ok(edited)) {
            return 1;
        }
        refused = true;
        shown = std::move(edited);
        shown.box = this;
    }
}

void RegisterFlow(Registry& registry) {
    auto window = std::make_shared<FlowWindow>();
    registry.addWindow(window);
    registry.addCommand(205,
                        [window](Workbench& wb, std::intptr_t) { return window->calculate(wb); });
    registry.addCommand(207, [](Workbench& wb, std::intptr_t) {
        return StartDlgBox(wb.shell(), wb.records().Deq) == 1 ? CommandResult::Done
                                                              : CommandResult::Refused;
    });
}

}  // namespace kov
