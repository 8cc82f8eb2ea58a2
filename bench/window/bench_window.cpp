// The window program's message path: progress posts drained through the Qt event loop, and a
// whole offscreen run of an empty macro.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "OffscreenApplication.h"
#include "QtShell.h"
#include "WindowProgram.h"
#include "kovdefs.h"

namespace {

constexpr int kProgressWindow = 3000;  // the correlation dimension's window has a slider

// A job window whose every progress post moves the slider and asks for a repaint.
class ProgressSink : public kov::JobWindow {
public:
    int dialogId() const override { return kProgressWindow; }
    void handle(kov::Workbench& wb, const kov::Message& m) override {
        // The remainder keeps the slider between 0 and 100: post 250 sets it to 48.
        wb.shell().setProgress(kProgressWindow, static_cast<int>(m.mp1 % 101));
        wb.invalidate();
        ++handled;
    }
    long handled = 0;
};

// Counts the paint events of the widget it is installed on without consuming them.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        // The base class returns false, which lets the event go on to the widget.
        return QObject::eventFilter(watched, event);
    }
    long paints = 0;
};

QApplication& application() {
    return kov::test::OffscreenApplication<QApplication>("bench_window");
}

void BM_ProgressPostsThroughTheEventLoop(benchmark::State& state) {
    // Qt needs the application object before any widget exists, so this precedes the shell.
    application();
    const long posts = state.range(0);
    kov::QtShell shell(kov::Beeper::Output::Silent);
    kov::WindowProgram program(shell, {});
    auto sink = std::make_shared<ProgressSink>();
    program.workbench().registry().addWindow(sink);
    program.start({});
    shell.openWindow(kProgressWindow, "bench");
    PaintCounter counter;
    shell.mainWindow().clientWidget()->installEventFilter(&counter);
    long batches = 0;
    for (auto _ : state) {
        // handled is not reset between iterations, so the target is relative: with 100000 posts
        // the second iteration runs from 100000 to 200000.
        const long target = sink->handled + posts;
        std::thread worker([&program, posts] {
            for (long i = 0; i < posts; ++i) {
                program.workbench().queue().post({kProgressWindow, kov::WM_USER_PROGRESS, i, 0});
            }
        });
        // Ends only when every post has been handled one by one; merging or dropping posts in the
        // queue would keep this loop running.
        while (sink->handled < target) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            // processEvents does not wait here, so turns that found nothing to do are counted too.
            ++batches;
        }
        // A std::thread destroyed while still joinable ends the program, so the join belongs
        // inside the iteration.
        worker.join();
    }
    state.SetItemsProcessed(state.iterations() * posts);
    state.counters["paints"] = static_cast<double>(counter.paints);
    state.counters["loop_turns"] = static_cast<double>(batches);
}
BENCHMARK(BM_ProgressPostsThroughTheEventLoop)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_EmptyMacroRunOffscreen(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kov-bench-window";
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the macro is written out before
    // the command reads it.
    std::ofstream(dir / "empty.rex") << "/* */\n";
    // KOV_BINARY and KOV_EXAMPLES must be string literals, as they are joined to their neighbours
    // at compile time. The single quotes keep a path with spaces in one piece for the shell.
    const std::string command = "QT_QPA_PLATFORM=offscreen KOV_INI='" + (dir / "KOV.INI").string() +
                                "' '" KOV_BINARY "' --macro '" + (dir / "empty.rex").string() +
                                "' --exit '" KOV_EXAMPLES "/lorenz.nld' >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("kov --macro --exit failed (examples/lorenz.nld generated?)");
            break;
        }
    }
    std::filesystem::remove_all(dir);
}
// The work happens in a child process, whose processor time is not part of this thread's, so wall
// time is measured.
BENCHMARK(BM_EmptyMacroRunOffscreen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
