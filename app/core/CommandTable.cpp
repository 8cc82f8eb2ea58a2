/*
 * Adds plot and window rows to the registry and finds rows by id, returning null for an id without
 * a row. A plot is stored as an ordinary command that passes its row to Workbench::selectPlot.
 */
#include "CommandTable.h"

#include "Workbench.h"

namespace kov {

void Registry::addPlot(PlotCommand plot) {
    // Copied first, because the lambda capture below moves plot away.
    const int id = plot.id;
    addCommand(
        id, [plot = std::move(plot)](Workbench& wb, std::intptr_t) { return wb.selectPlot(plot); });
}

void Registry::addWindow(std::shared_ptr<JobWindow> window) {
    // Read before the pointer is moved into the map.
    const int id = window->dialogId();
    m_windows[id] = std::move(window);
}

const CommandFn* Registry::command(int id) const {
    const auto it = m_commands.find(id);
    return it == m_commands.end() ? nullptr : &it->second;
}

const CompletionRule* Registry::completion(int code) const {
    const auto it = m_completions.find(code);
    return it == m_completions.end() ? nullptr : &it->second;
}

JobWindow* Registry::window(int dialogId) const {
    const auto it = m_windows.find(dialogId);
    return it == m_windows.end() ? nullptr : it->second.get();
}

const StatusTextFn* Registry::statusText(int id) const {
    const auto it = m_statusTexts.find(id);
    return it == m_statusTexts.end() ? nullptr : &it->second;
}

}  // namespace kov
