/*
 * Serves a macro's requests on the main window's side. prepare fills the shared KovRexx record and
 * posts the semaphores; afterwards handleMessage sends each message to command, to the output
 * window or on to the workbench. The record carries data both ways: ipar_1 brings the offset for
 * moveSeriesStart, and MleText brings the dialog's prompt and takes back its answer.
 */
#include "RexxHost.h"

#include <algorithm>
#include <cstring>

#include "RexxOutputWindow.h"

namespace kov {

RexxHost::RexxHost(Workbench& wb, InputDialog input) : m_wb(wb), m_input(std::move(input)) {}

bool RexxHost::prepare(const std::string& runFile, Shell& macroShell, EventSemaphore& hevMle) {
    // The test keeps one byte for the terminating zero, so the longest path accepted has
    // kRexxTextSize - 1 characters. It comes first so that a refusal leaves the record unwritten
    // and the semaphores unposted.
    if (runFile.size() >= kRexxTextSize) {
        return false;
    }
    KOVRECORDS& rec = m_wb.records();
    REXXSTRUCT& rexx = rec.KovRexx;
    rexx.hwnd = kMainWindow;
    rexx.pHeader = &rec.Store.Header;
    rexx.pTs = &rec.Store.Pts;
    rexx.pEmbPar = &rec.Store.Emb;
    rexx.pSaving = &rec.Store.Saving;
    rexx.pPlotData = &rec.PlotData;
    rexx.pPref = &rec.Pref;
    rexx.Queue = &m_wb.queue();
    rexx.pShell = &macroShell;
    std::memset(rexx.RunFile, 0, sizeof rexx.RunFile);
    std::memcpy(rexx.RunFile, runFile.data(), runFile.size());
    rexx.IsRunning = 1;
    // The posts come last because a thread they wake may read the record at once.
    rexx.hev->post();
    hevMle.post();
    return true;
}

void RexxHost::handleMessage(const Message& m) {
    if (m.target == kMainWindow && m.msg == kRexxWmCommand) {
        command(static_cast<int>(m.mp1), m.mp2);
    } else if (m.target == kMainWindow && m.msg == kRexxWmPaint) {
        m_wb.invalidate();
        m_wb.macroAwaitsPaint();
    } else if (m.target == kRexxOutputWindow && m_outputWindow.deliver) {
        m_outputWindow.deliver(m);
    } else {
        m_wb.handleMessage(m);
    }
    if (m_endsPaintAtOnce && m_wb.paintPending()) {
        m_wb.paintEnded();
    }
}

void RexxHost::command(int id, std::intptr_t mp2) {
    REXXSTRUCT& rexx = m_wb.records().KovRexx;
    switch (id) {
        case kRexxCmdOutputWindow:
            if (m_outputWindow.open) {
                m_outputWindow.open();
                return;
            }
            // No window to open: the subcommand succeeds at once.
            if (rexx.hevMle != nullptr) {
                rexx.hevMle->post();
            }
            return;
        case kRexxCmdInputDialog:
            inputDialog();
            return;
        case kRexxCmdTsOffset:
            if (!m_wb.jobsRunning()) {
                moveSeriesStart(rexx.ipar_1);
            }
            // The id still goes on to the workbench below, whether or not the start was moved.
            break;
        default:
            break;
    }
    const CommandResult result = m_wb.command(id, mp2);
    // A plot request waits for the end of a repaint; make sure one follows.
    if (result == CommandResult::AwaitPaint && rexx.RexxPaint.load() != 0 && !m_wb.paintPending()) {
        m_wb.invalidate();
    }
}

void RexxHost::inputDialog() {
    REXXSTRUCT& rexx = m_wb.records().KovRexx;
    const std::optional<std::string> answer =
        m_input ? m_input(rexx.MleText, rexx.RxText) : std::nullopt;
    // A cancelled dialog and an empty entry both give an empty text. The cut leaves room for the
    // zero that the copy of size() + 1 bytes includes.
    const std::string text = answer.value_or(std::string()).substr(0, kRexxTextSize - 1);
    std::memcpy(rexx.MleText, text.c_str(), text.size() + 1);
    m_wb.macroFailed();
}

// The series now starts `offset` rows after the loaded start: TSMatrix becomes the rows of
// BAKMatrix from there on (the loaded block itself is never changed).
void RexxHost::moveSeriesStart(int offset) {
    PTSSTR& pts = m_wb.store().Pts;
    const HEADER& h = m_wb.store().Header;
    if (!pts.BAKMatrix || h.ndim <= 0 || offset < 0) {
        return;
    }
    const std::size_t width = static_cast<std::size_t>(h.ndim);
    const std::size_t rows = pts.BAKMatrix->size() / width;
    if (static_cast<std::size_t>(offset) >= rows) {
        return;
    }
    if (offset == 0) {
        pts.TSMatrix = pts.BAKMatrix;
        return;
    }
    // With ndim 2, 1000 values are 500 rows; offset 100 allocates 800 values and copies from value
    // 200 on.
    BlockPtr moved = AllocateBlock((rows - offset) * width);
    if (!moved) {
        return;
    }
    const std::span<const double> from = pts.BAKMatrix->values().subspan(offset * width);
    std::copy(from.begin(), from.end(), moved->data());
    moved->makeReadOnly();
    pts.TSMatrix = moved;
}

}  // namespace kov
