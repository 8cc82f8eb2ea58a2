#pragma once

// The open tables of the workbench: commands, plot selections, job windows, completion rules,
// menu-availability rules, status texts and the hooks that reset or ready the job state words.
// An analysis is wired in by one registration function (see Analyses.cpp) that adds its rows.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <memory>
#include <vector>

#include "MessageQueue.h"
#include "kov.h"
#include "load.h"

namespace kov {

class Workbench;

// How a command ended. Refused: the precondition failed, a dialog was cancelled or the work
// failed (a waiting macro gets ReturnFlag 0). Started: a job runs (or was brought to the
// front); its completion ends the request. AwaitPaint: a plot was selected; the next paint
// ends the request.
enum class CommandResult { Done, Refused, Started, AwaitPaint };

using CommandFn = std::function<CommandResult(Workbench&, std::intptr_t mp2)>;

// A plot selection: with the precondition true, sets PaintFlag, Witch, PlotFkt_ID and the
// columns, loads the titles (titleId 0 = keep them), sets the status texts (statusId 0 = keep
// them), repaints and applies availability event 402. A negative plot_id / PlotFkt_ID keeps the
// current value.
struct PlotCommand {
    int id = 0;
    std::function<bool(const Workbench&)> precondition;
    int PaintFlag = 1;
    int Witch = 1;
    int PlotFkt_ID = -1;
    int plot_id = -1;
    int plot_idd = -1;
    int titleId = 0;
    int statusId = 0;
    // Runs after the state is set and before the repaint (3-D set-up, palette requests, ...).
    std::function<void(Workbench&)> extra;
    // Applies availability event 402 after the repaint (not for Clear and the recurrence plot).
    bool enablesPlotItems = true;
};

// What the main window does when WM_USER+4 with `code` arrives: when `finished` holds (the
// job's state word is 2; empty = no test), in this order: availability events, check marks,
// the note alarm when REXXSTRUCT.Sound is 1, ThreadRunning - 1, ownSteps, and the macro post
// when a macro is running and postsMacro is set.
struct CompletionRule {
    int code = 0;
    std::function<bool(const Workbench&)> finished;
    std::vector<int> availabilityEvents;
    std::vector<int> checkItems;
    std::function<void(Workbench&)> ownSteps;
    bool postsMacro = true;
};

// One row of the menu-availability rules of an event: when `applies` holds (empty = always),
// the items in `enabled` are enabled and those in `disabled` disabled.
struct AvailabilityRule {
    int event = 0;
    std::function<bool(const HEADER&)> applies;
    std::vector<int> enabled;
    std::vector<int> disabled;
};

// Status texts of a plot command, computed from the records.
using StatusTextFn = std::function<CTRLTEXT(const KOVRECORDS&)>;

// The logic of a modeless thread-control window: handles its worker's posts and its buttons
// (WM_COMMAND with the button id in mp1). Lives as long as the workbench.
class JobWindow {
public:
    virtual ~JobWindow() = default;
    virtual int dialogId() const = 0;
    virtual void handle(Workbench& wb, const Message& m) = 0;
};

using RecordsHook = std::function<void(KOVRECORDS&)>;
// Fills the export shapes an analysis keeps in its record.
using ShapesHook = std::function<void(const KOVRECORDS&, RESULTSHAPES&)>;

class Registry {
public:
    // A later row for the same id replaces the earlier one.
    void addCommand(int id, CommandFn fn) { m_commands[id] = std::move(fn); }
    // Commands that analyse the series: refused while it holds values that are not finite.
    void addAnalysisCommands(std::initializer_list<int> ids) { m_analyses.insert(ids); }
    bool isAnalysisCommand(int id) const { return m_analyses.contains(id); }
    // Registers the plot selection as command `plot.id`.
    void addPlot(PlotCommand plot);
    void addCompletion(CompletionRule rule) { m_completions[rule.code] = std::move(rule); }
    void addAvailability(AvailabilityRule rule) { m_availability.push_back(std::move(rule)); }
    void addStatusText(int id, StatusTextFn fn) { m_statusTexts[id] = std::move(fn); }
    void addWindow(std::shared_ptr<JobWindow> window);
    // Job states back to idle when the results are discarded (FreeResizeMatrix).
    void addReset(RecordsHook hook) { m_resets.push_back(std::move(hook)); }
    // Job states to "ready" when a new series is in place (load, 111, flow).
    void addSeriesReady(RecordsHook hook) { m_ready.push_back(std::move(hook)); }
    // The result shapes the export needs from the analysis's record.
    void addResultShapes(ShapesHook hook) { m_shapes.push_back(std::move(hook)); }

    const CommandFn* command(int id) const;
    const CompletionRule* completion(int code) const;
    JobWindow* window(int dialogId) const;
    const StatusTextFn* statusText(int id) const;
    const std::vector<AvailabilityRule>& availability() const { return m_availability; }
    const std::vector<RecordsHook>& resets() const { return m_resets; }
    const std::vector<RecordsHook>& seriesReady() const { return m_ready; }
    const std::vector<ShapesHook>& resultShapes() const { return m_shapes; }

private:
    std::map<int, CommandFn> m_commands;
    std::set<int> m_analyses;
    std::map<int, CompletionRule> m_completions;
    std::vector<AvailabilityRule> m_availability;
    std::map<int, StatusTextFn> m_statusTexts;
    std::map<int, std::shared_ptr<JobWindow>> m_windows;
    std::vector<RecordsHook> m_resets;
    std::vector<RecordsHook> m_ready;
    std::vector<ShapesHook> m_shapes;
};

// Registers every analysis that is built (Analyses.cpp).
void RegisterAnalyses(Registry& registry);

}  // namespace kov
