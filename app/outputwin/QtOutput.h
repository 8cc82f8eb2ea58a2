#pragma once

// The plot's output devices on Qt: printer queues and QPrinter (a PDF file for the "PDF file"
// entry), QSvgGenerator for the metafile, QImage and the clipboard. The paint callback draws the
// current plot onto whatever device it is given, at cx x cy of the painter's units.

#include <QPainter>
#include <functional>
#include <mutex>

#include "Output.h"

namespace kov {

class QtOutput : public Output {
public:
    using Paint = std::function<void(QPainter&, int cx, int cy)>;

    explicit QtOutput(Paint paint) : m_paint(std::move(paint)) {}

    std::vector<PrinterQueue> queues() override;
    std::optional<PageForm> firstForm(const PrinterQueue& queue) override;
    bool print(const PrintJob& job) override;
    SvgPicture svg(int cx, int cy) override;
    bool copySvg(const std::string& bytes) override;
    bool copyBitmap(int width, int height) override;

    // The bitmap copyBitmap puts on the clipboard, without the clipboard.
    QImage bitmap(int width, int height) const;
    // The A4 page print() sends, drawn into an image of `dotsPerInch`.
    QImage page(const PrintJob& job, double dotsPerInch) const;


private:
    void paintPage(QPainter& painter, double dotsPerInch, const PrintJob& job) const;

    Paint m_paint;
    std::mutex m_spoolerMutex;  // the macro thread lists the queues too
};

}  // namespace kov
