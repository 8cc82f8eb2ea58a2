/*
 * Routes the main window's work over one shared record, m_rec. A command id is looked up in the
 * registry and run, and its result decides when a waiting macro goes on: at once, after the next
 * paint, or when a job's completion message arrives. Messages come from one queue, which
 * processMessages() drains before it closes a pending paint. Loading a series, choosing a plot and
 * ending a job are sequences of steps on m_rec, followed by updates of the menu, title and status
 * texts through the shell. The constructor fills the registry before it sets up the window,
 * because the set-up already uses the registry's rules.
 */
#include "Workbench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ControlText.h"
#include "FiniteSeries.h"
#include "KovMenu.h"
#include "Preferences.h"
#include "kovKernel.h"

namespace kov {

void RegisterMainCommands(Registry& registry);
void RegisterPlotCommands(Registry& registry);
void RegisterOutputCommands(Registry& registry);
void RegisterMacroEditCommands(Registry& registry);

namespace {

constexpr const char* kNoPointMemoryText = "3-D points: Cannot allocate the memory";

}  // namespace

// The record is tied together by pointers to its own members, so that the plot, macro and job
// parts see the same header, series and settings. A copied or moved record would still point into
// the old one; it has to stay where it was built.
KOVRECORDS::KOVRECORDS() {
    PlotData.Header = &Store.Header;
    PlotData.pKovMouse = &KovMouse;
    PlotData.Rgb = &Rgb;
    PlotData.pPtlSpecial = &Store.Special;
    PlotData.pModell = &Modell;
    PlotData.pInitStruct = &Init3D;
    PlotData.patl = &PointBuffer;
    Poincare.pPlotData = &PlotData;
    Poincare.pTs = &Store.Pts;
    Pref.pPlotData = &PlotData;
    Pref.pDeq = &Deq;
    KovRexx.hev = &hevKovRexx;
    KovRexx.pPlotData = &PlotData;
    KovRexx.pPref = &Pref;
    KovRexx.pCorDim = &CorDim;
    KovRexx.pEntropy = &Entropy;
    Recur.pTs = &Store.Pts;
    Recur.pMain_Emb = &Store.Emb;
    Recur.pHeader = &Store.Header;
    KovRexx.pLyapunov = &Lyapunov;
    KovRexx.pEstimators = &Estimators;
}

Workbench::Workbench(Shell& shell, std::filesystem::path iniFile)
    : m_shell(shell), m_iniFile(std::move(iniFile)) {
    // An empty file name means no settings file: nothing is loaded here and close() saves nothing.
    if (!m_iniFile.empty()) {
        LoadKovIni(m_rec.Pref, m_iniFile, m_shell);
    }
    RegisterMenuRules(m_registry);
    RegisterMainCommands(m_registry);
    RegisterPlotCommands(m_registry);
    RegisterOutputCommands(m_registry);
    RegisterMacroEditCommands(m_registry);
    RegisterAnalyses(m_registry);
    // The lambda reads m_loadFormat when it is called, so a format chosen later applies to the
    // next load. Reasons and notices land in members that loadSeries() clears before the call.
    m_loader = [this](HEADER& h) {
        READEROPTIONS options;
        options.Beeper = &m_shell;
        options.Refusal = [this](const std::string& why) { m_loadRefusal = why; };
        options.Notice = [this](const std::string& what) { m_loadNotice = what; };
        return LoadNLD(h, m_loadFormat, options);
    };
    // The shapes are gathered from the registered hooks at the moment of saving, so they describe
    // the results as they are then.
    m_saver = [this](HEADER& h, const KOVRECORDS& r, Shell& shell) {
        RESULTSHAPES shapes;
        for (const ShapesHook& hook : m_registry.resultShapes()) {
            hook(r, shapes);
        }
        return SavetheFunctions(h, r.Store.Pts, shapes, shell);
    };
    m_shell.setTitle("Kovalin - None");
    // Must come after the registrations: createWindow() looks up a status text and applies the
    // availability rules of event 101.
    createWindow();
}

Workbench::~Workbench() = default;

void Workbench::createWindow() {
    // SetupControlText() only fills the record and showStatusTexts() passes it to the shell, so
    // the two go in this order.
    SetupControlText(203);
    showStatusTexts();
    m_rec.PaintFlag = 0;
    m_rec.Present_Logo = 1;
    m_rec.Store.Rec.delay = 0;
    m_rec.Store.Rec.dim_E = 0;
    SetEmbeddingParam(m_rec.Store.Emb);
    REXXSTRUCT& rexx = m_rec.KovRexx;
    rexx.IsRunning = false;
    rexx.Sound = true;
    rexx.ipar_4 = 1;
    rexx.hwnd = kMainWindow;
    // Runs after the settings file was loaded, and works because it leaves the fields that come
    // from the file untouched.
    PrefInit(m_rec.Pref);
    m_rec.cpacf.Parenthwnd = kMainWindow;
    m_rec.Fnb.hwndParent = kMainWindow;
    m_rec.hevKovDde.post();
    m_rec.hevKovRexx.post();
    EnableMenuItem(101);
    m_shell.checkMenuItem(603, true);
    // Item 605 belongs to the zoom factor 1.1 that PrefInit has just set; see the arithmetic in
    // CheckZoomFactor().
    m_shell.checkMenuItem(605, true);
}

// Threads that have ended are joined first. An unknown id is refused before anything else is
// tested. finishRequest() runs for refusals too, since a macro waiting on this command would
// otherwise get no answer.
CommandResult Workbench::command(int id, std::intptr_t mp2) {
    m_jobs.reap();
    const CommandFn* fn = m_registry.command(id);
    const CommandResult result = !fn                       ? CommandResult::Refused
                                 : refusedAsNotFinite(id) ? CommandResult::Refused
                                                          : (*fn)(*this, mp2);
    finishRequest(result);
    return result;
}

// Applies to analysis commands alone, so loading, plotting and the like still work on a series
// with infinite or undefined values. Without a series the command itself has to decide.
bool Workbench::refusedAsNotFinite(int id) {
    if (!m_registry.isAnalysisCommand(id) || !m_rec.Store.Pts.TSMatrix) {
        return false;
    }
    const HEADER& h = m_rec.Store.Header;
    const std::span<const double> values = m_rec.Store.Pts.TSMatrix->values();
    // Only the series' own values count, as the block may be larger: Size 1000 and ndim 3 test the
    // first 3000 values. Negative header fields count as 0, the product is formed in size_t, and
    // the block's size is the upper bound.
    const std::size_t used = std::min(
        values.size(), static_cast<std::size_t>(std::max(h.Size, 0)) * std::max(h.ndim, 0));
    if (AllFinite(values.first(used))) {
        return false;
    }
    m_shell.messageBox("Kovalin", kNotFiniteSeries, MsgButtons::Ok, MsgIcon::Error);
    return true;
}

// A button press takes the same path as a queued WM_COMMAND but is handled at once, ahead of
// messages still in the queue.
void Workbench::windowButton(int dialogId, int buttonId) {
    handleMessage({dialogId, WM_COMMAND, buttonId, 0});
}

// mp1 carries the command id or the completion code. A message for a window that is not registered
// is dropped.
void Workbench::handleMessage(const Message& m) {
    if (m.target == kMainWindow) {
        if (m.msg == WM_COMMAND) {
            command(static_cast<int>(m.mp1), m.mp2);
        } else if (m.msg == WM_USER_COMPLETION) {
            handleCompletion(static_cast<int>(m.mp1));
        }
        return;
    }
    if (JobWindow* window = m_registry.window(m.target)) {
        window->handle(*this, m);
    }
}

// Messages posted by the handlers are taken in the same run. The paint is ended once, after the
// queue is empty, however many commands asked for a repaint. The count covers messages only, not
// the paint.
std::size_t Workbench::processMessages() {
    std::size_t handled = 0;
    while (std::optional<Message> m = m_queue.tryTake()) {
        handleMessage(*m);
        ++handled;
    }
    if (m_paintPending) {
        paintEnded();
    }
    return handled;
}

// True means no job is running and the queue is empty; false means the time ran out first.
// Messages are processed before the clock is read, so even a timeout of 0 does one round.
bool Workbench::runUntilIdle(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        processMessages();
        if (!jobsRunning() && m_queue.empty()) {
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // The wait is cut to 50 ms so that jobsRunning() is asked again even when a job ends
        // without a message. A message taken here is followed by another processMessages(), which
        // also ends a paint it caused.
        if (std::optional<Message> m =
                m_queue.take(std::min(wait, std::chrono::milliseconds(50)))) {
            handleMessage(*m);
        }
    }
}

void Workbench::paintEnded() {
    m_paintPending = false;
    m_rec.KovMouse.RunningFlag = false;
    m_rec.KovMouse.MovingFlag = false;
    // The logo goes once a paint of the blank screen has ended; a paint with a plot leaves the
    // flag as it is.
    if (m_rec.PaintFlag == 0) {
        m_rec.Present_Logo = 0;
    }
    // Cleared before the post, so one wait is answered by one post.
    if (m_macroAwaitsPaint) {
        m_macroAwaitsPaint = false;
        m_rec.hevKovRexx.post();
    }
}

// A code without a rule, or one whose `finished` test says no, changes nothing here: the thread
// count stays and a waiting macro keeps waiting.
void Workbench::handleCompletion(int code) {
    const CompletionRule* rule = m_registry.completion(code);
    if (!rule || (rule->finished && !rule->finished(*this))) {
        return;
    }
    for (int event : rule->availabilityEvents) {
        EnableMenuItem(event);
    }
    for (int item : rule->checkItems) {
        m_shell.checkMenuItem(item, true);
    }
    if (m_rec.KovRexx.Sound) {
        m_shell.alarm(AlarmKind::Note);
    }
    THREADSTRUCT& threads = m_rec.Store.Threads;
    // The guard keeps the count from going below zero, which TestRunningThreads() would take for a
    // running thread.
    if (threads.ThreadRunning > 0) {
        --threads.ThreadRunning;
    }
    // The job's own steps come before the macro is released, so that the macro finds their results
    // in place.
    if (rule->ownSteps) {
        rule->ownSteps(*this);
    }
    ++m_completions;
    if (rule->postsMacro) {
        macroPost();
    }
    m_jobs.reap();
}

// Returns 1 whichever button is pressed, and stops no job itself. Callers take nonzero as the sign
// to give up their action.
int Workbench::TestRunningThreads() {
    if (m_rec.Store.Threads.ThreadRunning == 0) {
        return 0;
    }
    m_shell.messageBox("Running Threads", "Please stop all running threads", MsgButtons::OkCancel,
                       MsgIcon::Information);
    return 1;
}

// Rules are applied in registry order, and within a rule disabling comes last. An item named in
// both lists ends up disabled, and a later rule for the same event overrides an earlier one.
void Workbench::EnableMenuItem(int event) {
    for (const AvailabilityRule& rule : m_registry.availability()) {
        if (rule.event != event || (rule.applies && !rule.applies(m_rec.Store.Header))) {
            continue;
        }
        for (int item : rule.enabled) {
            m_shell.enableMenuItem(item, true);
        }
        for (int item : rule.disabled) {
            m_shell.enableMenuItem(item, false);
        }
    }
}

void Workbench::CheckMenu() {
    for (int item : kCalculationItems) {
        m_shell.checkMenuItem(item, false);
    }
}

void Workbench::CheckZoomFactor(int id, double zf) {
    const int k = static_cast<int>(std::lround(10.0 * zf - 10.0));
    m_shell.checkMenuItem(604 + k, false);
    m_shell.checkMenuItem(id, true);
}

void Workbench::UpdateTitleText() { m_shell.setTitle(WindowTitle(m_rec.Store.Header.FileName)); }

void Workbench::SetupControlText(int menuId) {
    m_rec.CtrlText = ControlTextFor(menuId, m_registry, m_rec);
}

void Workbench::showStatusTexts() {
    const CTRLTEXT& t = m_rec.CtrlText;
    m_shell.setStatusTexts(t.ControlText, t.AddText_1, t.AddText_2);
}

// One base id gives three texts: 9003 takes the title from 9003 and the labels from 9103 and 9203.
void Workbench::LoadTitleText(int identity) {
    m_rec.PlotData.PlotTitle = TitleString(identity);
    m_rec.PlotData.PlotxLabel = TitleString(identity + 100);
    m_rec.PlotData.PlotyLabel = TitleString(identity + 200);
}

// The flag is what lets processMessages() end the paint and release a macro waiting for it;
// calling the shell's repaint() directly would skip that.
void Workbench::invalidate() {
    m_paintPending = true;
    m_shell.repaint();
}

// A refused precondition leaves the current plot untouched, as nothing has been changed yet. In
// the command's fields a negative number means keep the present value, and a title or status id of
// 0 means keep the present texts.
CommandResult Workbench::selectPlot(const PlotCommand& plot) {
    if (plot.precondition && !plot.precondition(*this)) {
        return CommandResult::Refused;
    }
    PLOTDATA& pd = m_rec.PlotData;
    pd.View = {};  // a plot chosen again shows its own ranges
    m_rec.PaintFlag = plot.PaintFlag;
    if (plot.Witch >= 0) {
        pd.Witch = plot.Witch;
    }
    pd.Header = &m_rec.Store.Header;
    if (plot.PlotFkt_ID >= 0) {
        pd.PlotFkt_ID = plot.PlotFkt_ID;
    }
    if (plot.plot_id >= 0) {
        pd.plot_id = static_cast<short>(plot.plot_id);
    }
    if (plot.plot_idd >= 0) {
        pd.plot_idd = static_cast<short>(plot.plot_idd);
    }
    if (plot.titleId != 0) {
        LoadTitleText(plot.titleId);
    }
    if (plot.statusId != 0) {
        SetupControlText(plot.statusId);
        showStatusTexts();
    }
    // Runs after the fixed fields are set, so it can override them, and before the repaint is
    // requested, so its changes are in that paint.
    if (plot.extra) {
        plot.extra(*this);
    }
    invalidate();
    if (plot.enablesPlotItems) {
        EnableMenuItem(402);
    }
    // The request counts as finished only with the paint; finishRequest() decides whether a macro
    // has to wait for it.
    return CommandResult::AwaitPaint;
}

// Calls the function directly and drops its result, so neither the finite-value test nor
// finishRequest() runs, and a waiting macro is not answered from here.
void Workbench::showPlot(int id) {
    if (const CommandFn* fn = m_registry.command(id)) {
        (*fn)(*this, 0);
    }
}

// Resets the state and the texts but does not ask for a repaint; the caller does that when it
// needs one.
void Workbench::blankScreen() {
    m_rec.PaintFlag = 0;
    SetupControlText(203);
    showStatusTexts();
}

// Passed as a callback to the two functions that free the matrices, so that the job states are
// reset along with the data they refer to.
void Workbench::resetJobStates() {
    m_rec.WaveletMode.Status = 0;
    m_rec.Fnb.Crtl = 0;
    for (const RecordsHook& hook : m_registry.resets()) {
        hook(m_rec);
    }
}

void Workbench::FreeMatrix() {
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function, and the call would not reach it.
    kov::FreeMatrix(m_rec.Store, [this] { resetJobStates(); });
}

void Workbench::FreeResizeMatrix() {
    kov::FreeResizeMatrix(m_rec.Store, [this] { resetJobStates(); });
}

void Workbench::seriesReady() {
    m_rec.WaveletMode.Status = 1;
    for (const RecordsHook& hook : m_registry.seriesReady()) {
        hook(m_rec);
    }
}

int Workbench::loadSeries(bool withMessage) {
    HEADER& h = m_rec.Store.Header;
    m_loadRefusal.clear();
    m_loadNotice.clear();
    // The last series' plot and job texts go with it.
    SetupControlText(203);
    showStatusTexts();
    // A name that does not fit is refused before the loader is called, and the reason is kept for
    // the caller to show.
    const bool fits = FileNameFits(h.FileName);
    if (!fits) {
        m_loadRefusal = kFileNameTooLongText;
    }
    BlockPtr ts = m_loader && fits ? m_loader(h) : BlockPtr();
    // The block must hold at least Size times ndim values, so 1000 points of 3 columns need 3000.
    // A larger block is accepted.
    const bool valid =
        ts && h.Size > 0 && h.ndim > 0 && ts->size() >= static_cast<std::size_t>(h.Size) * h.ndim;
    // On failure the header is emptied, but the stored matrices are not replaced. Readers must go
    // by the header's sizes, as refusedAsNotFinite() does.
    if (!valid) {
        h.Size = 0;
        h.ndim = 0;
        h.Kind = 0;
        return 1;
    }
    m_rec.Store.Pts.TSMatrix = ts;
    m_rec.Store.Pts.BAKMatrix = ts;
    h.Size_Org = h.Size;
    if (!m_loadNotice.empty()) {
        m_rec.CtrlText.AddText_2 = m_loadNotice;  // a short file says so in the status line
        showStatusTexts();
    }
    // Comes after the notice: when the point memory cannot be had, its text takes the place of the
    // notice in the same status field.
    GetPointMemory();
    if (withMessage) {
        CheckHeader(h, m_shell);
    } else {
        CheckHeaderRexx(h);
    }
    return 0;
}

// To be called after a successful loadSeries(). PaintFlag is cleared before the repaint so that no
// plot of the former series is drawn, and the check marks of its calculations go as well.
void Workbench::afterNewSeries() {
    m_rec.PaintFlag = 0;
    seriesReady();
    m_rec.Store.Header.Kind = 1;
    invalidate();
    UpdateTitleText();
    CheckMenu();
    m_rec.Store.Saving.Ts = 1;
    SetEmbeddingParam(m_rec.Store.Emb);
    EnableMenuItem(102);
}

// A copy of the series header with the embedding's own size and dimension. It lets the embedded
// points be drawn without altering the header of the loaded series.
void Workbench::refreshEmbeddedHeader() {
    m_rec.EmbHeader = m_rec.Store.Header;
    m_rec.EmbHeader.Size = m_rec.Store.Rec.Size;
    m_rec.EmbHeader.ndim = m_rec.Store.Emb.Used_dim_E;
}

void Workbench::GetPointMemory() {
    // Points computed for the former series no longer apply, so they are marked invalid before new
    // memory is requested. A failure is reported in the status line only and does not stop the
    // load.
    m_rec.Init3D.Valid = false;
    m_rec.PlotData.Header = &m_rec.Store.Header;
    if (!m_shell.GetPointMemory(m_rec.PlotData)) {
        m_rec.CtrlText.AddText_2 = kNoPointMemoryText;
        showStatusTexts();
    }
}

void Workbench::init3DPlot() {
    PLOTDATA& pd = m_rec.PlotData;
    const bool embedded = pd.Witch == 5 || pd.Witch == 6;
    const BlockPtr& data = embedded ? m_rec.Store.Pts.RECMatrix : m_rec.Store.Pts.TSMatrix;
    if (!data) {
        return;
    }
    // The plot record points to the embedded header only during the call below and is set back
    // afterwards. Without the swap, the embedded matrix would be read with the size and dimension
    // of the plain series.
    if (embedded) {
        refreshEmbeddedHeader();
        pd.Header = &m_rec.EmbHeader;
    }
    m_shell.Init3DPlot(data->data(), pd);
    pd.Header = &m_rec.Store.Header;
}

void Workbench::clientSized(int cx, int cy) {
    PLOTDATA& pd = m_rec.PlotData;
    // Has to be found before the new size is stored, or the comparison would always come out
    // equal.
    const bool changed = pd.cxClient != cx || pd.cyClient != cy;
    pd.cxClient = static_cast<short>(cx);
    pd.cyClient = static_cast<short>(cy);
    m_rec.KovMouse.cxClient = cx;
    m_rec.KovMouse.cyClient = cy;
    if (changed) {
        m_rec.SizeChange = 1;
        if (m_rec.PaintFlag == 3) {
            init3DPlot();
            invalidate();
        }
    }
    // Done even when the size is unchanged, unlike the 3-D points above, which are computed again
    // only for a new size.
    if (m_rec.PaintFlag == 12 || m_rec.PaintFlag == 17) {
        m_rec.Poincare.cxClient = cx;
        m_rec.Poincare.cyClient = cy;
        m_shell.Poincare_init(m_rec.Poincare);
    }
}

// The flag guards the release: a second call finds it zero and returns. The header is set back
// because the plot record may have been pointed elsewhere.
void Workbench::leavePoincare() {
    if (m_rec.PoincareFlag == 0) {
        return;
    }
    m_shell.KillPoincare(m_rec.Poincare);
    m_rec.PoincareFlag = 0;
    m_rec.PlotData.Header = &m_rec.Store.Header;
}

void Workbench::beginPaint() {
    m_rec.KovMouse.RunningFlag = false;
    m_rec.KovMouse.MovingFlag = false;
    // PoincareFlag holds the PaintFlag value it belongs to. While both agree the plot is repainted
    // with its data kept; once another plot is chosen, the data is released before that plot is
    // drawn.
    if (m_rec.PoincareFlag != 0 && m_rec.PaintFlag != m_rec.PoincareFlag) {
        leavePoincare();
    }
}

void Workbench::startupArguments(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) {
        return;
    }
    // A name longer than a file name may be is not cut to another file's name.
    if (arguments[0].size() > kFileNameMax) {
        return;
    }
    HEADER& h = m_rec.Store.Header;
    h.FileName = arguments[0];
    if (loadSeries(true) != 0) {
        // The loader's own reason is preferred. Only without one does the text depend on whether
        // the file exists, and the error code keeps that test from throwing.
        std::string why = m_loadRefusal;
        if (why.empty()) {
            std::error_code ec;
            why = std::filesystem::exists(arguments[0], ec)
                      ? "Wrong file format or file seems to be damaged !!"
                      : "No such file.";
        }
        m_shell.messageBox("Can't open the specified file:", arguments[0] + "\n" + why,
                           MsgButtons::Ok, MsgIcon::Error);
        h.FileName.clear();
        return;
    }
    m_rec.PaintFlag = 0;
    h.Kind = 1;
    invalidate();
    UpdateTitleText();
    m_rec.Store.Saving.Ts = 1;
    EnableMenuItem(102);
}

// A refused save does not hold up closing: the matrices are freed either way.
void Workbench::close() {
    if (!m_iniFile.empty()) {
        std::string refusal;
        SavePosition(m_rec.Pref, m_iniFile, &refusal);
        if (!refusal.empty()) {
            // On the way out no dialog may hold the program: the reason goes to standard error.
            std::fprintf(stderr, "Kovalin: %s\n", refusal.c_str());
        }
    }
    m_rec.PaintFlag = 0;
    FreeMatrix();
}

void Workbench::frameMoved(int x, int y) {
    m_rec.Pref.xPos = x;
    m_rec.Pref.yPos = y;
}

// The size of a maximized frame is not stored, so the normal size survives for the next start.
// This relies on frameStateChanged() having set the flag before the size arrives.
void Workbench::frameSized(int cx, int cy) {
    if ((m_rec.Pref.SizeFlag & kSizeFlagMaximized) == 0) {
        m_rec.Pref.cxClient = cx;
        m_rec.Pref.cyClient = cy;
    }
}

void Workbench::frameStateChanged(unsigned long flags) { m_rec.Pref.SizeFlag = flags; }


void Workbench::fileDropped(const std::string& path) {
    // The thread test stands last because it can open a message box, which an unusable path should
    // not do.
    if (path.empty() || path.size() > kFileNameMax || TestRunningThreads() != 0) {
        return;
    }
    m_rec.Store.Header.FileName = path;
    // The name is set at once but the load waits in the queue, so between the two the header
    // already names the new file while the old series is still in place.
    m_queue.post({kMainWindow, WM_COMMAND, 1003, 0});
}

bool Workbench::startMacro(const std::string& path) {
    // These cases are refused silently; the beep below is for a starter that is missing or reports
    // failure.
    if (m_rec.KovRexx.IsRunning || path.empty() || path.size() > kFileNameMax) {
        return false;
    }
    if (!m_macroStarter || !m_macroStarter(path)) {
        m_shell.beep(1000, 1000);
        return false;
    }
    return true;
}

void Workbench::macroPost() {
    if (m_rec.KovRexx.IsRunning) {
        m_rec.hevKovRexx.post();
    }
}

void Workbench::macroFailed() {
    if (m_rec.KovRexx.IsRunning) {
        // Set before the post, since the macro may go on as soon as the event is posted and would
        // otherwise read the old value.
        m_rec.KovRexx.ReturnFlag = false;
        m_rec.hevKovRexx.post();
    }
}

// Each outcome answers a running macro once. Started posts nothing here, because
// handleCompletion() does so when the job ends, if its rule asks for it. AwaitPaint waits for
// paintEnded() when RexxPaint is set and otherwise answers at once.
void Workbench::finishRequest(CommandResult result) {
    if (!m_rec.KovRexx.IsRunning) {
        return;
    }
    switch (result) {
        case CommandResult::Done:
            macroPost();
            break;
        case CommandResult::Refused:
            macroFailed();
            break;
        case CommandResult::Started:
            break;
        case CommandResult::AwaitPaint:
            if (m_rec.KovRexx.RexxPaint) {
                macroAwaitsPaint();
            } else {
                macroPost();
            }
            break;
    }
}

}  // namespace kov
