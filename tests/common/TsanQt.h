#pragma once

// Under the thread sanitizer, the races Qt's uninstrumented thread pool shows are suppressed for
// this test binary and for the kovcli processes it starts (tsan-qt.supp).

#include <cstdlib>
#include <string>

#if defined(__SANITIZE_THREAD__)
extern "C" __attribute__((weak)) const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so.6\nrace:libQt6Gui.so.6\nrace:libQt6Widgets.so.6\n";
}
#endif

namespace kov::test {

inline void SuppressQtRacesInChildren() {
#if defined(__SANITIZE_THREAD__)
    if (const char* source = std::getenv("KOV_SOURCE_DIR")) {
        const std::string options =
            std::string("suppressions=") + source + "/tests/plot/tsan-qt.supp";
        setenv("TSAN_OPTIONS", options.c_str(), 0);
    }
#endif
}

}  // namespace kov::test
