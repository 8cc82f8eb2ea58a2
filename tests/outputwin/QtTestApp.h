#pragma once

#include <QApplication>
#include <cstdlib>

namespace kov::test {

// The one application object of the suite, on Qt's offscreen platform unless one is named.
inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "outputwin_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace kov::test
