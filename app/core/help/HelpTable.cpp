/*
 * Leads from a help request to a page in two steps. HelpPanelForRequest turns a window and an item
 * into a panel number, searching the menu table and then the window table; HelpPageFor turns that
 * number into a file name, with an anchor where the panel has a section of its own. HelpMenuPanels
 * and HelpWindows hand out the same constant tables, so the general help page can carry the very
 * numbers the lookups return. FindHelpFolder stands apart and finds the folder to which the page
 * names are relative.
 */
#include "HelpTable.h"

#include <cstdlib>
#include <system_error>

namespace kov {

namespace {

// The lookups stop at the first match, so a command id or a panel number must occur only once
// here. The order of the rows does not matter to them, but it is the order of the sections on the
// general help page.
constexpr HELPPANEL kMenuPanels[] = {
    {101, 31001, "New", "Discards the series in memory and every result, after a confirmation."},
    {102, 31002, "Open Time Series",
     "Loads a series from an NLD file, a WAV sound file or a text table. A series whose length "
     "is not a power of two is shortened to the next lower power of two."},
    {103, 31003, "Save Time Series",
     "Saves the series and the results chosen in the Save dialog, as NLD or text files named "
     "after the series file."},
    {106, 31004, "Page Setup",
     "Sets the printed plot size in inches (height 1 to 9, width 1 to 7); the preview shows the "
     "plot on the page."},
    {107, 31005, "Print Screen",
     "Prints the current plot, centred on the page, on the chosen printer queue or into a PDF "
     "file."},
    {108, 31006, "Characteristic", "Shows the file name, length, dimension and sampling time."},
    {109, 31007, "Exit", "Closes the workbench; the window placement is kept for the next start."},
    {110, 31008, "About",
     "Shows the program name, its version and build date, the Qt and Regina REXX versions and "
     "the licence."},
    {112, 31009, "Export Figure",
     "Writes the current plot as PDF, SVG or PNG at a size in mm, inches or pixels, with a "
     "resolution and a text size; the preview shows the figure's proportions."},
    {202, 32001, "Copy as Bitmap", "Copies the current plot to the clipboard as a picture."},
    {201, 32002, "Copy as Metafile", "Copies the current plot to the clipboard as SVG."},
    {203, 32003, "Clear the Screen", "Clears the plot area."},
    {204, 32004, "Embedding Parameters",
     "Sets the delay and the embedding dimension used by the analyses that embed the series."},
    {205, 32005, "Calculate a Flow",
     "Integrates a three-dimensional flow given by formulas; the result replaces the series."},
    {206, 32006, "Calculate a Map", "Not available."},
    {207, 32007, "Startup Values", "Sets the start values of the flow integration."},
    {301, 33001, "Autocorrelation",
     "Computes the autocorrelation and the Fourier spectrum of every column."},
    {302, 33002, "SQ Autocorrelation",
     "Computes the quadratic autocorrelation; needs the autocorrelation."},
    {311, 33003, "Poincare Map", "Shows a Poincare section of the series or of the embedding."},
    {310, 33004, "Fill Factor",
     "Computes the fill factor of the embedding for a range of delays and dimensions."},
    {305, 33005, "Correlation Dimension",
     "Computes the correlation integral and the correlation dimension with the embedding in "
     "use."},
    {307, 33006, "Prediction Error",
     "Computes the prediction error and recommends the delay and the embedding dimension. "
     "Its key is Ctrl+Shift+P: Alt+P opens the Plot menu."},
    {308, 33007, "Mutual Information", "Computes the mutual information over a range of delays."},
    {309, 33008, "Singular Value Decomposition",
     "Computes the singular values of the embedded series."},
    {303, 33009, "Fourier Spectrum", "Computed together with the autocorrelation."},
    {314, 33010, "Wavelet Spectrum", "Computes the wavelet spectrum of every column."},
    {315, 33011, "Rank", "Rank transform of the series."},
    {316, 33012, "Lyapunov Exponents", "Estimates the Lyapunov exponents of the embedded series."},
    {317, 33013, "Kolmogorov Entropy", "Estimates the Kolmogorov entropy."},
    {318, 33014, "Lyapunov Convergence",
     "Repeats the Lyapunov estimate in sliding windows and paints its convergence."},
    {401, 34001, "Time Series", "Plots the columns of the series over time."},
    {406, 34002, "Phase Plot", "Plots one column of the series against another."},
    {411, 34003, "Real View of Time Series",
     "Shows the first three columns in a rotatable box (red-green stereo)."},
    {412, 34004, "Normal View of Time Series", "Shows the first three columns as a 3-D model."},
    {431, 34005, "Recurrence Plot", "Computes and shows the recurrence plot."},
    {413, 34006, "Autocorrelation", "Plots the autocorrelation of a column."},
    {434, 34007, "SQ Autocorrelation", "Plots the quadratic autocorrelation."},
    {418, 34008, "Fill Factor", "Plots the fill factor."},
    {429, 34009, "Prediction Error", "Plots the prediction error."},
    {433, 34010, "Correlation Integral", "Plots the correlation integral."},
    {432, 34011, "Correlation Dimension", "Plots the correlation dimension."},
    {425, 34012, "Mutual Information", "Plots the mutual information."},
    {428, 34013, "Singular Values", "Plots the singular values."},
    {420, 34014, "Wavelet Spectrum", "Plots the wavelet spectrum of a column."},
    {430, 34015, "Kolmogorov Entropy", "Plots the Kolmogorov entropy."},
    {426, 34016, "Fourier Spectrum", "Plots the Fourier spectrum."},
    {427, 34017, "Lyapunov Exponents", "Plots the Lyapunov exponents per iteration."},
    {437, 34018, "Lyapunov Convergence", "Shows the convergence picture of the Lyapunov estimate."},
    {440, 34019, "Normal View of Embedded", "Shows the embedded series as a 3-D model."},
    {435, 34020, "Real View of Embedded", "Shows the embedded series in a rotatable box."},
    {501, 35001, "Plot Settings", "Colour, marker, grids, line style and stereo colours."},
    {502, 35002, "3D Surface", "Sets the view angles of the 3-D views."},
    {503, 35003, "Trackball", "Rotates a 3-D view with the mouse."},
    {504, 35004, "Colors", "Not available."},
    {506, 35005, "Preferences", "Folders, the macro editor, the file filter and the highest "
                                "embedding dimension."},
    {507, 35006, "Perspective", "Sets the stereo offset and the viewing distance."},
    {615, 36001, "Rexx Program", "New, edit and start REXX macros."},
    {601, 36002, "Real Time", "Switches the real-time rotation of the 3-D views."},
    {604, 36003, "Zoom",
     "Enlarges the plot. Reset Zoom shows a curve or phase plot zoomed by a right or Shift drag "
     "or moved by a Ctrl or middle drag at its own ranges again."},
    {614, 36004, "Statistics", "Shows the run time of every analysis."},
    {616, 36005, "Raytracer Output",
     "Writes the 3-D view of the first three columns as a POV-Ray scene file."},
    {617, 36006, "Start", "Chooses a REXX macro (*.cmd, *.rex, *.rexx) and runs it."},
    {701, 37001, "Help Index", "The index of the help."},
    {702, 37002, "General Help", "Help on every menu command."},
    {703, 37003, "Using Help", "How to use the help window."},
    {704, 37004, "Macro Reference", "The macro functions."},
    {705, 37005, "Product Information", "Program name and version."},
};

// The control lists are arrays of their own at namespace scope because a window's entry holds only
// a span over them, and a span does not keep its elements alive.
constexpr int kSvdControls[] = {1256, 1257, 1258};
constexpr int kFillFactorControls[] = {1209, 1210, 1211, 1212, 1213};

// Rows without controls have controlPanel 0. That 0 is not returned, because the search finds no
// control to match and falls back to extendedPanel.
constexpr HELPWINDOW kWindows[] = {
    {1, 20000, 30000, "The main window",
     "The plot area shows the current plot; the three fields below it tell what is shown. A "
     "double click starts the series editor, or in a 3-D view opens the view angles.",
     {}, 0},
    {1255, 21000, 31000, "Singular Value Decomposition parameters",
     "Delay, embedding dimension and number of points of the singular value decomposition.",
     kSvdControls, 33008},
    {200, 22000, 32000, "The Edit menu", "Copying the plot, the flow generator and the embedding.",
     {}, 0},
    {300, 23000, 33000, "The Calculate menu", "The analyses; each runs as a job of its own.", {},
     0},
    {400, 24000, 34000, "The Plot menu", "Which series or result is plotted.", {}, 0},
    {500, 25000, 35000, "The Options menu", "How plots look and the preferences.", {}, 0},
    {600, 26000, 36000, "The Special menu", "Macros, zoom, statistics and the raytracer output.",
     {}, 0},
    {1214, 27000, 37000, "Fill Factor parameters",
     "Column, highest embedding dimension and percentage of points of the fill factor.",
     kFillFactorControls, 33004},
};

}  // namespace

// The spans stay valid for the whole run of the program, since both tables have static storage, so
// callers may keep them.
std::span<const HELPPANEL> HelpMenuPanels() { return kMenuPanels; }
std::span<const HELPWINDOW> HelpWindows() { return kWindows; }

int HelpPanelForCommand(int commandId) {
    for (const HELPPANEL& p : kMenuPanels) {
        if (p.id == commandId) {
            return p.panel;
        }
    }
    // 0 can stand for "no panel" because no row of the table has that panel number.
    return 0;
}

int HelpPanelForControl(int windowId, int controlId) {
    for (const HELPWINDOW& w : kWindows) {
        if (w.window != windowId) {
            continue;
        }
        for (int c : w.controls) {
            if (c == controlId) {
                return w.controlPanel;
            }
        }
        // The first row of the window settles the answer, and later rows are not looked at. In
        // window 1214, control 1210 gives 33004, and a number outside its list, such as 1299,
        // gives 37000. A window without a row gives 0.
        return w.extendedPanel;
    }
    return 0;
}

int HelpPanelForRequest(int windowId, int itemId) {
    // Commands are tried first and without regard to the window, so a control that shared its
    // number with a menu command would get the command's help. The controls listed above lie
    // between 1209 and 1258, clear of the commands from 101 to 705. Item 204 in window 200 gives
    // 32004 here, before the window is considered.
    if (const int panel = HelpPanelForCommand(itemId); panel != 0) {
        return panel;
    }
    if (const int panel = HelpPanelForControl(windowId, itemId); panel != 0) {
        return panel;
    }
    // A 0 must not leave this function: HelpPageFor takes 0 as kHelpIndex and would open the index
    // in place of general help.
    return kHelpGeneral;
}

std::string HelpPageFor(int panel) {
    if (panel == kHelpIndex) {
        return "index.html";
    }
    if (panel == kHelpUsing) {
        return "using.html";
    }
    // This test has to come before the search of the menu table, because 37004 is also the panel
    // of command 704 there and would otherwise give general.html#37004.
    if (panel == kHelpMacroReference) {
        return "reference.html";
    }
    // Only numbers found in the two tables get an anchor, because only their panels have a section
    // on the general page.
    for (const HELPPANEL& p : kMenuPanels) {
        if (p.panel == panel) {
            return "general.html#" + std::to_string(panel);
        }
    }
    for (const HELPWINDOW& w : kWindows) {
        if (w.extendedPanel == panel) {
            return "general.html#" + std::to_string(panel);
        }
    }
    // kHelpGeneral also ends here: it is -1, which no table holds, so the page opens at its top.
    return "general.html";
}

std::filesystem::path FindHelpFolder(const std::filesystem::path& programFolder) {
    auto holdsIndex = [](const std::filesystem::path& folder) {
        // The error code keeps a missing or unreadable folder from throwing; it simply counts as
        // one without an index.
        std::error_code ec;
        return std::filesystem::is_regular_file(folder / "index.html", ec);
    };
    // A folder named by KOV_HELP is final: if it has no index.html, the result is empty and the
    // folders below are not tried. A variable set to an empty text counts as not set.
    if (const char* named = std::getenv("KOV_HELP"); named && *named) {
        return holdsIndex(named) ? std::filesystem::path(named) : std::filesystem::path();
    }
    const std::filesystem::path share = std::filesystem::path("share") / "kovalin" / "help";
    // The nearest folder wins. For a program in /opt/kov/bin the search tries
    // /opt/kov/share/kovalin/help, then /opt/share/kovalin/help, then /share/kovalin/help. The
    // program folder should come without a trailing slash, since parent_path would then remove
    // just the slash and the search would start one level lower.
    for (const std::filesystem::path& folder :
         {programFolder.parent_path() / share, programFolder.parent_path().parent_path() / share,
          programFolder.parent_path().parent_path().parent_path() / share}) {
        if (holdsIndex(folder)) {
            return folder;
        }
    }
    return {};
}

}  // namespace kov
