/*
 * Drives the output code through three targets, SVG text, an image and a printed PDF, using a
 * paint callback that logs its calls. A test hands log.paint() to a QtOutput, asks for one kind of
 * output, then checks the result and, for the SVG and the PDF, the drawing size the callback
 * received. The callback captures the address of the log, so the log has to outlive the QtOutput;
 * as a fixture member it does.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <string>

#include "HeadlessShell.h"
#include "Workbench.h"
#include "OutputCommands.h"
#include "QtOutput.h"
#include "Slurp.h"
#include "TempDir.h"

namespace kov::test {
namespace {

namespace fs = std::filesystem;

// A stand-in for the plot: a diagonal and a frame over the whole drawing size.
struct PaintLog {
    int calls = 0;
    int cx = 0;
    int cy = 0;
    QtOutput::Paint paint() {
        return [this](QPainter& p, int w, int h) {
            ++calls;
            cx = w;
            cy = h;
            p.setPen(QPen(Qt::blue, 3));
            p.drawRect(0, 0, w - 1, h - 1);
            p.drawLine(0, 0, w, h);
        };
    }
};

class OutputDevices : public ::testing::Test {
protected:
    OutputDevices() : tmp("kov-qtout") {}
    TempDir tmp;
    PaintLog log;
};

TEST_F(OutputDevices, SvgIsWellFormedAtTheClientSize) {
    QtOutput out(log.paint());
    const SvgPicture svg = out.svg(800, 600);
    ASSERT_TRUE(svg.deviceOpened);
    ASSERT_TRUE(svg.painterBegun);
    EXPECT_EQ(log.cx, 800);
    EXPECT_EQ(log.cy, 600);
    EXPECT_NE(svg.bytes.find("<svg"), std::string::npos);
    EXPECT_NE(svg.bytes.find("viewBox=\"0 0 800 600\""), std::string::npos);
    EXPECT_NE(svg.bytes.find("</svg>"), std::string::npos);
    EXPECT_FALSE(out.svg(0, 600).deviceOpened);
}

TEST_F(OutputDevices, BitmapHoldsThePlot) {
    QtOutput out(log.paint());
    const QImage image = out.bitmap(798, 598);
    EXPECT_EQ(image.width(), 798);
    EXPECT_EQ(image.height(), 598);
    // The corner lies on the frame. At x = 700 the diagonal passes near y = 700 * 598 / 798 = 525,
    // so (700, 100) is far from both strokes and stays background.
    EXPECT_NE(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(700, 100), QColor(Qt::white));
}

TEST_F(OutputDevices, PrintScreenToThePdfFileMakesOneA4Page) {
    HeadlessShell shell;
    Workbench wb(shell);
    QtOutput out(log.paint());
    wb.setOutput(&out);
    wb.records().PaintFlag = 1;
    const fs::path pdf = tmp.path() / "Time.pdf";
    ::setenv("KOV_PRINT_PDF", pdf.c_str(), 1);
    // The "PDF file" entry is the last one.
    wb.records().KovRexx.ipar_1 = static_cast<int>(PrinterQueues(out).size()) - 1;
    // KOV_PRINT_PDF has to be set before this command and is removed right after it, so that it
    // does not reach later tests.
    EXPECT_EQ(wb.command(1004), CommandResult::Done);
    ::unsetenv("KOV_PRINT_PDF");
    EXPECT_EQ(log.cx, 600);
    EXPECT_EQ(log.cy, 400);
    const std::string bytes = slurp(pdf);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    // A4 is 210 mm wide, which is 210 / 25.4 * 72 = 595.3 points; the open-ended match accepts any
    // decimals.
    EXPECT_NE(bytes.find("/MediaBox [0 0 595"), std::string::npos);
    EXPECT_EQ(wb.records().PlotData.Pageyoffset, 25);
    EXPECT_FALSE(fs::exists(tmp.path() / "Time.pdf.part"));
}

}  // namespace
}  // namespace kov::test
