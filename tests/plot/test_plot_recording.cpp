// Every plot kind drawn on the recording device: texts, curves, legends, shapes and codes.
#include <QPainter>
#include <algorithm>
#include <string>

#include "CurveFigure.h"
#include "PlotFixture.h"
#include "PlotStyle.h"
#include "RecordingDevice.h"
#include "plot.h"

namespace kov::test {
namespace {

// Draws the plot kinds on a device that logs each primitive with its kind, pen, bounds and text,
// and checks the log in place of pixels. A table of cases supplies the codes, the result matrix
// and the expected legend and curve count for a parameterised suite, which also runs the same
// kinds without their results. The remaining tests change one setting or one shape at a time and
// look for its trace in the log or in the scale that painting leaves in KovMouse. The records are
// shared by data, settings and painting, so they must be filled before the paint call, and the
// header pointer must be back in place after it.
struct PlotCase {
    const char* name;
    int PaintFlag;
    int Witch;
    int PlotFkt_ID;
    // Runs after the series is loaded, so it may rely on the series' header, and adds the result
    // this plot needs.
    std::function<void(KOVRECORDS&)> make;
    std::vector<QString> legend;  // legend texts; empty: no legend
    int curves;                   // polylines or envelopes in curve colours
};

void acf(KOVRECORDS& r) {
    // There are three columns for each row of the series, so the header must hold the size of the
    // series by now.
    r.Store.Pts.ACFMatrix = AllocateBlock(static_cast<std::size_t>(r.Store.Header.Size) * 3);
    for (std::size_t i = 0; i < r.Store.Pts.ACFMatrix->size(); ++i)
        (*r.Store.Pts.ACFMatrix)[i] = std::cos(0.01 * i);
}

std::vector<PlotCase> cases() {
    // Builds a case's maker for one result matrix. The pointer to member chooses the block, and
    // `extra` then sets the counts that describe it.
    auto single = [](BlockPtr PTSSTR::*slot, int rows, int cols, auto extra) {
        // Captured by copy, because the returned function is kept in the table and called long
        // after this call has ended.
        return [=](KOVRECORDS& r) {
            r.Store.Pts.*slot = AllocateBlock(static_cast<std::size_t>(rows) * cols);
            // The values lie between 1 and 3, so they are finite and never zero.
            for (std::size_t i = 0; i < (r.Store.Pts.*slot)->size(); ++i)
                (*(r.Store.Pts.*slot))[i] = std::sin(0.1 * i) + 2;
            extra(r);
        };
    };
    auto none = [](KOVRECORDS&) {};
    return {
        {"series", 1, 1, 1, none, {}, 1},
        {"autocorrelation", 1, 1, 2, acf, {}, 1},
        {"fill factor",
         1,
         1,
         3,
         single(&PTSSTR::DIMMatrix, 40, 4,
                [](KOVRECORDS& r) {
                    r.Embedding.dim_E = 4;
                    r.Embedding.Lenght = 40;
                }),
         {"d = 2", "d = 3", "d = 4", "d = 5"},
         4},
        {"wavelet", 1, 1, 4, single(&PTSSTR::WAVEMatrix, 512, 3, none), {}, 1},
        {"mutual information",
         1,
         1,
         5,
         single(&PTSSTR::MUTMatrix, 20, 1, [](KOVRECORDS& r) { r.Mutinf.size = 20; }),
         {},
         1},
        {"singular values",
         1,
         1,
         6,
         single(&PTSSTR::SVDMatrix, 10, 1, [](KOVRECORDS& r) { r.SvdStruct.size = 10; }),
         {},
         1},
        {"prediction error",
         1,
         1,
         7,
         single(&PTSSTR::FNBMatrix, 11, 1,
                [](KOVRECORDS& r) {
                    // The count is one less than the 11 rows of the block; the Lyapunov case does
                    // the same with 100 and 101.
                    r.Fnb.Size = 10;
                    r.Fnb.final_dim_E = 3;
                }),
         {},
         1},
        {"lyapunov",
         1,
         1,
         10,
         single(&PTSSTR::LYAMatrix, 101, 3,
                [](KOVRECORDS& r) {
                    r.Lyapunov.Size = 100;
                    r.Lyapunov.dim_E = 3;
                }),
         {QString::fromUtf8("\u03bb1"), QString::fromUtf8("\u03bb2"), QString::fromUtf8("\u03bb3")},
         3},
        {"fourier", 1, 1, 11, single(&PTSSTR::FFTMatrix, 512, 3, none), {}, 1},
        {"quadratic autocorrelation",
         1,
         1,
         15,
         single(&PTSSTR::SQACFMatrix, 512, 10, none),
         {"d = 2", "d = 3", "d = 4", "d = 5", "d = 6", "d = 7", "d = 8", "d = 9", "d = 10"},
         9},
        {"phase", 2, 2, 1, none, {}, 1},
        {"entropy",
         2,
         2,
         8,
         single(&PTSSTR::KEMatrix, 50, 3, [](KOVRECORDS& r) { r.Entropy.size = 50; }),
         {QString::fromUtf8("K \u00b1 error")},
         1},
        {"correlation dimension",
         2,
         2,
         13,
         single(&PTSSTR::INTMatrix, 100, 4,
                [](KOVRECORDS& r) {
                    r.CorDim.dim_E = 3;
                    // Just 60 of the 100 rows are declared as used, so the block is larger than
                    // the plot needs.
                    r.CorDim.neps = 60;
                    r.CorDim.offset = 5;
                }),
         {"m = 1", "m = 2", "m = 3"},
         3},
        {"correlation integral",
         2,
         2,
         14,
         single(&PTSSTR::CORMatrix, 100, 4,
                [](KOVRECORDS& r) {
                    r.CorDim.dim_E = 3;
                    r.CorDim.neps = 60;
                }),
         {"m = 1", "m = 2", "m = 3"},
         3},
    };
}

class EveryPlot : public PlotFixture, public ::testing::WithParamInterface<PlotCase> {};

int curveCount(const RecordingDevice& dev, const PLOTDATA& pd, int expected) {
    int n = 0;
    // The loop looks one colour further than expected: for 3 curves it tries k = 0 ... 3, so a
    // surplus curve in the next colour raises the count. Two indices with the same colour would
    // count their curves twice.
    for (int k = 0; k < std::max(expected, 1) + 1; ++k) {
        const QColor c = CurveColour(pd, k);
        // A long curve is drawn as an envelope, which is logged as a polygon and not as a
        // polyline, so both kinds count.
        n += dev.countWithPen(c, Primitive::Polyline) + dev.countWithPen(c, Primitive::Polygon);
    }
    return n;
}

TEST_P(EveryPlot, DrawsTitleLabelsCurvesAndLegendAndRestoresTheHeader) {
    const PlotCase& c = GetParam();
    lorenzSeries(1024);
    // The order matters: a maker may read the size that lorenzSeries has just stored.
    c.make(*rec);
    pd().PlotTitle = "The Title";
    pd().PlotxLabel = "The x label";
    pd().PlotyLabel = "The y label";
    pd().Witch = c.Witch;
    pd().PlotFkt_ID = c.PlotFkt_ID;
    // Painting may work with another header for a result, so the pointer is compared afterwards. A
    // pointer left on a temporary header would break the next paint.
    HEADER* before = pd().Header;
    RecordingDevice dev(800, 600);
    {
        QPainter p(&dev);
        PaintWindow(p, c.PaintFlag, pd(), *rec);
    }
    EXPECT_EQ(pd().Header, before);
    EXPECT_EQ(rec->Store.Header.Size, 1024);
    EXPECT_TRUE(dev.hasText("The Title"));
    EXPECT_TRUE(dev.hasText("The x label"));
    EXPECT_TRUE(dev.hasText("The y label"));
    for (const QString& entry : c.legend) {
        EXPECT_TRUE(dev.hasText(entry)) << entry.toStdString();
    }
    // These two texts stand for the legends of the other cases, so a legend that does not belong
    // here would show.
    if (c.legend.empty()) {
        EXPECT_FALSE(dev.hasText("m = 1"));
        EXPECT_FALSE(dev.hasText("d = 2"));
    }
    EXPECT_EQ(curveCount(dev, pd(), c.curves), c.curves);
    // Nothing lies in the status strip.
    for (const Primitive& prim : dev.log()) {
        // y grows downwards and the strip begins at 575; half a unit is allowed for rounding.
        EXPECT_LE(prim.bounds.top(), 575.5) << prim.kind;
    }
}

TEST_P(EveryPlot, AMissingResultDrawsOnlyTheBackground) {
    const PlotCase& c = GetParam();
    // Function 1 draws the series itself, which is loaded below, so this kind cannot be missing.
    if (c.PlotFkt_ID == 1) {
        GTEST_SKIP() << "the series itself";
    }
    lorenzSeries(1024);
    pd().Witch = c.Witch;
    pd().PlotFkt_ID = c.PlotFkt_ID;
    RecordingDevice dev(800, 600);
    {
        QPainter p(&dev);
        PaintWindow(p, c.PaintFlag, pd(), *rec);
    }
    EXPECT_TRUE(dev.texts().empty());
    for (const Primitive& prim : dev.log()) {
        EXPECT_EQ(prim.kind, Primitive::Rect);  // the erased area
    }
}

INSTANTIATE_TEST_SUITE_P(Plots, EveryPlot, ::testing::ValuesIn(cases()), [](const auto& info) {
    std::string s = info.param.name;
    // Names of parameterised tests may hold letters, digits and underscores only, so the spaces
    // have to go.
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
});

using PlotCodes = PlotFixture;

// The painter ends on return, so the log is complete when the caller reads it and the same device
// can be painted again.
void paint(RecordingDevice& dev, PLOTDATA& pd, KOVRECORDS& rec, int flag) {
    QPainter p(&dev);
    PaintWindow(p, flag, pd, rec);
}

TEST_F(PlotCodes, AutocorrelationAndSpectrumShowHalfTheSeries) {
    lorenzSeries(1024);
    acf(*rec);
    pd().PlotFkt_ID = 2;
    RecordingDevice dev(800, 600);
    paint(dev, pd(), *rec, 1);
    // Half of 1024 rows is 512, and counted from 0 the last one is 511. The header must show the
    // full size again afterwards.
    EXPECT_FLOAT_EQ(rec->KovMouse.Max_x, 511.0f);
    EXPECT_EQ(rec->Store.Header.Size, 1024);
}

TEST_F(PlotCodes, ColourWidthAndDashesComeFromTheCodes) {
    lorenzSeries(256);
    pd().color = 1012;
    pd().LineWidth = 1193;
    pd().LineType = 1184;
    RecordingDevice dev(800, 600);
    paint(dev, pd(), *rec, 1);
    const auto curve = std::find_if(dev.log().begin(), dev.log().end(), [](const Primitive& p) {
        return p.kind == Primitive::Polyline;
    });
    ASSERT_NE(curve, dev.log().end());
    EXPECT_EQ(curve->pen.color(), QColor(Qt::red));
    // Qt gives dash lengths in pen widths: a dash of 3 widths and a gap of 2, which therefore grow
    // with the thick line.
    EXPECT_EQ(curve->pen.dashPattern(), (QList<qreal>{3, 2}));
    // Thick is twice the normal width.
    pd().LineWidth = 1192;
    RecordingDevice thin(800, 600);
    paint(thin, pd(), *rec, 1);
    const auto normal = std::find_if(thin.log().begin(), thin.log().end(), [](const Primitive& p) {
        return p.kind == Primitive::Polyline;
    });
    ASSERT_NE(normal, thin.log().end());
    EXPECT_DOUBLE_EQ(curve->pen.widthF(), 2 * normal->pen.widthF());
}

TEST_F(PlotCodes, GridCodeGivesThatManyLinesPerAxis) {
    lorenzSeries(256);
    for (int lines : {0, 1, 4, 10}) {
        // The number of lines is the distance from 1020: 1024 gives 4 per axis and 8 in all.
        pd().grid = static_cast<short>(1020 + lines);
        RecordingDevice dev(800, 600);
        paint(dev, pd(), *rec, 1);
        int dotted = 0;
        for (const Primitive& p : dev.log()) {
            // One logged primitive can hold several lines, so the counts are added and not the
            // entries.
            if (p.kind == Primitive::Line && p.pen.style() == Qt::DotLine) dotted += p.count;
        }
        EXPECT_EQ(dotted, 2 * lines) << lines;
    }
}

TEST_F(PlotCodes, MarkersOneEachPointAndDotsWhenNothingElseWouldShow) {
    lorenzSeries(60);
    pd().markerstyle = 1044;  // square
    RecordingDevice dev(800, 600);
    paint(dev, pd(), *rec, 1);
    int squares = 0;
    for (const Primitive& p : dev.log()) {
        if (p.kind == Primitive::Path) squares += p.count;
    }
    EXPECT_EQ(squares, 60);

    pd().markerstyle = 1104;  // blank
    // Without lines and markers the curve would vanish, so each of the 60 rows is expected as a
    // dot.
    pd().Lines = 0;
    RecordingDevice dots(800, 600);
    paint(dots, pd(), *rec, 1);
    int drawn = 0;
    for (const Primitive& p : dots.log()) {
        if (p.kind == Primitive::Path) drawn += p.count;
    }
    EXPECT_EQ(drawn, 60);
}

TEST_F(PlotCodes, LongSeriesAreDrawnAsOneEnvelopeNotPerRow) {
    lorenzSeries(1 << 16);
    RecordingDevice dev(800, 600);
    paint(dev, pd(), *rec, 1);
    int vertices = 0;
    for (const Primitive& p : dev.log()) {
        if (p.kind == Primitive::Polygon && p.pen.color() == QColor(Qt::black)) vertices += p.count;
    }
    EXPECT_GT(vertices, 0);
    // The limit is 3200 vertices for 65536 rows, so the cost follows the width of the plot and not
    // the length of the series.
    EXPECT_LT(vertices, 4 * 800);
}

TEST_F(PlotCodes, NonFiniteValuesAreSkippedAndConstantColumnsGetAUnitRange) {
    rec->Store.Pts.TSMatrix = block(100, 1, [](int i, int) {
        // Row 10 is NaN and row 20 infinite, while the rest is 3. Taken into the range, either
        // would make the scale useless.
        return i == 10 ? std::nan("") : i == 20 ? HUGE_VAL : 3.0;
    });
    rec->Store.Header.Size = 100;
    rec->Store.Header.ndim = 1;
    RecordingDevice dev(800, 600);
    paint(dev, pd(), *rec, 1);
    // A sum of 6 means that the range is centred on 3, for example 2.5 ... 3.5.
    EXPECT_FLOAT_EQ(rec->KovMouse.Min_y + rec->KovMouse.Max_y, 6.0f);
    // A unit range about the value, widened to the enclosing ticks.
    EXPECT_NEAR(rec->KovMouse.Max_y - rec->KovMouse.Min_y, 1.0, 0.25);
    for (const Primitive& p : dev.log()) {
        EXPECT_TRUE(std::isfinite(p.bounds.left()) && std::isfinite(p.bounds.bottom()));
    }
}

TEST_F(PlotCodes, ShapesLargerThanTheirBlocksAreClipped) {
    lorenzSeries(100);
    // The counts in this test claim more than the blocks hold, so a loop that trusted them would
    // read past the end. The paint has to survive that and put the header back.
    rec->Store.Header.Size = 5000;  // the block holds 100 rows
    PTSSTR& ts = rec->Store.Pts;
    ts.ACFMatrix = block(10, 3, [](int i, int) { return i; });
    ts.LYAMatrix = block(10, 2, [](int i, int c) { return i - c; });
    rec->Lyapunov.Size = 900;
    rec->Lyapunov.dim_E = 4;
    ts.FNBMatrix = block(3, 1, [](int i, int) { return i; });
    rec->Fnb.Size = 50;
    rec->Fnb.final_dim_E = 40;
    ts.KEMatrix = block(4, 3, [](int i, int) { return i; });
    rec->Entropy.size = 80;
    ts.DIMMatrix = block(5, 2, [](int i, int) { return i; });
    rec->Embedding.dim_E = 2;
    rec->Embedding.Lenght = 70;
    ts.INTMatrix = block(7, 3, [](int i, int) { return i; });
    rec->CorDim.dim_E = 2;
    rec->CorDim.neps = 100;
    rec->CorDim.A_Show = true;
    // The fit would start at entry 90 and run for 30, far beyond the 7 rows of the block.
    rec->CorDim.A_index = 90;
    rec->CorDim.A_fitlen = 30;
    rec->CorDim.Taylor_Show = true;
    const std::pair<int, int> plots[] = {{1, 1}, {1, 2}, {1, 3},  {1, 7}, {1, 10},
                                         {2, 1}, {2, 8}, {2, 13}, {3, 3}, {3, 4}};
    for (const auto& [flag, fkt] : plots) {
        pd().PlotFkt_ID = fkt;
        // For the 3-D views the second number of the pair selects the view; for the others the
        // view equals the paint flag.
        pd().Witch = flag == 3 ? fkt : flag;
        RecordingDevice dev(800, 600);
        paint(dev, pd(), *rec, flag);
        EXPECT_EQ(pd().Header, &rec->Store.Header) << flag << " " << fkt;
    }
}

TEST_F(PlotCodes, AClientBelowTheMarginsGetsOnlyTheBackground) {
    lorenzSeries(256);
    pd().cxClient = 40;
    pd().cyClient = 50;
    RecordingDevice dev(40, 50);
    paint(dev, pd(), *rec, 1);
    for (const Primitive& p : dev.log()) {
        EXPECT_EQ(p.kind, Primitive::Rect);
    }
}

TEST_F(PlotCodes, SpecialPointsAreALineInOneDimensionAndAMarkerInTwo) {
    lorenzSeries(256);
    PTLSPECIAL& s = rec->Store.Special;
    s.ShowFlag = 1;
    s.Count = 1;
    // One point takes three values, one for each column of the series.
    s.PointList = {1.0, 2.0, 20.0};
    RecordingDevice one(800, 600);
    paint(one, pd(), *rec, 1);
    EXPECT_EQ(one.countWithPen(Qt::red, Primitive::Line), 1);
    pd().PlotFkt_ID = 1;
    pd().plot_id = 0;
    pd().plot_idd = 1;
    RecordingDevice two(800, 600);
    paint(two, pd(), *rec, 2);
    int markers = 0;
    for (const Primitive& p : two.log()) {
        // A solid marker shows its colour in the brush, so the brush is tested here and not the
        // pen as for the line above.
        if (p.kind == Primitive::Path && p.brush.color() == QColor(Qt::red)) markers += p.count;
    }
    EXPECT_EQ(markers, 1);  // MarkerStyle 7, a solid diamond, red for Color -4
}

TEST_F(PlotCodes, ZoomShowsTheFirstRowsOfACurveAndMagnifiesAPhasePlot) {
    lorenzSeries(1000);
    pd().zf = 1.4;  // 4:1
    RecordingDevice dev(800, 600);
    paint(dev, pd(), *rec, 1);
    // At 4:1 a quarter of the 1000 rows remains, 0 ... 249.
    EXPECT_FLOAT_EQ(rec->KovMouse.Max_x, 249.0f);
    pd().plot_idd = 2;
    pd().zf = 1.1;
    paint(dev, pd(), *rec, 2);
    const float full = rec->KovMouse.Max_x - rec->KovMouse.Min_x;
    pd().zf = 1.2;
    paint(dev, pd(), *rec, 2);
    // The step from 1.1 to 1.2 doubles the magnification, so the visible x range is halved. The
    // device is used again because only the scale is read.
    EXPECT_NEAR(rec->KovMouse.Max_x - rec->KovMouse.Min_x, full / 2, full * 1e-4);
}

TEST_F(PlotCodes, ModelViewHasItsTitleTheBoxViewNone) {
    lorenzSeries(2000);
    pd().PlotTitle = "3-dimensional Plot";
    pd().Witch = 4;
    RecordingDevice model(800, 600);
    paint(model, pd(), *rec, 3);
    EXPECT_TRUE(model.hasText("3-dimensional Plot"));
    // Values on the box edges: the Lorenz z runs through 20 ... 40, x and y through 0.
    EXPECT_TRUE(model.hasText("20") && model.hasText("0"));
    rec->Modell.Axis = true;
    RecordingDevice axes(800, 600);
    paint(axes, pd(), *rec, 3);
    EXPECT_TRUE(axes.hasText("x") && axes.hasText("y") && axes.hasText("z"));
    pd().Witch = 3;
    RecordingDevice box(800, 600);
    paint(box, pd(), *rec, 3);
    EXPECT_TRUE(box.texts().empty());
    // Green over red on a vector device.
    int red = -1, green = -1, i = 0;
    for (const Primitive& p : box.log()) {
        if (p.kind == Primitive::Polyline && p.pen.color() == QColor(0x90, 0, 0) && red < 0)
            red = i;
        if (p.kind == Primitive::Polyline && p.pen.color() == QColor(0, 0x90, 0) && green < 0)
            green = i;
        ++i;
    }
    EXPECT_GE(red, 0);
    EXPECT_GT(green, red);
}

TEST_F(PlotCodes, EmbeddedViewsDrawTheEmbeddedSeriesWithItsHeaderAndRestoreIt) {
    lorenzSeries(512);
    rec->Store.Pts.RECMatrix = block(400, 4, [](int i, int c) { return std::sin(0.05 * i + c); });
    // The block has 400 rows of 4 columns and the series 512 of its own, so the embedding needs a
    // header that describes its shape. Read with the series' header, its rows would be cut in the
    // wrong places.
    rec->EmbHeader = rec->Store.Header;
    rec->EmbHeader.Size = 400;
    rec->EmbHeader.ndim = 4;
    HEADER* before = pd().Header;
    for (int witch : {5, 6}) {
        pd().Witch = witch;
        RecordingDevice dev(800, 600);
        paint(dev, pd(), *rec, 3);
        int points = 0;
        for (const Primitive& p : dev.log()) {
            if (p.kind == Primitive::Polyline) points += p.count;
        }
        EXPECT_GT(points, 100) << witch;
        EXPECT_EQ(pd().Header, before);
    }
    // The view is still 6 from the loop, but its data is gone now.
    rec->Store.Pts.RECMatrix.reset();
    RecordingDevice none(800, 600);
    paint(none, pd(), *rec, 3);
    EXPECT_EQ(none.log().size(), 1u);  // the erased area only
}

TEST_F(PlotCodes, ThePrintedPageIsMovedByThePageOffsets) {
    lorenzSeries(256);
    pd().cxClient = 600;
    pd().cyClient = 400;
    pd().Pagexoffset = 113;
    pd().Pageyoffset = 384;
    pd().Output = 1;
    RecordingDevice dev(826, 1169);
    paint(dev, pd(), *rec, 1);
    ASSERT_FALSE(dev.log().empty());
    const QRectF erased = dev.log().front().bounds;
    // The offset 113 moves the page right. Its top is 384 - 25 = 359 and its height 400 - 25 =
    // 375, the client without the status strip.
    EXPECT_EQ(erased, QRectF(113, 359, 600, 375));
    for (const Primitive& p : dev.log()) {
        // One unit on each side allows for pen widths and rounding at the edge of the area.
        const QRectF page = erased.adjusted(-1, -1, 1, 1);
        EXPECT_TRUE(page.contains(p.bounds.topLeft()) && page.contains(p.bounds.bottomRight()))
            << p.kind;
    }
}

TEST_F(PlotCodes, TheTrackballOutlineStaysInThePlotAreaAboveTheStatusStrip) {
    RecordingDevice dev(800, 600);
    {
        QPainter p(&dev);
        InitTrackBall(p, pd());
    }
    const auto outline = std::find_if(dev.log().begin(), dev.log().end(), [](const Primitive& p) {
        return p.kind == Primitive::Ellipse;
    });
    ASSERT_NE(outline, dev.log().end());
    // Plot area 800 x 575: centre (400, 287.5), radius 286; the strip begins at y = 575.
    EXPECT_DOUBLE_EQ(outline->bounds.center().x(), 400.0);
    EXPECT_DOUBLE_EQ(outline->bounds.center().y(), 287.5);
    // Half the height 575 less 1 is 286.5, cut to 286. The circle then ends at 287.5 + 286 =
    // 573.5, above the strip.
    EXPECT_DOUBLE_EQ(outline->bounds.height(), 2 * 286.0);
    EXPECT_LE(outline->bounds.bottom(), 575.0);
}

TEST_F(PlotCodes, ALegendThatWouldHideDataInEveryCornerGetsRoomAboveTheCurves) {
    // Ten curves at 0.5 that touch 0 at both ends and spike to 1 next to them: every corner of
    // the plot holds data, and the spikes cross the top corners with only three vertices.
    constexpr int n = 101;
    // The views below keep pointers into these vectors, so they must neither be resized nor end
    // before the figure is drawn.
    std::vector<std::vector<double>> ys(10, std::vector<double>(n, 0.5));
    std::vector<Curve> curves;
    RecordingDevice dev(800, 600);
    QPainter p(&dev);
    PlotFrame f(p, pd());
    for (int k = 0; k < 10; ++k) {
        std::vector<double>& y = ys[static_cast<std::size_t>(k)];
        y.front() = y.back() = 0.0;
        // The spikes stand at rows 2 and 98 of 101, close enough to the ends to fill the top
        // corners. Few vertices lie there, so it is the line segments that show a corner to be
        // taken.
        y[2] = y[n - 3] = 1.0;
        Curve c;
        c.view.data = y.data();
        c.view.n = n;
        c.style = CurveStyle(pd(), f, k);
        c.legend = QString("m = %1").arg(k + 1);
        curves.push_back(c);
    }
    ASSERT_TRUE(DrawFigure(p, pd(), f, curves, true));
    p.end();
    // Joins the boxes of the ten entries, so the test measures the legend as a whole.
    QRectF legend;
    for (const Primitive& prim : dev.log()) {
        if (prim.kind == Primitive::Text && prim.text.startsWith("m = ")) legend |= prim.bounds;
    }
    ASSERT_FALSE(legend.isNull());
    // y grows downwards on the device, so a smaller value means higher up. The lower edge of the
    // legend has to clear the spikes at 1.
    EXPECT_LT(legend.bottom(), f.Y(1.0));  // above the highest point of every curve
    // The axis must reach past the highest data value 1, which shows that the room came from
    // widening the range.
    EXPECT_GT(f.yhi(), 1.1);
}

}  // namespace
}  // namespace kov::test
