/*
 * Puts the plot view and the Poincare frames into the main window and routes the shell's plot
 * calls to them through plain pointers, so these handlers may not outlast the two objects.
 */
#include "PlotClient.h"

#include "PlotDialogWidgets.h"
#include "kovdefs.h"
#include "plot.h"

namespace kov {

void RegisterPlotDialogs(DialogFactory& factory) {
    for (int id : {DLG_PLOTSETTINGS, DLG_USERPLOT, DLG_PERSPECTIVE, DLG_LABEL, DLG_SURFACE}) {
        factory.add(id, RecordDialogBuilder{
                            [id](QWidget* parent, const std::any& record, Shell& shell) {
                                return CreatePlotDialog(parent, id, record, shell);
                            },
                            TakePlotDialogRecord,
                        });
    }
}

PlotClient::PlotClient(QtShell& shell, Workbench& wb) : m_shell(shell) {
    MainWindow& main = shell.mainWindow();
    m_view = new PlotView(wb);
    main.setClientWidget(m_view);
    m_poincare = std::make_unique<PoincareFrames>(m_view, wb.records().Poincare);
    PlotView* view = m_view;
    PoincareFrames* frames = m_poincare.get();
    shell.setPlotHandlers({
        [](PLOTDATA& pd) { return GetPointMemory(pd); },
        [](const double* data, PLOTDATA& pd) { Init3DPlot(data, pd); },
        [frames](POINCARE&) { frames->Poincare_init(); },
        [frames](POINCARE&) { frames->KillPoincare(); },
        [view] { view->refresh(); },
        [view](int item, bool on) { view->checkItem(item, on); },
    });
    RegisterPlotDialogs(shell.dialogs());
}

PlotClient::~PlotClient() {
    // The order matters: the handlers hold raw pointers to the view and the frames, and the frames
    // were built on the view, so each goes before what it uses.
    m_shell.setPlotHandlers({});
    m_poincare.reset();
    m_shell.mainWindow().setClientWidget(new QWidget);
    // The QPointer is null if the view was already deleted when the placeholder replaced it;
    // delete then does nothing.
    delete m_view.data();
}

}  // namespace kov
