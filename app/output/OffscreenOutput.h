#pragma once

// The output devices of a program without windows (kovcli): Qt's offscreen platform, started
// at the first drawing, and no printer queues but the "PDF file" entry, so a batch run never
// prints on paper.

#include "PlotDevices.h"
#include "kov.h"

namespace kov {

class OffscreenOutput : public PlotDevices {
public:
    using PlotDevices::PlotDevices;

    bool print(const PrintJob& job) override;
    SvgPicture svg(int cx, int cy) override;
    bool copySvg(const std::string& bytes) override;
    bool copyBitmap(int width, int height) override;

private:
    static void startPlatform();
};

// The paint callback of the output devices: the current plot drawn by PaintWindow, as the client
// view draws it. The core sets the size, the page offsets and Output around every call.
PlotDevices::Paint CurrentPlotPainter(KOVRECORDS& records);

}  // namespace kov
