/*
 * Checks the page layout, printing, the page preview and the commands that send a plot to a
 * printer, PDF, SVG, bitmap or scene file. RecordingOutput stands in for the devices: it keeps the
 * calls for the tests to read and runs a hook while painting, when the plot record holds its
 * temporary print values. The first tests call the layout and print functions with records of
 * their own, while OutputCommandsTest goes through workbench commands, where the plot commands
 * refuse until PaintFlag is set.
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "CoreFixture.h"
#include "OutputCommands.h"
#include "Slurp.h"
#include "TempDir.h"

namespace kov::test {
namespace {

namespace fs = std::filesystem;

TEST(PageLayout, CentresThePlotAndTurnsItWithThePage) {
    struct Case {
        PageForm form;
        int pageW, pageH, plotW, plotH, xoff, yoff;
    };
    // Pages come to 100 units per inch, cut to whole units: 210 / 25.4 * 100 gives 826. The plot
    // is centred, (826 - 600) / 2 = 113, and its sides are swapped when the page is not narrower
    // than it is high. On the square page (393 - 400) / 2 is cut toward zero, to -3.
    const Case cases[] = {
        {{210.0, 297.0}, 826, 1169, 600, 400, 113, 384},   // A4 portrait
        {{297.0, 210.0}, 1169, 826, 400, 600, 384, 113},   // A4 landscape
        {{215.9, 279.4}, 850, 1100, 600, 400, 125, 350},   // letter
        {{100.0, 100.0}, 393, 393, 400, 600, -3, -103},    // square: not narrower, so turned
    };
    for (const Case& c : cases) {
        const PAGELAYOUT p = PageLayout(c.form, 6, 4);
        EXPECT_EQ(p.PageWidth, c.pageW);
        EXPECT_EQ(p.PageHeight, c.pageH);
        EXPECT_EQ(p.PlotWidth, c.plotW);
        EXPECT_EQ(p.PlotHeight, c.plotH);
        EXPECT_EQ(p.Pagexoffset, c.xoff);
        EXPECT_EQ(p.Pageyoffset, c.yoff);
    }
}

class PrintTest : public ::testing::Test {
protected:
    PrintTest() {
        pd.PlotxSize = 6;
        pd.PlotySize = 4;
        pd.cxClient = 800;
        pd.cyClient = 600;
        // Offsets that a print does not leave behind, so an untouched record can be told from a
        // printed one.
        pd.Pagexoffset = 7;
        pd.Pageyoffset = 9;
        // The default queue is the second one, and it has no comment; the tests below rely on
        // both.
        output.setQueues({{"laser", "Laser upstairs", false, false}, {"ink", "", true, false}});
        printer.CopiesNum = 3;
    }

    PLOTDATA pd;
    RecordingOutput output;
    PRINTERSTRUCT printer;
};

TEST_F(PrintTest, PrintsAtPlotSizeAndRestoresTheRecords) {
    PLOTDATA during;
    // Copies the record in the middle of painting, because PrintOutput changes it again before it
    // returns.
    output.onPaint([&] { during = pd; });
    printer.PrinterNum = 1;
    ASSERT_TRUE(PrintOutput(pd, output, printer, PrinterQueues(output), "x.pdf"));
    EXPECT_EQ(during.cxClient, 600);
    EXPECT_EQ(during.cyClient, 400);
    EXPECT_EQ(during.Output, 1);
    EXPECT_EQ(during.Pagexoffset, 113);
    EXPECT_EQ(during.Pageyoffset, 384);
    EXPECT_EQ(pd.cxClient, 800);
    EXPECT_EQ(pd.cyClient, 600);
    EXPECT_EQ(pd.Output, 0);
    // Unlike the client size, the offsets do not go back to 7 and 9; a print leaves 0 and 25.
    EXPECT_EQ(pd.Pagexoffset, 0);
    EXPECT_EQ(pd.Pageyoffset, 25);

    ASSERT_EQ(output.calls().size(), 1u);
    const PrintJob& job = output.calls()[0].job;
    EXPECT_EQ(job.queue.name, "ink");
    // Entry 1 is a real queue, so the PDF name passed in is not used.
    EXPECT_TRUE(job.pdfFile.empty());
    EXPECT_EQ(job.copies, 3);
    EXPECT_EQ(job.documentName, "Time.spl");
    EXPECT_EQ(job.form, "FORM=A4");
    EXPECT_EQ(job.pageWidth, 826);
    EXPECT_EQ(job.pageHeight, 1169);
}

TEST_F(PrintTest, AMissingQueueOrFormPrintsNothing) {
    printer.PrinterNum = 3;  // two queues and "PDF file"
    EXPECT_FALSE(PrintOutput(pd, output, printer, PrinterQueues(output), "x.pdf"));
    printer.PrinterNum = 0;
    output.setForm(std::nullopt);
    EXPECT_FALSE(PrintOutput(pd, output, printer, PrinterQueues(output), "x.pdf"));
    EXPECT_TRUE(output.calls().empty());
    // Both refusals come before the record is touched.
    EXPECT_EQ(pd.Pagexoffset, 7);
}

TEST_F(PrintTest, QueueListEndsWithThePdfFile) {
    std::vector<PrinterQueue> queues = PrinterQueues(output);
    ASSERT_EQ(queues.size(), 3u);
    // A queue with an empty comment is listed under its name.
    EXPECT_EQ(queues[1].comment, "ink");
    EXPECT_EQ(queues[2].comment, "PDF file");
    EXPECT_FALSE(queues[2].appDefault);
    PRINTDIALOG d = MakePrintDialog(queues, printer);
    // The default queue is preselected, here entry 1.
    EXPECT_EQ(d.Selected, 1);
    EXPECT_EQ(d.CopiesNum, 3);
    EXPECT_EQ(d.Queues[0], "Laser upstairs");

    // With no queue at all the PDF entry is alone in the list, so it becomes the default and is
    // selected.
    output.setQueues({});
    queues = PrinterQueues(output);
    ASSERT_EQ(queues.size(), 1u);
    EXPECT_TRUE(queues[0].appDefault);
    EXPECT_EQ(MakePrintDialog(queues, printer).Selected, 0);
    EXPECT_EQ(PrinterQueueInfo(output)[0].fsType, PRQ3_TYPE_APPDEFAULT);
}

TEST(PageSetupLogic, KeepsTheOffsetOnThePageAndMovesThePreview) {
    PLOTDATA pd;
    pd.PlotxSize = 6;
    pd.PlotySize = 4;
    pd.Printer_offset = 3;
    PageSetupLogic page(pd);
    // 6 x 4 inches: lower left (15, 52) on the 120 x 165 preview, its top 53 below the edge.
    EXPECT_EQ(page.current(), (PREVIEWRECT{15, 53, 90, 60}));
    // change() takes the height first. At 15 preview units to the inch, 7 inches are 105 units
    // high. The offset falls from 3 to 2 for the taller plot, and the lower height of the next
    // change does not raise it again.
    page.change(7, 6);
    EXPECT_EQ(page.offset(), 2);
    EXPECT_EQ(page.previous(), (PREVIEWRECT{15, 53, 90, 60}));
    EXPECT_EQ(page.current(), (PREVIEWRECT{15, 30, 90, 105}));
    page.change(5, 7);
    EXPECT_EQ(page.offset(), 2);
    EXPECT_EQ(page.current(), (PREVIEWRECT{7, 45, 105, 75}));
    PLOTDATA copy;
    page.apply(copy);
    EXPECT_EQ(copy.PlotySize, 5);
    EXPECT_EQ(copy.PlotxSize, 7);
    EXPECT_EQ(copy.Printer_offset, 2);
    // Decimal inches: 3.5 x 2.25 in, the offset kept below the page.
    page.change(7.5, 3.5);
    EXPECT_EQ(page.offset(), 1);
    // 3.5 * 15 = 52.5 and 7.5 * 15 = 112.5 round up to 53 and 113, while the left edge, (120 - 53)
    // / 2 = 33.5, is cut to 33.
    EXPECT_EQ(page.current(), (PREVIEWRECT{33, 26, 53, 113}));
    page.apply(copy);
    EXPECT_DOUBLE_EQ(copy.PlotxSize, 3.5);
    const PAGELAYOUT print = PageLayout({210, 297}, 3.35, 2.25);
    EXPECT_EQ(print.PlotWidth, 335);
    EXPECT_EQ(print.PlotHeight, 225);
}

// Runs in a folder of its own, also the trace folder "metafile.txt" goes to.
class OutputCommandsTest : public CoreFixture {
protected:
    // The old folder is read before the working directory changes, so the destructor can go back
    // to it.
    OutputCommandsTest() : tmp("kov-output"), old(fs::current_path()) {
        fs::current_path(tmp.path());
        setenv("KOV_TRACE_DIR", tmp.path().c_str(), 1);
        wb->setOutput(&output);
        KOVRECORDS& r = wb->records();
        r.PlotData.cxClient = 800;
        r.PlotData.cyClient = 600;
    }
    // This body runs before the members are destroyed, so the process has left the folder by the
    // time tmp goes.
    ~OutputCommandsTest() override { fs::current_path(old); }

    // A PaintFlag of 0 means that nothing is plotted; 17 is the Poincare mode, which has no output
    // either.
    void plotted(int mode = 1) { wb->records().PaintFlag = mode; }

    TempDir tmp;
    fs::path old;
    RecordingOutput output;
};

TEST_F(OutputCommandsTest, NothingPlottedOrPoincareModeOutputsNothing) {
    for (int id : {107, 201, 202, 1004, 1006}) {
        EXPECT_EQ(wb->command(id), CommandResult::Refused) << id;
    }
    plotted(17);
    EXPECT_EQ(wb->command(202), CommandResult::Refused);
    // One beep in the whole test: the refusals with nothing plotted are silent, and only mode 17
    // sounds.
    ASSERT_EQ(shell.callsOf("beep").size(), 1u);
    EXPECT_EQ(shell.callsOf("beep")[0].a, 440);
    EXPECT_TRUE(output.calls().empty());
}

TEST_F(OutputCommandsTest, PrintScreenAsksForThePdfFileAndSetsTheTitle) {
    plotted();
    wb->records().Pref.SavingPath = "/home/u/out";
    shell.scriptFiles({std::string("/home/u/out/p.pdf")});
    output.onPaint([&] { EXPECT_EQ(shell.title(), "Printing the screen"); });
    EXPECT_EQ(wb->command(107), CommandResult::Done);
    const auto files = shell.callsOf("fileDialog");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].caption, "Print to PDF file");
    // The name offered is built from the saving path; the different name scripted above is the one
    // that must reach the print job.
    EXPECT_EQ(files[0].text, "/home/u/out/Time.pdf");
    ASSERT_EQ(output.calls().size(), 1u);
    EXPECT_EQ(output.calls()[0].job.pdfFile, "/home/u/out/p.pdf");
    EXPECT_EQ(shell.title(), "Kovalin - None");
}

TEST_F(OutputCommandsTest, MacroPrintUsesTheQueueIndex) {
    plotted();
    ::unsetenv("KOV_PRINT_PDF");
    // Index 0 is the PDF entry here, and the macro gets its file without a dialog; index 5 lies
    // past the end of the list.
    wb->records().KovRexx.ipar_1 = 0;
    EXPECT_EQ(wb->command(1004), CommandResult::Done);
    EXPECT_EQ(output.calls().at(0).job.pdfFile, "Time.pdf");
    wb->records().KovRexx.ipar_1 = 5;
    EXPECT_EQ(wb->command(1004), CommandResult::Refused);
    EXPECT_EQ(output.calls().size(), 1u);
}

TEST_F(OutputCommandsTest, MetafileToClipboardAndFile) {
    plotted();
    EXPECT_EQ(wb->command(201), CommandResult::Done);
    ASSERT_EQ(output.calls().size(), 2u);
    EXPECT_EQ(output.calls()[0].kind, "svg");
    EXPECT_EQ(output.calls()[0].a, 800);
    EXPECT_EQ(output.calls()[1].kind, "copySvg");
    EXPECT_EQ(slurp("metafile.txt"), "800,600\n");

    std::snprintf(wb->records().KovRexx.MleText, kRexxTextSize, "%s", "plot.svg");
    EXPECT_EQ(wb->command(1006), CommandResult::Done);
    EXPECT_NE(slurp("plot.svg").find("<svg"), std::string::npos);
    char type[16] = {};
    const ssize_t n = ::getxattr("plot.svg", "user.TYPE", type, sizeof type);
    // The attribute is checked only where it can be read, since a file system may not support user
    // attributes. The value has no closing null, so its length comes from n.
    if (n >= 0) {
        EXPECT_EQ(std::string(type, static_cast<std::size_t>(n)), "Metafile");
    }

    std::snprintf(wb->records().KovRexx.MleText, kRexxTextSize, "%s", "no/such/plot.svg");
    EXPECT_EQ(wb->command(1006), CommandResult::Refused);
    EXPECT_EQ(shell.callsOf("alarm").size(), 1u);

    // An empty drawing makes the copy fail, and the trace then shows the error line ahead of the
    // size.
    output.setSvg({true, false, ""});
    EXPECT_EQ(wb->command(201), CommandResult::Refused);
    EXPECT_EQ(slurp("metafile.txt"), "hps Error\n800,600\n");
}

TEST_F(OutputCommandsTest, BitmapIsTwoPixelsSmaller) {
    plotted();
    EXPECT_EQ(wb->command(202), CommandResult::Done);
    ASSERT_EQ(output.calls().size(), 1u);
    EXPECT_EQ(output.calls()[0].a, 798);
    EXPECT_EQ(output.calls()[0].b, 598);
    // 2 - 2 leaves a height of 0, so the command refuses before it calls the output.
    wb->records().PlotData.cyClient = 2;
    EXPECT_EQ(wb->command(202), CommandResult::Refused);
    EXPECT_EQ(output.calls().size(), 1u);
}

TEST_F(OutputCommandsTest, RaytracerNeedsThreeColumnsAndReportsAFailedWrite) {
    addFile("two", 64, 2);
    ASSERT_EQ(open("two"), CommandResult::Done);
    EXPECT_EQ(wb->command(616), CommandResult::Refused);
    // The first half guards back(), which must not be called on an empty list.
    EXPECT_TRUE(shell.callsOf("dialog").empty() ||
                shell.callsOf("dialog").back().a != DLG_RAYTRACER);

    addFile("three", 64, 3);
    ASSERT_EQ(open("three"), CommandResult::Done);
    // The callback edits the dialog's record in place through a reference; any_cast throws if the
    // record has another type.
    shell.scriptDialog(DLG_RAYTRACER, {true, [](std::any& rec) {
                                           std::any_cast<RAYTRACEDIALOG&>(rec).FileName =
                                               "scene.pov";
                                       }});
    EXPECT_EQ(wb->command(616), CommandResult::Done);
    EXPECT_NE(slurp("scene.pov").find("#version 3.7;"), std::string::npos);
    EXPECT_EQ(wb->records().RayFileName, "scene.pov");

    // The folder does not exist, so the write fails after the dialog was accepted; the message
    // must name the file.
    shell.scriptDialog(DLG_RAYTRACER, {true, [](std::any& rec) {
                                           std::any_cast<RAYTRACEDIALOG&>(rec).FileName =
                                               "gone/scene.pov";
                                       }});
    EXPECT_EQ(wb->command(616), CommandResult::Refused);
    ASSERT_FALSE(shell.callsOf("messageBox").empty());
    EXPECT_NE(shell.callsOf("messageBox").back().text.find("gone/scene.pov"), std::string::npos);
    EXPECT_EQ(shell.callsOf("beep").back().a, 400);
}

}  // namespace
}  // namespace kov::test
