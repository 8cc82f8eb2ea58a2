#pragma once

// Printing, the clipboard, the SVG metafile and the raytracer scene of the current plot, and the
// logic of the "Page Setup" and "Print Screen" dialogs. The devices are behind Output; these
// functions do the bookkeeping around them.

#include <string>
#include <vector>

#include "Output.h"
#include "Shell.h"
#include "kov.h"

namespace kov {

// The page and the centred plot of a print, in hundredths of an inch.
struct PAGELAYOUT {
    int PageWidth = 0;
    int PageHeight = 0;
    int PlotWidth = 0;
    int PlotHeight = 0;
    int Pagexoffset = 0;
    int Pageyoffset = 0;
};

// The page of `form` and the plot of PlotxSize x PlotySize inches on it, turned with the page.
PAGELAYOUT PageLayout(const PageForm& form, double PlotxSize, double PlotySize);

// The queue list of "Print Screen" and PRINTSCREEN: the system's queues (the comment falls back
// to the name), then "PDF file", which is the application default when no queue is.
std::vector<PrinterQueue> PrinterQueues(Output& output);

// The list the macro host's PRINTSCREEN reads.
std::vector<PRQINFO3> PrinterQueueInfo(Output& output);

// The record "Print Screen" shows: every queue's comment, the last application default
// selected, and the copies.
PRINTDIALOG MakePrintDialog(const std::vector<PrinterQueue>& queues, const PRINTERSTRUCT& printer);

// Prints the current plot on queue PrinterNum of `queues` with CopiesNum copies; `pdfFile` is
// the target of the "PDF file" entry. Around the print PLOTDATA holds the plot size and the
// centring offsets with Output = 1; afterwards the sizes are restored and the offsets are 0/25.
// False when the queue does not exist, reports no form or the print failed.
bool PrintOutput(PLOTDATA& pd, Output& output, const PRINTERSTRUCT& printer,
                 const std::vector<PrinterQueue>& queues, const std::string& pdfFile);

// Flag 0: the current plot as SVG to the clipboard; Flag 1: to the file `name`, tagged with the
// extended attribute user.TYPE "Metafile" where the file system keeps one. Writes
// "metafile.txt" in the trace folder (TraceDir). False when no picture came or the file failed (the
// error alarm sounds then).
bool CreateMetaFile(PLOTDATA& pd, Output& output, int Flag, const std::string& name,
                    Shell& shell);

// The current plot as a bitmap two pixels narrower and lower than the client to the clipboard;
// nothing when a side would not be positive.
bool CreateBitmap(const PLOTDATA& pd, Output& output);

// A rectangle of the page preview in pixels, top-down: (x, y) is its upper left corner.
struct PREVIEWRECT {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    bool operator==(const PREVIEWRECT&) const = default;
};

// The logic of "Page Setup" (1800): height 1..9 (1801), width 1..7 (1802) inches to hundredths,
// the printer offset
// kept so that offset + height stays within the page, and the preview 1803 of an 8 x 11 inch
// page at 15 pixels per inch.
class PageSetupLogic {
public:
    static constexpr int kPixelsPerInch = 15;
    static constexpr int kPreviewWidth = 8 * kPixelsPerInch;
    static constexpr int kPreviewHeight = 11 * kPixelsPerInch;

    explicit PageSetupLogic(const PLOTDATA& pd);

    // A spin button changed: both values as they stand now.
    void change(double height, double width);
    // OK: the values into the dialog's copy of PLOTDATA.
    void apply(PLOTDATA& pd) const;

    double height() const { return m_height; }
    double width() const { return m_width; }
    int offset() const { return m_offset; }
    // The rectangle to clear in white and the one to fill with the diagonal pattern.
    PREVIEWRECT previous() const { return m_previous; }
    PREVIEWRECT current() const { return m_current; }

private:
    static PREVIEWRECT plotRect(double width, double height);

    double m_height;
    double m_width;
    int m_offset;
    PREVIEWRECT m_previous;
    PREVIEWRECT m_current;
};

}  // namespace kov
