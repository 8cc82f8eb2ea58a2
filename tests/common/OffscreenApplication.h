#pragma once

#include <QtGlobal>
#include <string>

namespace kov::test {

// The one application of a test or benchmark binary that needs it before or outside the tests:
// made on first use on the offscreen platform and kept to the end of the process.
template <class App>
App& OffscreenApplication(const char* programName) {
    static std::string name = programName;
    static int argc = 1;
    static char* argv[] = {name.data(), nullptr};
    static App* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new App(argc, argv);
    }();
    return *app;
}

}  // namespace kov::test
