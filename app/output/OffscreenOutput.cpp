/*
 * Draws and copies plots without a window by making sure a Qt application exists before handing
 * each call to PlotDevices. An application already running is used as it is.
 */
#include "OffscreenOutput.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

#include "plot.h"

namespace kov {

void OffscreenOutput::startPlatform() {
    if (QCoreApplication::instance()) {
        return;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "kovcli";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends, as the one application object must.
    static const std::unique_ptr<QGuiApplication> app =
        std::make_unique<QGuiApplication>(argc, argv);
}

bool OffscreenOutput::print(const PrintJob& job) {
    if (!job.queue.pdfFile) {
        return false;
    }
    startPlatform();
    return PlotDevices::print(job);
}

SvgPicture OffscreenOutput::svg(int cx, int cy) {
    startPlatform();
    return PlotDevices::svg(cx, cy);
}

bool OffscreenOutput::copySvg(const std::string& bytes) {
    startPlatform();
    return PlotDevices::copySvg(bytes);
}

bool OffscreenOutput::copyBitmap(int width, int height) {
    startPlatform();
    return PlotDevices::copyBitmap(width, height);
}

// The callback holds a reference: records must outlive it, and each call draws the plot current at
// that moment.
PlotDevices::Paint CurrentPlotPainter(KOVRECORDS& records) {
    return [&records](QPainter& painter, int, int) {
        PaintWindow(painter, records.PaintFlag, records.PlotData, records);
    };
}

}  // namespace kov
