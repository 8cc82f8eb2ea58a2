/*
 * Joins the output devices, help, macro windows and data exchange to the shell, the workbench and
 * the macro host for as long as the object lives. The constructor builds the members and then
 * installs a device pointer and callbacks that reach into them; the destructor withdraws these
 * again.
 */
#include "OutputConnections.h"

#include "Exchange.h"
#include "FigureDialog.h"
#include "FigureExportDialog.h"
#include "HelpTable.h"
#include "OffscreenOutput.h"
#include "OutputDialogs.h"
#include "SiblingEditor.h"

namespace kov {

namespace {

void registerOutputDialogs(DialogFactory& factory, KOVRECORDS& records) {
    factory.addRunner(DLG_EXPORT_FIGURE, [&records](QWidget* parent, std::any& record) {
        // The pointer form of any_cast gives null for a record of another type instead of
        // throwing, and the runner then answers false, just as for a cancelled dialog.
        auto* settings = std::any_cast<FIGUREEXPORT>(&record);
        if (settings == nullptr) {
            return false;
        }
        FigureDialog dialog(*settings, CurrentFigurePainter(records), parent);
        return dialog.exec() == QDialog::Accepted;
    });
    for (const int id : {DLG_PAGE, DLG_PRINT, DLG_RAYTRACER}) {
        factory.addRunner(id, [id](QWidget* parent, std::any& record) {
            return RunOutputDialog(id, record, parent);
        });
    }
}

}  // namespace

OutputConnections::OutputConnections(QtShell& shell, Workbench& wb, RexxHost& host,
                                     ThreadMailbox& windowThread,
                                     const std::filesystem::path& programFolder)
    : m_wb(wb),
      m_host(host),
      m_shell(shell),
      m_windowThread(windowThread),
      m_output(CurrentPlotPainter(wb.records())),
      m_help(programFolder, &shell.mainWindow()),
      m_rexxWindows(
          wb.records().KovRexx, RexxMleSemaphore(),
          [this] { m_help.showHelp(kHelpMacroReference); }, &shell.mainWindow()),
      m_exchange([&wb] { return ExchangeData(wb); },
                 [this](std::function<void()> work) { m_windowThread.post(std::move(work)); }) {
    m_wb.setOutput(&m_output);
    registerOutputDialogs(shell.dialogs(), wb.records());
    m_host.setOutputWindow(
        {[this] { m_rexxWindows.open(); }, [this](const Message& m) { m_rexxWindows.deliver(m); }});
    m_shell.setHelpHandler([this](int panel) { m_help.showHelp(panel); });
    ServeExchange(m_exchange);
    m_wb.setSiblingStarter([&wb] { StartSibling(wb, ExchangeSocketPath().parent_path()); });
}

// The exchange stops first, while the members and the workbench are still in place. The help and
// macro handlers go because they capture this object, and the workbench gets a null output because
// m_output is destroyed with it.
OutputConnections::~OutputConnections() {
    m_exchange.stop();
    m_wb.setSiblingStarter({});
    m_shell.setHelpHandler({});
    m_host.setOutputWindow({});
    m_wb.setOutput(nullptr);
}

}  // namespace kov
