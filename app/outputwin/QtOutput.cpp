#include "QtOutput.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSvgGenerator>

namespace kov {

std::vector<PrinterQueue> QtOutput::queues() {
    const std::lock_guard lock(m_spoolerMutex);
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    std::vector<PrinterQueue> list;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        const QString comment = info.description().isEmpty() ? info.printerName()
                                                              : info.description();
        list.push_back({info.printerName().toStdString(), comment.toStdString(),
                        info.printerName() == defaultName, false});
    }
    return list;
}

std::optional<PageForm> QtOutput::firstForm(const PrinterQueue& queue) {
    QPageSize size(QPageSize::A4);
    if (!queue.pdfFile) {
        const std::lock_guard lock(m_spoolerMutex);
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(queue.name));
        const QList<QPageSize> sizes = info.supportedPageSizes();
        size = sizes.isEmpty() ? info.defaultPageSize() : sizes.first();
        if (!size.isValid()) {
            return std::nullopt;
        }
    }
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return PageForm{mm.width(), mm.height()};
}

bool QtOutput::print(const PrintJob& job) {
    QPrinter printer(QPrinter::HighResolution);
    const QString target = QString::fromStdString(job.pdfFile);
    const QString temp = target + ".part";
    if (job.queue.pdfFile) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(temp);
    } else {
        printer.setPrinterName(QString::fromStdString(job.queue.name));
    }
    printer.setCopyCount(job.copies);
    printer.setDocName(QString::fromStdString(job.documentName));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    paintPage(painter, printer.resolution(), job);
    const bool ended = painter.end();
    if (!job.queue.pdfFile) {
        return ended;
    }
    if (!ended) {
        QFile::remove(temp);
        return false;
    }
    QFile::remove(target);
    return QFile::rename(temp, target);
}

void QtOutput::paintPage(QPainter& painter, double dotsPerInch, const PrintJob& job) const {
    // Painter units of 0.01 inch.
    const double scale = dotsPerInch / 100.0;
    painter.scale(scale, scale);
    m_paint(painter, job.plotWidth, job.plotHeight);
}

QImage QtOutput::page(const PrintJob& job, double dotsPerInch) const {
    const QSizeF inches = QPageSize(QPageSize::A4).size(QPageSize::Inch);
    QImage image(static_cast<int>(inches.width() * dotsPerInch),
                 static_cast<int>(inches.height() * dotsPerInch), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, dotsPerInch, job);
    return image;
}

SvgPicture QtOutput::svg(int cx, int cy) {
    SvgPicture picture;
    QBuffer buffer;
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
    picture.bytes = buffer.data().toStdString();
    return picture;
}

bool QtOutput::copySvg(const std::string& bytes) {
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/svg+xml"), QByteArray::fromStdString(bytes));
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

QImage QtOutput::bitmap(int width, int height) const {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    m_paint(painter, width, height);
    return image;
}

bool QtOutput::copyBitmap(int width, int height) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    QGuiApplication::clipboard()->setImage(bitmap(width, height));
    return true;
}

}  // namespace kov
