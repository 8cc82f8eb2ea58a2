/*
 * Passes output requests on to QtOutput in a program that has no windows. Drawing and copying
 * first call startPlatform(), which leaves an application object that already exists as it is.
 * Asking for a form does not start it.
 */
#include "OffscreenOutput.h"

#include <QApplication>
#include <cstdlib>

#include "plot.h"

namespace kov {

void OffscreenOutput::startPlatform() {
    if (QCoreApplication::instance()) {
        return;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Static because QApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "kovcli";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends, as the one application object must.
    static const std::unique_ptr<QApplication> app = std::make_unique<QApplication>(argc, argv);
}

std::optional<PageForm> OffscreenOutput::firstForm(const PrinterQueue& queue) {
    return queue.pdfFile ? m_devices.firstForm(queue) : std::nullopt;
}

bool OffscreenOutput::print(const PrintJob& job) {
    if (!job.queue.pdfFile) {
        return false;
    }
    startPlatform();
    return m_devices.print(job);
}

SvgPicture OffscreenOutput::svg(int cx, int cy) {
    startPlatform();
    return m_devices.svg(cx, cy);
}

bool OffscreenOutput::copySvg(const std::string& bytes) {
    startPlatform();
    return m_devices.copySvg(bytes);
}

bool OffscreenOutput::copyBitmap(int width, int height) {
    startPlatform();
    return m_devices.copyBitmap(width, height);
}

// Holds the records by reference: they must outlive the returned function, and each call draws
// their state at that time.
QtOutput::Paint CurrentPlotPainter(KOVRECORDS& records) {
    return [&records](QPainter& painter, int, int) {
        PaintWindow(painter, records.PaintFlag, records.PlotData, records);
    };
}

}  // namespace kov
