#pragma once

class QGuiApplication;

namespace kov {

// Whether the window system plugin has a display to use: a platform named outright
// (QT_QPA_PLATFORM other than xcb or wayland), a Wayland display, or an X display whose local
// socket exists (a remote one is taken on trust).
bool DisplayAvailable();

// Prints "PROGRAM: no display: set DISPLAY or use QT_QPA_PLATFORM=offscreen" on standard error
// and returns the exit status 1.
int RefuseWithoutDisplay(const char* program);

// Names the running window program for the desktop: organisation, application name and the
// desktop entry org.kovalin.PROGRAM, which is also the window class (WM_CLASS, the Wayland app
// id) the desktop matches to the launcher, and the window icon of that name from the icon theme.
void IdentifyDesktopProgram(QGuiApplication& app, const char* program);

}  // namespace kov
