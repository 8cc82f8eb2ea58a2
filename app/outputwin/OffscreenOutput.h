#pragma once

// The output devices of a program without windows (kovcli): Qt's offscreen platform, started
// at the first drawing, and no printer queues but the "PDF file" entry, so a batch run never
// prints on paper.

#include <memory>

#include "QtOutput.h"
#include "kov.h"

namespace kov {

class OffscreenOutput : public Output {
public:
    explicit OffscreenOutput(QtOutput::Paint paint) : m_devices(std::move(paint)) {}

    std::vector<PrinterQueue> queues() override { return {}; }
    std::optional<PageForm> firstForm(const PrinterQueue& queue) override;
    bool print(const PrintJob& job) override;
    SvgPicture svg(int cx, int cy) override;
    bool copySvg(const std::string& bytes) override;
    bool copyBitmap(int width, int height) override;

private:
    static void startPlatform();

    QtOutput m_devices;
};

// The paint callback of the output devices: the current plot drawn by PaintWindow, as the client
// view draws it. The core sets the size, the page offsets and Output around every call.
QtOutput::Paint CurrentPlotPainter(KOVRECORDS& records);

}  // namespace kov
