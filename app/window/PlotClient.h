#pragma once

#include <QPointer>
#include <memory>

#include "PlotView.h"
#include "PoincareFrames.h"
#include "QtShell.h"
#include "Workbench.h"

namespace kov {

// The plot library in the main window: the plot view as the client, the Poincare frames tiled
// inside it, the shell's plot calls, repaints and pop-up marks routed to them, and the plot
// dialogs in the shell's dialog factory.
class PlotClient {
public:
    PlotClient(QtShell& shell, Workbench& wb);
    // The view goes before the workbench it draws: a placeholder takes its place.
    ~PlotClient();

    PlotView& view() { return *m_view; }
    PoincareFrames& poincare() { return *m_poincare; }

private:
    QtShell& m_shell;
    QPointer<PlotView> m_view;
    std::unique_ptr<PoincareFrames> m_poincare;
};

// Dialogs 1161, 1178, 1400, 1900 and 3201 of the plot library.
void RegisterPlotDialogs(DialogFactory& factory);

}  // namespace kov
