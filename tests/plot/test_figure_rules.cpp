// The rules of a figure as data: ticks, axis meaning, curve colours, log y, colour map, export
// size; and that an exported figure takes its size and text size.
#include <QImage>
#include <QPainter>
#include <cmath>
#include <set>

#include "FigureRules.h"
#include "PlotFixture.h"
#include "PlotFrame.h"
#include "PlotStyle.h"
#include "RecordingDevice.h"
#include "plot.h"

namespace kov::test {
namespace {

// Counts the digits between the point and an exponent or the end: "0.0133" gives 6 - 1 - 1 = 4,
// "1.5e-7" gives 3 - 1 - 1 = 1. Without a point the answer is 0.
int decimalsOf(const QString& s) {
    const qsizetype dot = s.indexOf('.');
    const qsizetype e = s.indexOf('e');
    if (dot < 0) return 0;
    return static_cast<int>((e < 0 ? s.size() : e) - dot - 1);
}

TEST(FigureTicks, StepsAreRoundAndLabelsShareOnePrecisionWithTheEndsOnTicks) {
    struct Case {
        double lo, hi;
    };
    for (const Case c : {Case{0.01312, 0.01344}, Case{-17.3, 18.9}, Case{0, 163.84},
                         Case{1e-7, 9e-7}, Case{2.5e6, 7.1e6}, Case{-0.2, 1.0}}) {
        const double step = NiceStep(c.hi - c.lo, 6);
        // Divides out the power of ten, so a step of 0.05 gives 0.05 / 0.01 = 5. The 1e-9 keeps a
        // logarithm that rounds to just under a whole number from dropping a decade, which would
        // turn a mantissa of 1 into 10.
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 ||
                    std::fabs(mantissa - 5) < 1e-9)
            << c.lo;
        double lo = c.lo, hi = c.hi;
        ExpandToTicks(lo, hi, step);
        EXPECT_LE(lo, c.lo);
        EXPECT_GE(hi, c.hi);
        const std::vector<double> ticks = TickValues(lo, hi, step);
        ASSERT_GE(ticks.size(), 2u);
        // The tolerance scales with the step because the cases run from spans below 1e-6 to spans
        // of millions.
        EXPECT_NEAR(ticks.front(), lo, step * 1e-6);
        EXPECT_NEAR(ticks.back(), hi, step * 1e-6);
        const QStringList labels = TickLabels(ticks, step);
        std::set<int> precisions;
        std::set<QString> distinct;
        for (const QString& s : labels) {
            precisions.insert(decimalsOf(s));
            distinct.insert(s);
        }
        EXPECT_EQ(precisions.size(), 1u) << labels.join(' ').toStdString();
        EXPECT_EQ(distinct.size(), labels.size()) << labels.join(' ').toStdString();
    }
    EXPECT_EQ(TickLabels({0.0133, 0.0134}, 0.0001), QStringList({"0.0133", "0.0134"}));
    // A negative zero must not show its sign.
    EXPECT_EQ(TickLabels({-0.0, 0.5}, 0.5), QStringList({"0.0", "0.5"}));
    EXPECT_EQ(DecadeLabel(-3), QString::fromUtf8("10\u207b\u00b3"));
    EXPECT_EQ(AxisTickLabels({-1, 0, 2}, 1, true),
              QStringList({QString::fromUtf8("10\u207b\u00b9"), QString::fromUtf8("10\u2070"),
                           QString::fromUtf8("10\u00b2")}));
}

class FigureAxes : public PlotFixture {};

TEST_F(FigureAxes, EveryCurveKindNamesWhatItsAxesMean) {
    HEADER h;
    h.t_sec = 0.01;
    h.Size = 512;  // the spectrum's rows: N = 1024 values
    pd().Header = &h;
    struct Case {
        int fkt;
        bool phase;
        const char* x;
        const char* y;
        const char* physicalX;
        double dx;
        const char* physicalY;
    };
    // Spectrum rows lie 1 / (N * t_sec) apart: N = 1024 values at 0.01 s last 10.24 s, so dx is
    // about 0.098 Hz. The two phase cases expect a dx of 1 whatever the sampling time.
    const Case cases[] = {
        {1, false, "Number of Points", "x(t) Values", "Time t [s]", 0.01, ""},
        {2, false, "Number of Points", "C(x(t))", "Lag \u03c4 [s] (1 sample = 0.01 s)", 0.01, ""},
        {11, false, "Number of Points", "P(w(t))", "Frequency f [Hz]", 1.0 / 10.24, ""},
        {15, false, "Number of Points", "SQ(t)", "Lag \u03c4 [s] (1 sample = 0.01 s)", 0.01, ""},
        {14, true, "Number of Points", "Integral", "log\u2081\u2080 \u03b5", 1,
         "log\u2081\u2080 C(\u03b5)"},
        {13, true, "Distance log(r)", "Dimension", "log\u2081\u2080 \u03b5", 1, ""},
        // A label the user wrote stays.
        {1, false, "Seconds since dawn", "x", "", 0.01, ""},
    };
    for (const Case& c : cases) {
        pd().PlotFkt_ID = c.fkt;
        pd().PlotxLabel = c.x;
        pd().PlotyLabel = c.y;
        const AxisMeaning a = CurveAxes(pd(), c.phase);
        EXPECT_EQ(a.x, QString::fromUtf8(c.physicalX)) << c.fkt;
        EXPECT_EQ(a.y, QString::fromUtf8(c.physicalY)) << c.fkt;
        EXPECT_NEAR(a.dx, c.dx, 1e-12) << c.fkt;
    }
    // Without a sampling time there are no seconds to show, so the axis counts samples.
    h.t_sec = 0;
    pd().PlotFkt_ID = 1;
    pd().PlotxLabel = "Number of Points";
    EXPECT_EQ(CurveAxes(pd()).x, "Time [samples]");
    // The header is a local of this test while the fixture's records outlive the body, so the
    // pointer is cleared before it would dangle.
    pd().Header = nullptr;
}

TEST_F(FigureAxes, LogYIsOnForTheSpectrumByDefaultForEveryCurveOnRequestAndOffOnRequest) {
    // The start value 1 gives log y to the spectrum (11) but not to the plain series (1); 2
    // extends it to both and to function 2, and 0 turns it off even for the spectrum. Functions 13
    // and 14 stay linear at 2: their axis names already carry a logarithm.
    EXPECT_EQ(pd().LogY, 1);
    EXPECT_TRUE(LogYFor(pd(), 11));
    EXPECT_FALSE(LogYFor(pd(), 1));
    pd().LogY = 2;
    EXPECT_TRUE(LogYFor(pd(), 1) && LogYFor(pd(), 2) && LogYFor(pd(), 11));
    EXPECT_FALSE(LogYFor(pd(), 13) || LogYFor(pd(), 14));
    pd().LogY = 0;
    EXPECT_FALSE(LogYFor(pd(), 11));
}

TEST_F(FigureAxes, TheSpectrumDrawsDecadesWhileLogYIsOnAndTheDesignedLinearAxisWhileOff) {
    lorenzSeries(1024);
    rec->Store.Header.t_sec = 0.005;
    // Row i holds 10^(3 - i/100), falling from 10^3 to about 10^-2.11 at row 511, so the decade
    // labels need negative exponents as well as positive ones.
    rec->Store.Pts.FFTMatrix =
        block(512, 3, [](int i, int) { return std::pow(10.0, 3.0 - i / 100.0); });
    pd().PlotFkt_ID = 11;
    pd().PlotxLabel = "Number of Points";
    // The painter ends with each call, so painting is finished before a device's record is read.
    auto paintInto = [&](RecordingDevice& dev) {
        QPainter p(&dev);
        PaintWindow(p, 1, pd(), *rec);
    };
    RecordingDevice log(800, 600);
    paintInto(log);
    EXPECT_TRUE(log.hasText(QString::fromUtf8("10\u00b3")));
    // Glyphs missing from the text font come in runs of their own: look at the texts joined.
    QString joined;
    for (const Primitive& p : log.log()) {
        if (p.kind == Primitive::Text) joined += p.text;
    }
    EXPECT_TRUE(joined.contains(QString::fromUtf8("\u207b")));
    EXPECT_TRUE(log.hasText("Frequency f [Hz]"));
    // The last row is 99.8 Hz; the axis ends on the tick at the Nyquist frequency.
    EXPECT_NEAR(rec->KovMouse.Max_x, 100, 1e-3);
    pd().LogY = 0;
    RecordingDevice linear(800, 600);
    paintInto(linear);
    EXPECT_FALSE(linear.hasText(QString::fromUtf8("10\u00b3")));
    EXPECT_TRUE(linear.hasText("1000"));
}

TEST(FigureColours, TheCycleHasTenDistinctColoursThenDashes) {
    const std::vector<QColor>& cycle = CurveCycle();
    ASSERT_GE(cycle.size(), 10u);
    for (std::size_t i = 0; i < cycle.size(); ++i) {
        EXPECT_LT(Lightness(cycle[i]), 85.0) << i;  // readable on white
        for (std::size_t j = i + 1; j < cycle.size(); ++j) {
            EXPECT_GT(ColourDistance(cycle[i], cycle[j]), 20.0) << i << " " << j;
        }
    }
    // With any chosen colour, the first ten curves differ and none repeats before dashes.
    for (int chosen : {1, 7, 2, 9}) {
        std::vector<QColor> first;
        for (int n = 0; n < 10; ++n) first.push_back(CycleColour(chosen, n));
        for (std::size_t i = 0; i < first.size(); ++i) {
            for (std::size_t j = i + 1; j < first.size(); ++j) {
                EXPECT_NE(first[i], first[j]) << chosen << ": " << i << " " << j;
            }
        }
        // Curves count from 0: 9 is the tenth and still solid, 10 is the first that must be
        // dashed, and 20 must not share the dashes of 10, since the colours alone no longer tell
        // them apart.
        EXPECT_TRUE(CycleDashes(9).isEmpty());
        EXPECT_FALSE(CycleDashes(10).isEmpty());
        EXPECT_NE(CycleDashes(10), CycleDashes(20));
    }
}

TEST(FigureColours, TheColourMapRunsFromDarkBlueToYellowWithRisingLightness) {
    // Starting below zero lets the first colour pass even at lightness 0; the strict comparison
    // then forbids equal neighbours among the 101 samples.
    double previous = -1;
    for (int i = 0; i <= 100; ++i) {
        const double l = Lightness(MapColour(i / 100.0));
        EXPECT_GT(l, previous) << i;
        previous = l;
    }
    const QColor low = MapColour(0), high = MapColour(1);
    EXPECT_GT(low.blue(), low.green());
    EXPECT_GT(high.red(), high.blue());
    EXPECT_GT(high.green(), high.blue());
    // Values below the range and NaN both take the lowest colour.
    EXPECT_EQ(MapColour(-1), low);
    EXPECT_EQ(MapColour(std::nan("")), low);
}

TEST_F(FigureAxes, AnExportTakesItsSizeInMillimetresTextInPointsAndWidthInPoints) {
    // 85 mm at 600 dpi is 85 / 25.4 * 600 = 2007.9, rounded to 2008 pixels, and 60 mm gives 1417.
    // The layout itself works in points: 85 / 25.4 * 72 = 240.9 becomes 241 units, each covering
    // 600 / 72 = 8.33 pixels.
    const FigureLayout l = ApplyFigureSize(pd(), {85, 60, 600, 8});
    EXPECT_EQ(l.pixels, QSize(2008, 1417));
    EXPECT_NEAR(l.scale, 600 / 72.0, 1e-12);
    EXPECT_EQ(pd().cxClient, 241);
    // The client height includes the status strip, so the strip is added to the figure's 170
    // units; the recording device below is 170 high without it.
    EXPECT_EQ(pd().cyClient, 170 + kStatusStrip);
    lorenzSeries(2048);
    pd().PlotFkt_ID = 1;
    pd().PlotxLabel = "Number of Points";
    pd().LineWidthPt = 1.5;
    RecordingDevice dev(241, 170);
    {
        QPainter p(&dev);
        PaintWindow(p, 1, pd(), *rec);
    }
    bool found = false;
    for (const Primitive& p : dev.log()) {
        if (p.kind == Primitive::Text && p.text == "Time [samples]") {
            // 8 pt text: a line of about 8 units.
            EXPECT_GT(p.bounds.height(), 6.0);
            EXPECT_LT(p.bounds.height(), 12.0);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    // The curve may be recorded as a polyline or as a polygon, so either counts.
    EXPECT_GT(dev.countWithPen(CurveColour(pd(), 0), Primitive::Polyline) +
                  dev.countWithPen(CurveColour(pd(), 0), Primitive::Polygon),
              0);
    EXPECT_DOUBLE_EQ(CurveWidth(pd(), 1.0), 1.5);
}

}  // namespace
}  // namespace kov::test
