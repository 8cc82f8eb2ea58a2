/*
 * Judges from environment variables and the local X socket whether a window could open, prints the
 * refusal when not, and gives a running application its desktop names. DisplayAvailable and
 * RefuseWithoutDisplay use no Qt object, so both can run before the QGuiApplication that
 * IdentifyDesktopProgram takes exists.
 */
#include "DesktopApplication.h"

#include <sys/stat.h>

#include <QGuiApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kov {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

bool DisplayAvailable() {
    const std::string named = Environment("QT_QPA_PLATFORM");
    if (!named.empty() && !named.starts_with("xcb") && !named.starts_with("wayland")) {
        return true;
    }
    // An xcb platform rules Wayland out even when WAYLAND_DISPLAY is set; DISPLAY then decides.
    if (!Environment("WAYLAND_DISPLAY").empty() && !named.starts_with("xcb")) {
        return true;
    }
    const std::string display = Environment("DISPLAY");
    if (display.empty()) {
        return false;
    }
    if (display.front() != ':') {
        return true;
    }
    // For ":0.1" the dot is at 2, so one character is taken: "0". Without a dot, npos - 1 is still
    // large enough to reach the end.
    const std::string number = display.substr(1, display.find('.') - 1);
    struct stat st {};
    return stat(("/tmp/.X11-unix/X" + number).c_str(), &st) == 0;
}

int RefuseWithoutDisplay(const char* program) {
    std::fprintf(stderr, "%s: no display: set DISPLAY or use QT_QPA_PLATFORM=offscreen\n", program);
    return 1;
}

void IdentifyDesktopProgram(QGuiApplication& app, const char* program) {
    const QString id = QStringLiteral("org.kovalin.") + QString::fromUtf8(program);
    QGuiApplication::setOrganizationName(QStringLiteral("Kovalin"));
    QGuiApplication::setOrganizationDomain(QStringLiteral("kovalin.org"));
    // The window class is the application name on X11; the desktop file name is the app id on
    // Wayland. Both are the desktop entry's id.
    QGuiApplication::setApplicationName(id);
    QGuiApplication::setDesktopFileName(id);
    app.setWindowIcon(QIcon::fromTheme(id));
}

}  // namespace kov
