#pragma once

#include <QString>
#include <QtGlobal>
#include <string>

namespace kov::test {

// The one application of a test or benchmark binary that needs it before or outside the tests:
// made on first use on the offscreen platform (or the one KOV_TEST_QPA names, xcb for
// screenshots) and kept to the end of the process.
template <class App>
App& OffscreenApplication(const char* programName) {
    static std::string name = programName;
    static int argc = 1;
    static char* argv[] = {name.data(), nullptr};
    static App* app = [] {
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("KOV_TEST_QPA", "offscreen").toUtf8());
        return new App(argc, argv);
    }();
    return *app;
}

}  // namespace kov::test
