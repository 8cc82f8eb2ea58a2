#include "OffscreenOutput.h"

#include <QApplication>
#include <algorithm>
#include <cstdlib>

namespace kov {

void OffscreenOutput::startPlatform() {
    if (QCoreApplication::instance()) {
        return;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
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

void PaintPlotOutline(QPainter& painter, const PLOTDATA& pd, int cx, int cy) {
    painter.setPen(QPen(Qt::black, 0));
    const int marginX = cx / 10;
    const int marginY = cy / 10;
    painter.drawRect(marginX, marginY, cx - 2 * marginX, cy - 2 * marginY);
    QFont font = painter.font();
    font.setPixelSize(std::max(8, marginY / 3));
    painter.setFont(font);
    painter.drawText(QRect(0, 0, cx, marginY), Qt::AlignCenter,
                     QString::fromStdString(pd.PlotTitle));
}

}  // namespace kov
