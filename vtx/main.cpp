// vtx: the heartbeat monitor. It listens to a heart signal (ALSA capture, or a recording with
// --source), marks the QRS complexes and shows the signal, the RR history and its delay plot.
#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "DesktopApplication.h"
#include "FileSource.h"
#include "KovVersion.h"
#include "TonePlayer.h"
#include "VtxArguments.h"
#include "VtxWindow.h"
#include "vtxdefs.h"
#ifdef KOV_HAVE_ALSA
#include "AlsaSource.h"
#endif

namespace {

// The capture device's name in the failure texts.
constexpr const char* kDeviceType = "Digital Audio";

// Returns null on failure, after the reason has gone to stderr and a beep has sounded; main then
// only has to test the pointer.
std::unique_ptr<vtx::BlockSource> OpenRecording(const vtx::VTXARGUMENTS& args,
                                                TonePlayer& beeper) {
    std::string reason;
    const auto pace = args.fast ? vtx::FileSource::Pace::Fast : vtx::FileSource::Pace::RealTime;
    std::unique_ptr<vtx::FileSource> source = vtx::FileSource::open(args.source, pace, reason);
    if (!source) {
        std::fprintf(stderr, "Unable to read the recording '%s': %s\n", args.source.c_str(),
                     reason.c_str());
        beeper.beep(100, 200);
    }
    return source;
}

std::unique_ptr<vtx::BlockSource> OpenDevice(const vtx::VTXARGUMENTS& args, TonePlayer& beeper) {
#ifdef KOV_HAVE_ALSA
    vtx::ALSAFAILURE failure;
    std::unique_ptr<vtx::AlsaSource> source = vtx::AlsaSource::open(args.device, failure);
    if (source) {
        return source;
    }
    // The step that failed selects the message on stdout. A Setup failure prints none there, but
    // its reason still reaches stderr below.
    switch (failure.step) {
        case vtx::ALSAFAILURE::Step::Open:
            std::printf("Unable to open the audio device '%s'.\n", kDeviceType);
            break;
        case vtx::ALSAFAILURE::Step::Setup:
            break;
        case vtx::ALSAFAILURE::Step::Record:
            std::printf("Unable to perform the playlist for device '%s'.\n", kDeviceType);
            break;
    }
    // stdout may be buffered, so it is flushed to keep its message ahead of the stderr line when
    // both go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "vtx: %s: %s\n", args.device.c_str(), failure.reason.c_str());
#else
    std::printf("Unable to open the audio device '%s'.\n", kDeviceType);
    std::fflush(stdout);
    std::fprintf(stderr, "vtx: %s: built without ALSA capture\n", args.device.c_str());
#endif
    beeper.beep(100, 200);
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::optional<vtx::VTXARGUMENTS> args = vtx::ParseVtxArguments(arguments);
    if (!args) {
        std::fputs(vtx::kVtxUsage, stderr);
        return 2;
    }
    if (args->help) {
        std::fputs(vtx::kVtxUsage, stdout);
        return 0;
    }
    if (args->version) {
        std::printf("vtx %s\n", kov::kVersion);
        return 0;
    }
    // A recording played once through fast is processed, not watched: it needs no display.
    if (args->fast && std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    if (!kov::DisplayAvailable()) {
        return kov::RefuseWithoutDisplay("vtx");
    }
    QApplication app(argc, argv);
    kov::IdentifyDesktopProgram(app, "vtx");
    // Qt hands the user's locale to the C library; numbers written to files and shown in texts
    // keep the decimal point whatever the locale.
    std::setlocale(LC_NUMERIC, "C");
    TonePlayer beeper;
    std::unique_ptr<vtx::BlockSource> source;
    try {
        source = args->source.empty() ? OpenDevice(*args, beeper) : OpenRecording(*args, beeper);
    } catch (const std::bad_alloc&) {
        std::printf("Unable to allocate memory for the wave buffer.\n");
        std::fflush(stdout);
        beeper.beep(100, 200);
    }
    if (!source) {
        return vtx::VtxWindow::kFailed;
    }
    vtx::VtxWindow window(*source, beeper);
    if (args->prefix) {
        window.monitor().setFilePrefix(*args->prefix);
    }
    if (args->start) {
        window.command(vtx::IDB_START);
    }
    if (args->record) {
        window.command(vtx::IDB_RECORD);
    }
    window.show();
    window.startCapture();
    app.exec();
    return window.exitStatus();
}
