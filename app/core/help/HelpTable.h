#pragma once

// The help table: which help panel belongs to each menu command, window and control, and where
// each panel lives among the HTML help pages.

#include <filesystem>
#include <span>
#include <string>

namespace kov {

// Panel numbers of the help menu's own pages.
inline constexpr int kHelpIndex = 0;
inline constexpr int kHelpGeneral = -1;
inline constexpr int kHelpUsing = -2;
inline constexpr int kHelpMacroReference = 37004;

// One help panel: a menu command's (command id) or a window's extended panel (window id).
struct HELPPANEL {
    int id;
    int panel;
    const char* title;
    const char* text;
};

// One window's help: its subtable, its extended panel and the controls of the subtable.
struct HELPWINDOW {
    int window;
    int subtable;
    int extendedPanel;
    const char* title;
    const char* text;
    std::span<const int> controls;  // all lead to controlPanel
    int controlPanel;
};

std::span<const HELPPANEL> HelpMenuPanels();
std::span<const HELPWINDOW> HelpWindows();

// The panel of a menu command; 0 when it has none.
int HelpPanelForCommand(int commandId);
// The panel of a control in a window (F1 on it), else the window's extended panel, else 0.
int HelpPanelForControl(int windowId, int controlId);

// F1 or a Help button on item `itemId` of window `windowId` (a menu command, a control): its
// panel, else the window's extended panel, else general help.
int HelpPanelForRequest(int windowId, int itemId);

// The page (and anchor) of a panel, relative to the help folder: "index.html",
// "general.html#31004", ...; an unknown panel shows general help.
std::string HelpPageFor(int panel);

// The folder of the help pages: $KOV_HELP when set, else the first of share/kovalin/help
// beside the program's folder (install tree) or above it (build tree) that holds index.html.
// Empty when there is none.
std::filesystem::path FindHelpFolder(const std::filesystem::path& programFolder);

}  // namespace kov
