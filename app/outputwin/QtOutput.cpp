/*
 * Lists the system's printers, reports a paper size for one and prints the plot page on it. Jobs
 * and queues marked pdfFile are handed to the PlotDevices base, the rest go through Qt's printer
 * classes. Queue name is the key that ties the calls together: queues() stores the printer name,
 * and firstForm() and print() look the printer up by it.
 */
#include "QtOutput.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace kov {

std::vector<PrinterQueue> QtOutput::queues() {
    const std::lock_guard lock(m_spoolerMutex);
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    std::vector<PrinterQueue> list;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        // The description is what users see; a printer without one shows its name instead.
        const QString comment = info.description().isEmpty() ? info.printerName()
                                                              : info.description();
        list.push_back({info.printerName().toStdString(), comment.toStdString(),
                        info.printerName() == defaultName, false});
    }
    return list;
}

std::optional<PageForm> QtOutput::firstForm(const PrinterQueue& queue) {
    if (queue.pdfFile) {
        return PlotDevices::firstForm(queue);
    }
    const std::lock_guard lock(m_spoolerMutex);
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(queue.name));
    const QList<QPageSize> sizes = info.supportedPageSizes();
    // Takes the first supported size, or the default size if the printer lists none. An A4 entry
    // gives 210 by 297 mm; an invalid size gives no form.
    const QPageSize size = sizes.isEmpty() ? info.defaultPageSize() : sizes.first();
    if (!size.isValid()) {
        return std::nullopt;
    }
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return PageForm{mm.width(), mm.height()};
}

bool QtOutput::print(const PrintJob& job) {
    if (job.queue.pdfFile) {
        return printPdf(job);
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QString::fromStdString(job.queue.name));
    printer.setCopyCount(job.copies);
    printer.setDocName(QString::fromStdString(job.documentName));
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Puts the painter's origin at the paper's corner instead of the printable area's.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    paintPage(painter, printer.resolution(), job);
    // end() finishes the job, so its result counts as the result of printing.
    return painter.end();
}

}  // namespace kov
