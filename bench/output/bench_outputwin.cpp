// The SVG and PDF of a 2^22-value curve drawn at device resolution (the column minimum and
// maximum per device pixel, as the plot routines draw long curves), and 100,000 SAY lines into
// the macro output window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "OffscreenOutput.h"
#include "QtOutput.h"
#include "RexxWindows.h"

namespace {

// Times two export paths and the macro output window. The SVG and PDF benchmarks hand the same
// drawing callback to an output object, and the callback reads one sample vector that is built on
// first use and then shared. The third benchmark pushes lines through a text buffer and a message
// handler while Qt events are pumped now and then.
const std::vector<double>& curve() {
    static const std::vector<double> values = [] {
        std::vector<double> v(std::size_t{1} << 22);
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i] = std::sin(0.0001 * static_cast<double>(i)) + 0.1 * std::sin(0.37 * i);
        }
        return v;
    }();
    return values;
}

// One vertical stroke per device column from the column's minimum to its maximum.
void paintCurve(QPainter& p, int cx, int cy) {
    const std::vector<double>& v = curve();
    // A width of 8000 gives 4194304 / 8000 = 524.288 samples per column, so column 0 covers 0 to
    // 523 and column 1 starts at 524.
    const double perColumn = static_cast<double>(v.size()) / cx;
    QPainterPath path;
    for (int x = 0; x < cx; ++x) {
        const auto first = static_cast<std::size_t>(x * perColumn);
        const auto last = std::min(v.size(), static_cast<std::size_t>((x + 1) * perColumn));
        // Seeding from the first sample keeps both bounds valid even when rounding leaves the
        // column's range empty.
        double lo = v[first];
        double hi = v[first];
        for (std::size_t i = first; i < last; ++i) {
            lo = std::min(lo, v[i]);
            hi = std::max(hi, v[i]);
        }
        // Samples stay within 1.1 of zero, so mapping 1.2 to the top and -1.2 to cy leaves a
        // margin; at cy 6000 a value of 1.1 lands at y 250.
        path.moveTo(x, (1.2 - hi) / 2.4 * cy);
        path.lineTo(x, (1.2 - lo) / 2.4 * cy);
    }
    p.drawPath(path);
}

void BM_CurveSvg(benchmark::State& state) {
    kov::QtOutput out(paintCurve);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = out.svg(8000, 6000).bytes.size();
    }
    state.counters["svg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CurveSvg)->Unit(benchmark::kMillisecond);

void BM_CurvePdf(benchmark::State& state) {
    kov::OffscreenOutput out(paintCurve);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "kov-bench.pdf";
    kov::PrintJob job;
    job.queue.pdfFile = true;
    job.pdfFile = file.string();
    job.plotWidth = 600;
    job.plotHeight = 400;
    for (auto _ : state) {
        out.print(job);
    }
    // The size has to be read before the file is removed; it describes the last iteration's
    // output.
    state.counters["pdf_bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_CurvePdf)->Unit(benchmark::kMillisecond);

void BM_SayLines(benchmark::State& state) {
    for (auto _ : state) {
        kov::REXXSTRUCT rexx;
        kov::EventSemaphore hevMle;
        kov::RexxOutputSlot slot(rexx, hevMle);
        slot.open({177, 10, 40, 14}, {});
        kov::RexxOutputDialog dialog(*slot.window());
        dialog.show();
        for (int i = 0; i < 100000; ++i) {
            std::snprintf(rexx.MleText, kov::kRexxTextSize, "line %d of the macro's output\n", i);
            // The message carries only zeros besides its ids, so each line is handed over before
            // the next one overwrites MleText.
            dialog.handle({kov::kRexxOutputWindow, kov::kRexxMsgAppend, 0, 0});
            if (i % 1000 == 0) {
                QCoreApplication::processEvents();
            }
        }
        // Drains what is still pending, so that work counts in the measured time.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_SayLines)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform while this object is constructed, so the variable is set first; the 0
    // keeps a value the caller already set.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
