#pragma once

// The plot's output devices on Qt Gui and Qt Svg: QImage and the clipboard, QSvgGenerator for
// the metafile and QPdfWriter for the "PDF file" entry. No printer queue: a print to anything but
// the PDF file fails (QtOutput in the window program adds the system's queues). The paint callback
// draws the current plot onto whatever device it is given, at cx x cy of the painter's units.

#include <QImage>
#include <QPainter>
#include <functional>

#include "Output.h"

namespace kov {

class PlotDevices : public Output {
public:
    using Paint = std::function<void(QPainter&, int cx, int cy)>;

    explicit PlotDevices(Paint paint) : m_paint(std::move(paint)) {}

    std::vector<PrinterQueue> queues() override { return {}; }
    // A4 for the PDF file; none for a queue.
    std::optional<PageForm> firstForm(const PrinterQueue& queue) override;
    bool print(const PrintJob& job) override;
    SvgPicture svg(int cx, int cy) override;
    bool copySvg(const std::string& bytes) override;
    bool copyBitmap(int width, int height) override;

    // The bitmap copyBitmap puts on the clipboard, without the clipboard.
    QImage bitmap(int width, int height) const;
    // The A4 page print() sends, drawn into an image of `dotsPerInch`.
    QImage page(const PrintJob& job, double dotsPerInch) const;

protected:
    // Draws the plot of `job` on a page whose painter starts at the sheet's corner.
    void paintPage(QPainter& painter, double dotsPerInch, const PrintJob& job) const;
    // One A4 page into job.pdfFile, written under a temporary name and renamed when complete.
    bool printPdf(const PrintJob& job) const;

private:
    Paint m_paint;
};

}  // namespace kov
