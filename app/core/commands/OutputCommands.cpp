/*
 * Sends the current plot out of the program: to a printer queue or PDF file, as SVG or bitmap to
 * the clipboard, as SVG to a file, or as a raytracer scene. Print, SVG and bitmap handlers first
 * get a device from plotOutput(), take their parameters from a dialog or the macro record, and
 * call PrintOutput, CreateMetaFile or CreateBitmap; the raytracer handler reads the series
 * directly instead. Printing and SVG set Output in the shared PLOTDATA to 1 just for the device
 * call. The Page Setup logic stands apart and keeps its own copies of the values until apply().
 */
#include "OutputCommands.h"

#include <sys/xattr.h>

#include <cmath>
#include <cstdlib>
#include <utility>

#include "AtomicFile.h"
#include "CommandTable.h"
#include "DataDir.h"
#include "PlotRenderCube.h"
#include "Workbench.h"

namespace kov {

// A hundredth of an inch is 0.254 mm, so a 210 x 297 mm form becomes 826 x 1169 after truncation.
// On that portrait page a plot of 7 x 5 inches is 700 x 500, with offsets (826 - 700) / 2 = 63 and
// (1169 - 500) / 2 = 334. On a landscape or square page the plot's sides are swapped. A plot
// larger than the page gets negative offsets.
PAGELAYOUT PageLayout(const PageForm& form, double PlotxSize, double PlotySize) {
    PAGELAYOUT p;
    const float width = static_cast<float>(form.widthMm / 0.254);
    const float height = static_cast<float>(form.heightMm / 0.254);
    p.PageWidth = static_cast<int>(width);
    p.PageHeight = static_cast<int>(height);
    const bool portrait = p.PageWidth < p.PageHeight;
    p.PlotWidth = static_cast<int>(std::lround(100 * (portrait ? PlotxSize : PlotySize)));
    p.PlotHeight = static_cast<int>(std::lround(100 * (portrait ? PlotySize : PlotxSize)));
    p.Pagexoffset = (p.PageWidth - p.PlotWidth) / 2;
    p.Pageyoffset = (p.PageHeight - p.PlotHeight) / 2;
    return p;
}

std::vector<PrinterQueue> PrinterQueues(Output& output) {
    std::vector<PrinterQueue> queues = output.queues();
    bool anyDefault = false;
    for (PrinterQueue& q : queues) {
        if (q.comment.empty()) {
            q.comment = q.name;
        }
        anyDefault = anyDefault || q.appDefault;
    }
    // Appended last, so the system queues keep their positions and the list is never empty.
    queues.push_back({"", "PDF file", !anyDefault, true});
    return queues;
}

// Keeps the order of PrinterQueues, so a position in this list is also a valid PrinterNum. The PDF
// entry has an empty name, which is why its comment is reported instead.
std::vector<PRQINFO3> PrinterQueueInfo(Output& output) {
    std::vector<PRQINFO3> info;
    for (const PrinterQueue& q : PrinterQueues(output)) {
        info.push_back({q.pdfFile ? q.comment : q.name, q.appDefault ? PRQ3_TYPE_APPDEFAULT : 0u});
    }
    return info;
}

PRINTDIALOG MakePrintDialog(const std::vector<PrinterQueue>& queues,
                            const PRINTERSTRUCT& printer) {
    PRINTDIALOG d;
    d.CopiesNum = printer.CopiesNum;
    for (std::size_t i = 0; i < queues.size(); ++i) {
        d.Queues.push_back(queues[i].comment);
        // The loop does not stop at a match: with defaults at 1 and 3 the dialog opens on 3. Lists
        // from PrinterQueues hold at least one default, since the PDF entry takes the role when no
        // queue has it.
        if (queues[i].appDefault) {
            d.Selected = static_cast<int>(i);
        }
    }
    return d;
}

bool PrintOutput(PLOTDATA& pd, Output& output, const PRINTERSTRUCT& printer,
                 const std::vector<PrinterQueue>& queues, const std::string& pdfFile) {
    // Both refusals, for a bad index and for a missing form, come before PLOTDATA is touched, so
    // they need no restoring.
    if (printer.PrinterNum < 0 || printer.PrinterNum >= static_cast<int>(queues.size())) {
        return false;
    }
    const PrinterQueue& queue = queues[static_cast<std::size_t>(printer.PrinterNum)];
    const std::optional<PageForm> form = output.firstForm(queue);
    if (!form) {
        return false;
    }
    const PAGELAYOUT page = PageLayout(*form, pd.PlotxSize, pd.PlotySize);
    pd.Pagexoffset = page.Pagexoffset;
    pd.Pageyoffset = page.Pageyoffset;

    // The client size is borrowed to hold the plot size on paper during the print, so the window's
    // values must be kept here.
    const short savedCx = pd.cxClient;
    const short savedCy = pd.cyClient;
    pd.cxClient = static_cast<short>(page.PlotWidth);
    pd.cyClient = static_cast<short>(page.PlotHeight);
    pd.Output = 1;

    PrintJob job;
    job.queue = queue;
    // A system queue gets an empty path, so callers may pass a file name whichever queue is
    // chosen.
    job.pdfFile = queue.pdfFile ? pdfFile : std::string();
    job.copies = printer.CopiesNum;
    job.documentName = "Time.spl";
    job.form = "FORM=A4";
    job.pageWidth = page.PageWidth;
    job.pageHeight = page.PageHeight;
    job.plotWidth = page.PlotWidth;
    job.plotHeight = page.PlotHeight;
    const bool printed = output.print(job);

    // Runs after a failed print too, because the result is only held in `printed`. The offsets go
    // back to fixed values, not to those found on entry.
    pd.Output = 0;
    pd.Pagexoffset = 0;
    pd.Pageyoffset = 25;
    pd.cxClient = savedCx;
    pd.cyClient = savedCy;
    return printed;
}

namespace {

// Writes an error line for each step that failed, then the client size, for example "640,480". A
// failure to write this record is ignored and does not affect the command.
void writeMetafileRecord(const SvgPicture& picture, const PLOTDATA& pd) {
    std::string record;
    if (!picture.deviceOpened) {
        record += "hdc Error\n";
    }
    if (!picture.painterBegun) {
        record += "hps Error\n";
    }
    record += std::to_string(pd.cxClient) + "," + std::to_string(pd.cyClient) + "\n";
    std::string reason;
    WriteFileReplacing(TracePath("metafile.txt"), record, reason);
}

// Success depends on the file write alone. The attribute value is stored without its terminating
// zero, hence the size less one.
bool saveMetafile(const std::string& name, const std::string& bytes) {
    std::string reason;
    if (!WriteFileReplacing(name, bytes, reason)) {
        return false;
    }
    // File systems without user attributes simply keep the file untagged.
    static constexpr char kType[] = "Metafile";
    ::setxattr(name.c_str(), "user.TYPE", kType, sizeof kType - 1, 0);
    return true;
}

}  // namespace

bool CreateMetaFile(PLOTDATA& pd, Output& output, int Flag, const std::string& name,
                    Shell& shell) {
    pd.Output = 1;
    const SvgPicture picture = output.svg(pd.cxClient, pd.cyClient);
    pd.Output = 0;
    // Recorded before the check below, so a failed picture leaves its error lines in the trace as
    // well.
    writeMetafileRecord(picture, pd);
    if (!picture.deviceOpened || !picture.painterBegun) {
        return false;
    }
    // Any Flag other than 0 takes the file path. Only a failed file write sounds the alarm; a
    // failed picture or clipboard copy just returns false.
    if (Flag == 0) {
        return output.copySvg(picture.bytes);
    }
    if (!saveMetafile(name, picture.bytes)) {
        shell.alarm(AlarmKind::Error);
        return false;
    }
    return true;
}

// A client of 640 x 480 gives a bitmap of 638 x 478, while a side of 2 or less is refused before
// the device is asked.
bool CreateBitmap(const PLOTDATA& pd, Output& output) {
    const int width = pd.cxClient - 2;
    const int height = pd.cyClient - 2;
    if (width <= 0 || height <= 0) {
        return false;
    }
    return output.copyBitmap(width, height);
}

// Members are initialised in the order of their declaration, so height and width must stay
// declared before the rectangles computed from them. Both rectangles start out equal.
PageSetupLogic::PageSetupLogic(const PLOTDATA& pd)
    : m_height(pd.PlotySize),
      m_width(pd.PlotxSize),
      m_offset(pd.Printer_offset),
      m_previous(plotRect(m_width, m_height)),
      m_current(m_previous) {}

// Centres the plot on the 8 x 11 inch page, then turns the distance from the bottom edge into a
// top-down y. Width 7 and height 5 give cx 105 and cy 75, left floor(7.5) = 7, bottom 45 and y =
// 165 - (45 + 75) = 45.
PREVIEWRECT PageSetupLogic::plotRect(double width, double height) {
    const int cx = static_cast<int>(std::lround(width * kPixelsPerInch));
    const int cy = static_cast<int>(std::lround(height * kPixelsPerInch));
    const int left = static_cast<int>(std::floor((8 - width) * kPixelsPerInch / 2));
    const int bottom = static_cast<int>(std::floor((11 - height) * kPixelsPerInch / 2));
    return {left, kPreviewHeight - (bottom + cy), cx, cy};
}

void PageSetupLogic::change(double height, double width) {
    m_height = height;
    m_width = width;
    // The offset is a whole number and is only lowered when the sum passes 8: height 6.5 with
    // offset 3 makes 9.5, so the offset becomes floor(2.5) = 2.
    if (m_offset + m_height > 8) {
        m_offset = static_cast<int>(std::floor(9 - m_height));
    }
    // The old rectangle must be saved before the new one replaces it, or the preview could not
    // clear what it drew last.
    m_previous = m_current;
    m_current = plotRect(m_width, m_height);
}

// Until this call the changes live only in this object, so dropping it leaves PLOTDATA as it was.
void PageSetupLogic::apply(PLOTDATA& pd) const {
    pd.PlotySize = m_height;
    pd.PlotxSize = m_width;
    pd.Printer_offset = m_offset;
}

// The callback captures the raw pointer and asks for the queues anew at each call. The output must
// therefore stay alive until another one, or null, is set here.
void Workbench::setOutput(Output* output) {
    m_output = output;
    if (output) {
        m_rec.KovRexx.EnumPrinterQueues = [output] { return PrinterQueueInfo(*output); };
    } else {
        m_rec.KovRexx.EnumPrinterQueues = nullptr;
    }
}

namespace {

using R = CommandResult;

// The plot output commands need a plot the output can draw: none while nothing is plotted,
// the 440 Hz note in the Poincaré modes.
Output* plotOutput(Workbench& wb) {
    const int mode = wb.records().PaintFlag;
    // Tested before the Poincaré modes, so without an output those refuse silently too.
    if (mode == 0 || !wb.output()) {
        return nullptr;
    }
    if (mode == 12 || mode == 17) {
        wb.shell().beep(440, 100);
        return nullptr;
    }
    return wb.output();
}

R print(Workbench& wb, Output& output, const std::vector<PrinterQueue>& queues,
        const std::string& pdfFile) {
    KOVRECORDS& r = wb.records();
    wb.shell().setTitle("Printing the screen");
    const bool printed = PrintOutput(r.PlotData, output, r.Printer, queues, pdfFile);
    // Replaces the temporary title whether or not the print succeeded.
    wb.UpdateTitleText();
    return printed ? R::Done : R::Refused;
}

// The range test comes first because the index is the dialog's answer. A bad index counts as no
// PDF here and is then refused by PrintOutput.
bool choosesPdf(const std::vector<PrinterQueue>& queues, int index) {
    return index >= 0 && index < static_cast<int>(queues.size()) &&
           queues[static_cast<std::size_t>(index)].pdfFile;
}

// 107: "Print Screen", then the print (into a chosen PDF file for the "PDF file" entry).
R printScreen(Workbench& wb) {
    Output* output = plotOutput(wb);
    if (!output) {
        return R::Refused;
    }
    KOVRECORDS& r = wb.records();
    // The dialog, the PDF test and the print share this one list, so the selected index means the
    // same queue in all three.
    const std::vector<PrinterQueue> queues = PrinterQueues(*output);
    PRINTDIALOG dialog = MakePrintDialog(queues, r.Printer);
    if (!RunDialog(wb.shell(), DLG_PRINT, dialog)) {
        return R::Refused;
    }
    // Stored before the file dialog, so cancelling that one still keeps the new queue and copies.
    r.Printer.PrinterNum = dialog.Selected;
    r.Printer.CopiesNum = dialog.CopiesNum;
    std::string pdfFile;
    if (choosesPdf(queues, dialog.Selected)) {
        std::string folder = r.Pref.SavingPath;
        // A saving path "/home/plots" becomes "/home/plots/Time.pdf"; an empty one offers plain
        // "Time.pdf" rather than a file in the root folder.
        if (!folder.empty() && folder.back() != '/') {
            folder += '/';
        }
        const std::optional<std::string> chosen =
            wb.shell().fileDialog("Print to PDF file", folder + "Time.pdf", true);
        if (!chosen) {
            return R::Refused;
        }
        pdfFile = *chosen;
    }
    return print(wb, *output, queues, pdfFile);
}

// 1004: PRINTSCREEN on queue ipar_1; the "PDF file" entry writes KOV_PRINT_PDF or "Time.pdf".
R macroPrint(Workbench& wb) {
    Output* output = plotOutput(wb);
    if (!output) {
        return R::Refused;
    }
    KOVRECORDS& r = wb.records();
    // Not checked here, since PrintOutput refuses an index outside the list. CopiesNum is left as
    // the record holds it.
    r.Printer.PrinterNum = r.KovRexx.ipar_1;
    const char* target = std::getenv("KOV_PRINT_PDF");
    // A variable that is set but empty counts as unset.
    return print(wb, *output, PrinterQueues(*output),
                 target && *target ? std::string(target) : std::string("Time.pdf"));
}

R metafile(Workbench& wb, int flag) {
    Output* output = plotOutput(wb);
    if (!output) {
        return R::Refused;
    }
    KOVRECORDS& r = wb.records();
    const std::string name = flag == 0 ? std::string() : std::string(r.KovRexx.MleText);
    return CreateMetaFile(r.PlotData, *output, flag, name, wb.shell()) ? R::Done : R::Refused;
}

R bitmap(Workbench& wb) {
    Output* output = plotOutput(wb);
    if (!output) {
        return R::Refused;
    }
    return CreateBitmap(wb.records().PlotData, *output) ? R::Done : R::Refused;
}

// 616: "Raytracer Output", then the scene of the series' first three columns.
R raytracer(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    const BlockPtr& ts = r.Store.Pts.TSMatrix;
    // Three columns are needed as coordinates. PaintFlag is not consulted, so the scene can be
    // written while nothing is plotted.
    if (r.Store.Header.ndim < 3 || !ts) {
        return R::Refused;
    }
    RAYTRACEDIALOG dialog{r.RayFileName};
    if (!RunDialog(wb.shell(), DLG_RAYTRACER, dialog)) {
        return R::Refused;
    }
    // The name is cut to 79 characters before the write, so the file, the error message and the
    // next dialog all use the shortened name.
    r.RayFileName = dialog.FileName.substr(0, 79);
    std::string reason;
    if (PlotRenderCube(r.PlotData, ts->data(), r.RayFileName, reason) != 0) {
        wb.shell().beep(400, 100);
        wb.shell().messageBox("Raytracer Output",
                              "Can't write the file " + r.RayFileName + ":\n" + reason,
                              MsgButtons::Ok, MsgIcon::Error);
        return R::Refused;
    }
    return R::Done;
}

}  // namespace

void RegisterOutputCommands(Registry& r) {
    // Adapts handlers that need only the workbench to the registry's signature, dropping the
    // second argument.
    auto add = [&r](int id, R (*fn)(Workbench&)) {
        r.addCommand(id, [fn](Workbench& wb, std::intptr_t) { return fn(wb); });
    };
    add(107, printScreen);
    add(1004, macroPrint);
    add(202, bitmap);
    add(616, raytracer);
    // The same handler serves 201 for the clipboard and 1006 for the file named in the macro
    // record's MleText.
    r.addCommand(201, [](Workbench& wb, std::intptr_t) { return metafile(wb, 0); });
    r.addCommand(1006, [](Workbench& wb, std::intptr_t) { return metafile(wb, 1); });
}

}  // namespace kov
