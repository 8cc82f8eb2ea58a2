// kovcli plot [--load FILE] [--ini FILE] ID ... -o FILE.png|.svg|.pdf [--size WxH] [--ratio R]
//             [--width-mm W [--height-mm H] [--dpi D] [--font-pt P]]
// Runs the ids as `kovcli commands` does, then paints the current plot into the file: PNG of
// W x H logical pixels at ratio R, SVG with that view box, PDF as one printed page; with
// --width-mm a figure of W x H mm (H = 3/4 W unless given), text of P points (8), a PNG of
// D dots per inch (300).
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#ifdef KOV_HAVE_QT_SVG
#include <QSvgGenerator>
#endif
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Arguments.h"
#include "Cli.h"
#include "CommandsRun.h"
#include "FigureExport.h"
#include "FigureRules.h"
#include "PlotFrame.h"
#include "PoincareViews.h"
#include "VerbOptions.h"
#include "plot.h"

namespace kovcli {

namespace {

struct PlotOptions {
    CommandsOptions run;
    std::string output;
    std::string size;
    int width = 800;
    int height = 600;
    double ratio = 1.0;
    kov::FigureSize figure;  // widthMm > 0: a figure of a size in mm
};

bool parseSize(std::string_view s, int& w, int& h) {
    const std::size_t x = s.find('x');
    if (x == std::string_view::npos) {
        return false;
    }
    const std::optional<int> a = ParseIntArgument(s.substr(0, x));
    const std::optional<int> b = ParseIntArgument(s.substr(x + 1));
    if (!a || !b || *a < 1 || *b < 1 || *a > 16000 || *b > 16000) {
        return false;
    }
    w = *a;
    h = *b;
    return true;
}

void describe(VerbCli& cli, PlotOptions& o) {
    DescribeCommandIds(cli, o.run);
    cli.value("-o", o.output, "FILE", "the picture: FILE.png, FILE.svg or FILE.pdf")->required();
    cli.value("--size", o.size, "WxH", "the client size of PNG and SVG", "800x600",
              "logical pixels");
    cli.value("--ratio", o.ratio, "R", "device pixels per logical pixel of PNG (0.25 to 8)", "1");
    cli.value("--width-mm", o.figure.widthMm, "W", "a figure of this width (10 to 1000)", "",
              "mm");
    cli.value("--height-mm", o.figure.heightMm, "H", "the figure's height (10 to 1000)",
              "3/4 of W", "mm");
    cli.value("--dpi", o.figure.dpi, "D", "dots per inch of the figure's PNG (10 to 2400)", "300");
    cli.value("--font-pt", o.figure.fontPt, "P", "the figure's text size (3 to 72)", "8",
              "points");
    cli.lastValueCounts();
}

// Empty to go on, else the exit status.
std::optional<int> parse(VerbCli& cli, PlotOptions& o, std::span<char* const> args) {
    if (const std::optional<int> status = ParseCommandIds(cli, o.run, args)) {
        return status;
    }
    if (!o.size.empty() && !parseSize(o.size, o.width, o.height)) {
        return cli.refuse("--size takes WxH, e.g. 800x600");
    }
    if (!(o.ratio >= 0.25 && o.ratio <= 8)) {
        return cli.refuse("--ratio takes a number from 0.25 to 8");
    }
    const kov::FigureSize& f = o.figure;
    const auto mm = [](double v) { return v == 0 || (v >= 10 && v <= 1000); };
    if (!mm(f.widthMm) || !mm(f.heightMm)) {
        return cli.refuse("--width-mm and --height-mm take a size from 10 to 1000 mm");
    }
    if (f.heightMm > 0 && f.widthMm == 0) {
        return cli.refuse("--height-mm needs --width-mm");
    }
    if (!(f.dpi >= 10 && f.dpi <= 2400)) {
        return cli.refuse("--dpi takes a number from 10 to 2400");
    }
    if (!(f.fontPt >= 3 && f.fontPt <= 72)) {
        return cli.refuse("--font-pt takes a number from 3 to 72");
    }
    if (f.widthMm > 0 && f.heightMm == 0) {
        o.figure.heightMm = f.widthMm * 0.75;
    }
    const auto ends = [&](const char* suffix) {
        return std::string_view(o.output).ends_with(suffix);
    };
    if (!(ends(".png") || ends(".svg") || ends(".pdf"))) {
        return cli.refuse("-o FILE.png, FILE.svg or FILE.pdf is required");
    }
    return std::nullopt;
}

// Paints what the client shows: the plot, or the four Poincare views in modes 12 and 17.
void paintClient(QPainter& p, kov::Workbench& wb, int flag) {
    kov::KOVRECORDS& r = wb.records();
    if (r.PaintFlag == 12 || r.PaintFlag == 17) {
        p.fillRect(kov::DrawingArea(r.PlotData), Qt::white);
        r.Poincare.PaintFlag = r.PaintFlag;
        kov::DrawPoincareViews(p, kov::DrawingArea(r.PlotData), r.Poincare);
        return;
    }
    kov::PaintWindow(p, flag, r.PlotData, r);
}

// The headless shell keeps no 3-D frame: prepare it as the window's library does.
void prepare3D(kov::Workbench& wb) {
    kov::KOVRECORDS& r = wb.records();
    kov::PLOTDATA& pd = r.PlotData;
    if (r.PaintFlag != 3) {
        return;
    }
    const bool embedded = pd.Witch == 5 || pd.Witch == 6;
    const kov::BlockPtr& m = embedded ? r.Store.Pts.RECMatrix : r.Store.Pts.TSMatrix;
    if (embedded) {
        wb.refreshEmbeddedHeader();
        pd.Header = &r.EmbHeader;
    }
    kov::GetPointMemory(pd);
    if (m) {
        kov::Init3DPlot(m->data(), pd);
    }
    pd.Header = &r.Store.Header;
}

// A figure of a size in mm: the plot in units of a point, its text in points.
bool paintFigure(kov::Workbench& wb, const PlotOptions& o) {
    kov::KOVRECORDS& r = wb.records();
    kov::PLOTDATA& pd = r.PlotData;
    const kov::PLOTDATA saved = pd;
    kov::PLOTDATA sized = pd;
    const kov::FigureLayout l = kov::ApplyFigureSize(sized, o.figure);
    wb.clientSized(sized.cxClient, sized.cyClient);
    pd.TextPt = sized.TextPt;
    pd.UnitsPerPt = sized.UnitsPerPt;
    pd.Pagexoffset = sized.Pagexoffset;
    pd.Pageyoffset = sized.Pageyoffset;
    prepare3D(wb);
    const QString file = QString::fromStdString(o.output);
    bool written = false;
    if (!std::string_view(o.output).ends_with(".svg")) {
        written = kov::WriteFigureFile(file, o.figure, l, [&](QPainter& p, bool print) {
            pd.Output = print ? 1 : 0;
            paintClient(p, wb, r.PaintFlag);
        });
    } else {
#ifdef KOV_HAVE_QT_SVG
        QSvgGenerator svg;
        svg.setFileName(file);
        svg.setResolution(72);  // one unit a point: the width and height come out in mm
        svg.setSize(l.units.toSize());
        svg.setViewBox(QRectF(QPointF(0, 0), l.units));
        svg.setTitle(QString::fromStdString(pd.PlotTitle));
        QPainter p(&svg);
        kov::BeginFigure(p, l, 1.0);
        paintClient(p, wb, r.PaintFlag);
        written = p.end();
#else
        std::fprintf(stderr, "kovcli plot: built without Qt SVG: no SVG output\n");
#endif
    }
    pd.TextPt = saved.TextPt;
    pd.UnitsPerPt = saved.UnitsPerPt;
    pd.Output = saved.Output;
    pd.Pagexoffset = saved.Pagexoffset;
    pd.Pageyoffset = saved.Pageyoffset;
    return written;
}

int paintTo(kov::Workbench& wb, const PlotOptions& o) {
    kov::KOVRECORDS& r = wb.records();
    if (r.PaintFlag == 0) {
        std::fputs("kovcli: nothing is plotted\n", stderr);
        return 1;
    }
    wb.beginPaint();
    kov::PLOTDATA& pd = r.PlotData;
    const std::string_view out = o.output;
    bool written = false;
    if (o.figure.widthMm > 0) {
        written = paintFigure(wb, o);
    } else if (out.ends_with(".pdf")) {
        QPdfWriter writer(QString::fromStdString(o.output));
        const double w = std::max(1.0, pd.PlotxSize), h = std::max(1.0, pd.PlotySize);
        writer.setPageSize(QPageSize(QSizeF(w, h), QPageSize::Inch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(1200);
        QPainter p(&writer);
        p.scale(writer.resolution() / 100.0, writer.resolution() / 100.0);
        // Printing: 1/100 inch units, the plot size as the client, the page offsets of a page
        // of exactly the plot's size.
        const kov::PLOTDATA saved = pd;
        pd.cxClient = static_cast<short>(100 * w);
        pd.cyClient = static_cast<short>(100 * h);
        pd.Output = 1;
        pd.Pagexoffset = 0;
        pd.Pageyoffset = 25;
        paintClient(p, wb, pd.Witch);
        written = p.end();
        pd.cxClient = saved.cxClient;
        pd.cyClient = saved.cyClient;
        pd.Output = 0;
        pd.Pagexoffset = 0;
        pd.Pageyoffset = 25;
    } else {
        wb.clientSized(o.width, o.height);
        prepare3D(wb);
        if (out.ends_with(".png")) {
            QImage img(static_cast<int>(std::lround(o.width * o.ratio)),
                       static_cast<int>(std::lround(o.height * o.ratio)),
                       QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(o.ratio);
            img.fill(Qt::white);
            QPainter p(&img);
            paintClient(p, wb, r.PaintFlag);
            p.end();
            written = img.save(QString::fromStdString(o.output), "PNG");
        } else {
#ifndef KOV_HAVE_QT_SVG
            std::fprintf(stderr, "kovcli plot: built without Qt SVG: no SVG output\n");
            return 1;
#else
            QSvgGenerator svg;
            svg.setFileName(QString::fromStdString(o.output));
            svg.setSize(QSize(o.width, o.height));
            svg.setViewBox(QRect(0, 0, o.width, o.height));
            svg.setTitle(QString::fromStdString(pd.PlotTitle));
            QPainter p(&svg);
            p.fillRect(QRect(0, 0, o.width, o.height), Qt::white);
            paintClient(p, wb, r.PaintFlag);
            written = p.end();
#endif
        }
    }
    wb.paintEnded();
    if (!written) {
        return RefuseWrite("plot", o.output);
    }
    return 0;
}

}  // namespace

std::unique_ptr<VerbCli> makePlotCli() { return MakeVerbCli<PlotOptions>("plot", describe); }

int runPlot(std::span<char* const> args) {
    const auto cli = MakeVerbCli<PlotOptions>("plot", describe);
    const PlotOptions* o = &cli->options;
    if (const std::optional<int> status = parse(*cli, cli->options, args)) {
        return *status;
    }
    // Drawing needs the font and image services of Qt, never a display.
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    static int argc = 1;
    static char name[] = "kovcli";
    static char* argv[] = {name, nullptr};
    // Qt's own notes (fonts, runtime directory) are no part of this verb's output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QGuiApplication app(argc, argv);
    // Qt hands the user's locale to the C library; numbers written to files and shown in texts
    // keep the decimal point whatever the locale.
    std::setlocale(LC_NUMERIC, "C");
    return RunCommandIds(o->run, [o](kov::Workbench& wb) { return paintTo(wb, *o); });
}

}  // namespace kovcli
