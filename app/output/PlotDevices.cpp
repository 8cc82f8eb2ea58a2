/*
 * Renders the current plot to PDF, SVG, images and the clipboard through the one paint callback.
 * Each method prepares a device and its scale and then calls m_paint; print() and page() share
 * paintPage(), so the test image and the PDF have the same layout.
 */
#include "PlotDevices.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

namespace kov {

namespace {

// The resolution of a high-resolution PDF page.
constexpr int kPdfDotsPerInch = 1200;

}  // namespace

std::optional<PageForm> PlotDevices::firstForm(const PrinterQueue& queue) {
    if (!queue.pdfFile) {
        return std::nullopt;
    }
    const QSizeF mm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    return PageForm{mm.width(), mm.height()};
}

bool PlotDevices::print(const PrintJob& job) { return job.queue.pdfFile && printPdf(job); }

bool PlotDevices::printPdf(const PrintJob& job) const {
    const QString target = QString::fromStdString(job.pdfFile);
    const QString temp = target + ".part";
    bool ended = false;
    {
        // The inner block destroys the writer before the temporary file is removed or renamed.
        QPdfWriter writer(temp);
        writer.setResolution(kPdfDotsPerInch);
        writer.setTitle(QString::fromStdString(job.documentName));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer)) {
            return false;
        }
        paintPage(painter, writer.resolution(), job);
        ended = painter.end();
    }
    if (!ended) {
        QFile::remove(temp);
        return false;
    }
    // QFile::rename doesn't overwrite, so the old file has to go first. Until here a failed print
    // has left it untouched.
    QFile::remove(target);
    return QFile::rename(temp, target);
}

void PlotDevices::paintPage(QPainter& painter, double dotsPerInch, const PrintJob& job) const {
    // Painter units of 0.01 inch.
    const double scale = dotsPerInch / 100.0;
    // At 1200 dots per inch one unit becomes 12 dots.
    painter.scale(scale, scale);
    m_paint(painter, job.plotWidth, job.plotHeight);
}

QImage PlotDevices::page(const PrintJob& job, double dotsPerInch) const {
    const QSizeF inches = QPageSize(QPageSize::A4).size(QPageSize::Inch);
    // The cast drops fractions: at 50 dots per inch, 8.27 by 11.69 inches gives 413 by 584 pixels.
    QImage image(static_cast<int>(inches.width() * dotsPerInch),
                 static_cast<int>(inches.height() * dotsPerInch), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, dotsPerInch, job);
    return image;
}

SvgPicture PlotDevices::svg(int cx, int cy) {
    SvgPicture picture;
    QBuffer buffer;
    // The buffer is opened only for a positive size; otherwise the picture goes back with
    // deviceOpened false.
    picture.deviceOpened = cx > 0 && cy > 0 && buffer.open(QIODevice::WriteOnly);
    if (!picture.deviceOpened) {
        return picture;
    }
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(cx, cy));
    generator.setViewBox(QRect(0, 0, cx, cy));
    generator.setResolution(254);  // one unit is 0.1 mm
    generator.setTitle(QStringLiteral("Kovalin"));
    QPainter painter;
    picture.painterBegun = painter.begin(&generator);
    if (picture.painterBegun) {
        m_paint(painter, cx, cy);
        painter.end();
    }
    // Read after end(), when the generator has written the whole document to the buffer.
    picture.bytes = buffer.data().toStdString();
    return picture;
}

bool PlotDevices::copySvg(const std::string& bytes) {
    // The clipboard takes ownership in setMimeData, so data isn't deleted here.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/svg+xml"), QByteArray::fromStdString(bytes));
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

QImage PlotDevices::bitmap(int width, int height) const {
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the background must be filled before painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    m_paint(painter, width, height);
    return image;
}

bool PlotDevices::copyBitmap(int width, int height) {
    // An empty size leaves the clipboard as it was.
    if (width <= 0 || height <= 0) {
        return false;
    }
    QGuiApplication::clipboard()->setImage(bitmap(width, height));
    return true;
}

}  // namespace kov
