/*
 * Paints one figure to a PDF page or a PNG image, chosen by the suffix without regard to case.
 * Both branches set up the device, let BeginFigure scale and whiten it, and then run the same
 * paint callback.
 */
#include "FigureExport.h"

#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <cmath>

namespace kov {

void BeginFigure(QPainter& p, const FigureLayout& layout, double pixelsPerUnit) {
    p.scale(pixelsPerUnit, pixelsPerUnit);
    p.fillRect(QRectF(QPointF(0, 0), layout.units), Qt::white);
}

bool WriteFigureFile(const QString& file, const FigureSize& size, const FigureLayout& layout,
                     const std::function<void(QPainter&, bool print)>& paint) {
    if (file.endsWith(".pdf", Qt::CaseInsensitive)) {
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(QSizeF(size.widthMm, size.heightMm), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(1200);
        QPainter p(&writer);
        // At 1200 dots per inch a point is 1200 / 72, about 16.7 device units.
        BeginFigure(p, layout, writer.resolution() / 72.0);
        paint(p, true);
        return p.end();
    }
    if (file.endsWith(".png", Qt::CaseInsensitive)) {
        QImage img(layout.pixels, QImage::Format_ARGB32_Premultiplied);
        // An inch is 0.0254 m, so 300 dpi is stored as 11811 dots per metre.
        const int dotsPerMetre = static_cast<int>(std::lround(size.dpi / 0.0254));
        img.setDotsPerMeterX(dotsPerMetre);
        img.setDotsPerMeterY(dotsPerMetre);
        img.fill(Qt::white);
        QPainter p(&img);
        BeginFigure(p, layout, layout.scale);
        paint(p, false);
        // The painter must let go of the image before it is saved.
        p.end();
        return img.save(file, "PNG");
    }
    return false;
}

}  // namespace kov
