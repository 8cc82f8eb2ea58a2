#pragma once

// The output devices of the plot: printer queues, the clipboard and the SVG metafile. The core
// prepares PLOTDATA (size, offsets, Output = 1) around every call; an implementation draws the
// current plot through its paint routine onto the device. The window layer implements it with
// QPrinter, QImage and QSvgGenerator; RecordingOutput serves tests and headless runs.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kov {

// One printer queue of the system in the order the system lists them.
struct PrinterQueue {
    std::string name;     // the queue's name; empty for the workbench's own "PDF file" entry
    std::string comment;  // what the queue list shows
    bool appDefault = false;
    bool pdfFile = false;  // prints into the file PrintJob::pdfFile
};

// A form (sheet) of a printer, in millimetres.
struct PageForm {
    double widthMm = 0.0;
    double heightMm = 0.0;
};

// Everything one print needs. The page and the plot are in hundredths of an inch (the painter's
// unit); the plot lies at PLOTDATA's page offsets.
struct PrintJob {
    PrinterQueue queue;
    std::string pdfFile;  // the target when queue.pdfFile is set
    int copies = 1;
    std::string documentName;  // "Time.spl"
    std::string form;          // the spooler parameter "FORM=A4"
    int pageWidth = 0;
    int pageHeight = 0;
    int plotWidth = 0;
    int plotHeight = 0;
};

// A picture drawn into an SVG generator; deviceOpened false: the generator could not be set
// up; painterBegun false: the painter could not begin on it.
struct SvgPicture {
    bool deviceOpened = false;
    bool painterBegun = false;
    std::string bytes;
};

class Output {
public:
    virtual ~Output() = default;
    // The system's printer queues; may be called from any thread.
    virtual std::vector<PrinterQueue> queues() = 0;
    // The first form the printer reports; none when it reports none.
    virtual std::optional<PageForm> firstForm(const PrinterQueue& queue) = 0;
    // Prints one document of the current plot. False when the device or painter failed.
    virtual bool print(const PrintJob& job) = 0;
    // The current plot as SVG of cx x cy units of 0.1 mm (254 dpi).
    virtual SvgPicture svg(int cx, int cy) = 0;
    // Puts an SVG picture on the clipboard as image/svg+xml.
    virtual bool copySvg(const std::string& bytes) = 0;
    // Draws the current plot into a bitmap of width x height pixels and puts it on the
    // clipboard.
    virtual bool copyBitmap(int width, int height) = 0;
};

// An output without devices: answers from its settings and records every call.
class RecordingOutput : public Output {
public:
    struct Call {
        std::string kind;  // "print", "svg", "copySvg", "copyBitmap"
        int a = 0;         // svg/bitmap: width; print: copies
        int b = 0;         // svg/bitmap: height
        PrintJob job;      // print only
        std::string bytes; // copySvg only
    };

    std::vector<PrinterQueue> queues() override;
    std::optional<PageForm> firstForm(const PrinterQueue& queue) override;
    bool print(const PrintJob& job) override;
    SvgPicture svg(int cx, int cy) override;
    bool copySvg(const std::string& bytes) override;
    bool copyBitmap(int width, int height) override;

    void setQueues(std::vector<PrinterQueue> queues);
    // The form every queue reports (A4 portrait unless set); none: no form.
    void setForm(std::optional<PageForm> form) { m_form = form; }
    void setPrintResult(bool ok) { m_printOk = ok; }
    void setSvg(SvgPicture picture) { m_svg = std::move(picture); }
    // Runs inside print/svg/copyBitmap as the paint would, to look at the records then.
    void onPaint(std::function<void()> paint) { m_paint = std::move(paint); }

    const std::vector<Call>& calls() const { return m_calls; }

private:
    void paint() const;

    std::mutex m_queueMutex;
    std::vector<PrinterQueue> m_queues;
    std::optional<PageForm> m_form = PageForm{210.0, 297.0};
    bool m_printOk = true;
    SvgPicture m_svg{true, true, "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n"};
    std::function<void()> m_paint;
    std::vector<Call> m_calls;
};

}  // namespace kov
