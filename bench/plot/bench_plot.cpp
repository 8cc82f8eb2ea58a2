// Plot drawing at 1600 x 1000 logical pixels, ratio 2, into a QImage: the Lorenz series as a
// curve and a phase plot, the 3-D views, the recurrence picture; and the size of the SVG of
// the long curve.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdlib>
#include <memory>

#include "LorenzEuler.h"
#include "Preferences.h"
#include "plot.h"

namespace {

// Measures repeated PaintWindow calls on prepared records. A Scene fills the records with a Lorenz
// series outside the timed loop, the benchmark then sets the selectors in PlotData, and each
// iteration paints through a fresh painter. The raster benchmarks share one static canvas, while
// the SVG benchmark paints into a memory buffer and reports its size.
struct Scene {
    std::unique_ptr<kov::KOVRECORDS> rec = std::make_unique<kov::KOVRECORDS>();
    explicit Scene(int rows) {
        kov::PrefInit(rec->Pref);
        const std::vector<double> v = kov::test::LorenzEuler(rows, 0.002);
        rec->Store.Pts.TSMatrix = kov::AllocateBlock(v.size());
        std::copy(v.begin(), v.end(), rec->Store.Pts.TSMatrix->data());
        rec->Store.Header.Size = rows;
        rec->Store.Header.ndim = 3;
        kov::PLOTDATA& pd = rec->PlotData;
        // Matches the canvas in logical pixels: 3200 / 2 = 1600 and 2000 / 2 = 1000.
        pd.cxClient = 1600;
        pd.cyClient = 1000;
        kov::GetPointMemory(pd);
        kov::Init3DPlot(v.data(), pd);
    }
};

QImage& canvas() {
    // Static, so the 3200 * 2000 * 4 = 25.6 million bytes are allocated once and not in every
    // iteration.
    static QImage img(3200, 2000, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2.0);
    return img;
}

void paint(benchmark::State& state, int flag, int witch, int fkt, int rows) {
    Scene scene(rows);
    scene.rec->PlotData.Witch = witch;
    scene.rec->PlotData.PlotFkt_ID = fkt;
    scene.rec->PlotData.plot_idd = 2;
    for (auto _ : state) {
        QImage& img = canvas();
        // Without clearing, each pass would draw over the previous picture; the fill is part of
        // the measured time.
        img.fill(Qt::white);
        // The painter is destroyed at the end of each iteration, which ends painting before the
        // next one opens on the same image.
        QPainter p(&img);
        kov::PaintWindow(p, flag, scene.rec->PlotData, *scene.rec);
    }
}

void BM_Curve(benchmark::State& s) { paint(s, 1, 1, 1, static_cast<int>(s.range(0))); }
void BM_Phase(benchmark::State& s) { paint(s, 2, 2, 1, static_cast<int>(s.range(0))); }
// Both 3-D benchmarks use paint flag 3 and function 0; only Witch, 3 or 4, tells them apart.
void BM_StereoBox(benchmark::State& s) { paint(s, 3, 3, 0, static_cast<int>(s.range(0))); }
void BM_ModelView(benchmark::State& s) { paint(s, 3, 4, 0, static_cast<int>(s.range(0))); }

void BM_Recurrence(benchmark::State& state) {
    Scene scene(16);
    kov::RECUR& r = scene.rec->Recur;
    r.x_size = r.y_size = 2008;
    r.rgb2 = kov::RecurPalette();
    r.image.resize(2008u * 2008u);
    // Since 7919 % 64 is 47, the values run 0, 47, 30, ...: neighbouring pels differ and all 64
    // values occur.
    for (std::size_t i = 0; i < r.image.size(); ++i)
        r.image[i] = static_cast<std::uint8_t>((i * 7919u) % 64u);
    r.Crtl = 2;
    scene.rec->PlotData.PlotFkt_ID = 9;
    const bool cached = state.range(0) == 1;
    for (auto _ : state) {
        // With argument 0 one pel changes before each paint, so consecutive pictures are never
        // equal; with argument 1 the same picture is painted repeatedly.
        if (!cached) {
            r.image[0] =
                static_cast<std::uint8_t>((r.image[0] + 1) % 64);  // a new picture each time
        }
        QImage& img = canvas();
        QPainter p(&img);
        kov::PaintWindow(p, 2, scene.rec->PlotData, *scene.rec);
    }
}

// Bytes of the SVG of one view. Args: log2 of the rows, paint flag (1 curve, 2 phase, 3 the
// 3-D box).
void BM_SvgBytes(benchmark::State& state) {
    Scene scene(1 << state.range(0));
    const int flag = static_cast<int>(state.range(1));
    scene.rec->PlotData.Witch = flag;
    // Uses the same selectors as the raster benchmarks: function 0 for the 3-D box, 1 for the
    // curve and the phase plot.
    scene.rec->PlotData.PlotFkt_ID = flag == 3 ? 0 : 1;
    scene.rec->PlotData.plot_idd = 2;
    qint64 bytes = 0;
    for (auto _ : state) {
        // A new buffer per iteration keeps the count to one document instead of a running total.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(1600, 1000));
        // The view box equals the size, so one drawing unit is one pixel, as the scene's client
        // size expects.
        svg.setViewBox(QRect(0, 0, 1600, 1000));
        QPainter p(&svg);
        kov::PaintWindow(p, flag, scene.rec->PlotData, *scene.rec);
        // Qt's SVG generator writes its document when painting ends, so the buffer's size is
        // complete only after this call.
        p.end();
        bytes = buffer.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

// Wall time, and CPU time summed over every thread (the rasteriser works on all cores).
BENCHMARK(BM_Curve)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_Phase)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_StereoBox)
    ->Arg(1 << 16)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_ModelView)
    ->Arg(1 << 16)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_Recurrence)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The result is a size, not a time, so a single iteration is enough.
BENCHMARK(BM_SvgBytes)
    ->ArgNames({"log2n", "view"})
    ->Args({20, 1})
    ->Args({22, 2})
    ->Args({22, 3})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The 1 overrides any platform set by the caller, and it must come before the application
    // object, which reads it.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Discards Qt's messages; installed first so that those from start-up are dropped too.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
