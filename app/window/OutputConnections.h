#pragma once

// The window program's plot output, macro windows, help and data exchange: the printer,
// clipboard and metafile devices drawing the current plot, the dialogs 1800, 3500 and 3800 in
// the dialog factory, the macro output window 3100, the help window behind every help request
// and the exchange server with the sibling editor's double click.

#include <filesystem>

#include "ExchangeServer.h"
#include "HelpBrowser.h"
#include "QtOutput.h"
#include "QtShell.h"
#include "RexxHost.h"
#include "RexxWindows.h"
#include "ThreadMailbox.h"
#include "Workbench.h"

namespace kov {

class OutputConnections {
public:
    // `programFolder`: where the help pages are looked for (FindHelpFolder); the exchange
    // server's calls run on the window thread through `windowThread`, which outlives this.
    OutputConnections(QtShell& shell, Workbench& wb, RexxHost& host, ThreadMailbox& windowThread,
                      const std::filesystem::path& programFolder);
    ~OutputConnections();
    OutputConnections(const OutputConnections&) = delete;
    OutputConnections& operator=(const OutputConnections&) = delete;

    QtOutput& output() { return m_output; }
    RexxOutputWindows& rexxWindows() { return m_rexxWindows; }
    HelpConnection& help() { return m_help; }
    bool exchangeServing() const { return m_exchange.serving(); }

private:
    Workbench& m_wb;
    RexxHost& m_host;
    QtShell& m_shell;
    ThreadMailbox& m_windowThread;
    QtOutput m_output;
    HelpConnection m_help;
    RexxOutputWindows m_rexxWindows;
    ExchangeServer m_exchange;
};

}  // namespace kov
