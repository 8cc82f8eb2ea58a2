// The reference estimators' plots on the recording device: frame, legend, the fitted line and
// its shaded range, the plateau band, the marked minimum and dimensions, and a missing result.
#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "EstimatorJobs.h"
#include "EstimatorResults.h"
#include "HenonSeries.h"
#include "PlotFixture.h"
#include "RecordingDevice.h"
#include "plot.h"

namespace kov::test {
namespace {

// Has to equal the colour the plots use for fits and markers. bandRects() recognises the shaded
// bands by the same red value, 225.
const QColor kFit(225, 110, 0);

// The estimates are computed once for the suite, from HenonX(4096), and assigned to the records
// before each test. draw() then paints one plot into dev, and the helpers below answer questions
// from its log.
class EstimatorPlots : public PlotFixture {
protected:
    static void SetUpTestSuite() {
        s_results = std::make_unique<ESTIMATORS>();
        StoreEstimatorResults(*s_results, HenonX(4096));
    }
    static void TearDownTestSuite() { s_results.reset(); }

    void SetUp() override { rec->Estimators = *s_results; }

    // Paints one plot and returns the device holding the log of that plot alone. The reference is
    // to the fixture's own device, so the next draw() replaces what it shows.
    RecordingDevice& draw(int function) {
        pd().PlotFkt_ID = function;
        pd().PlotTitle = "Title";
        pd().PlotxLabel = "x label";
        pd().PlotyLabel = "y label";
        // The log outlives a painter, so without this a second draw() in the same test would still
        // count the bands and texts of the first.
        dev.clear();
        {
            // The painter lives in a block of its own so that it has ended before shoot() paints
            // again and before the log is read.
            QPainter p(&dev);
            PaintWindow(p, 2, pd(), *rec);
        }
        shoot(function);
        return dev;
    }

    // A picture for looking at when KOV_SCREENSHOTS names a folder.
    void shoot(int function) {
        if (const char* dir = std::getenv("KOV_SCREENSHOTS")) {
            QImage image(800, 600, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            PaintWindow(p, 2, pd(), *rec);
            // Painting has to be finished before the image is written to its file.
            p.end();
            image.save(QString("%1/estimator-%2.png").arg(dir).arg(function));
        }
    }

    // The shaded ranges: filled rectangles in the band's colour over the plot's height (the
    // legend's sample is small).
    std::vector<QRectF> bandRects() const {
        std::vector<QRectF> out;
        for (const Primitive& p : dev.log()) {
            const QColor c = p.brush.color();
            // Translucency separates a band from solid marks in the same colour, and the height
            // limit of 200 out of 600 pixels drops the legend's sample.
            if (p.kind == Primitive::Rect && p.brush.style() != Qt::NoBrush && c.red() == 225 &&
                c.alpha() < 255 && p.bounds.height() > 200) {
                out.push_back(p.bounds);
            }
        }
        return out;
    }
    int bands() const { return static_cast<int>(bandRects().size()); }

    // Text drawn in glyph runs: a run of another font (Greek letters) is an item of its own.
    bool drawsText(const QString& text) const {
        // The runs are joined without a separator, so a text such as "slope: λ = " is found
        // although its Greek letter is an item of its own. dev.hasText() would miss it, because it
        // compares whole items.
        QString all;
        for (const QString& t : dev.texts()) {
            all += t;
        }
        return all.contains(text);
    }

    // Anything stroked or filled in the fit colour.
    int inFitColour() const {
        int n = 0;
        for (const Primitive& p : dev.log()) {
            // The condition adds 0 or 1, so a primitive with both pen and brush in the fit colour
            // counts once. Requiring alpha 255 for the brush keeps the translucent bands out;
            // otherwise a band alone would satisfy the test for a fitted line.
            n += p.kind != Primitive::Text &&
                 ((p.pen.style() != Qt::NoPen && p.pen.color().rgb() == kFit.rgb()) ||
                  (p.brush.style() != Qt::NoBrush && p.brush.color().rgb() == kFit.rgb() &&
                   p.brush.color().alpha() == 255));
        }
        return n;
    }

    static std::unique_ptr<ESTIMATORS> s_results;
    RecordingDevice dev{800, 600};
};

std::unique_ptr<ESTIMATORS> EstimatorPlots::s_results;

struct PlotCase {
    int function;
    std::vector<const char*> texts;          // legend and labels
    std::vector<const char*> textsStarting;  // estimates before their values
    int bands;
};

TEST_F(EstimatorPlots, EveryPlotHasItsFrameLegendAndMarks) {
    const PlotCase cases[] = {
        {kPlotFktDivergence, {"S(k)", "fit range"}, {"slope: \u03bb = "}, 1},
        {kPlotFktLocalSlopes, {"m = 1", "m = 5", "plateau"}, {"D2 = "}, 1},
        {kPlotFktK2, {"m = 1", "m = 5", "plateau"}, {"K2 = "}, 1},
        {kPlotFktMutualHist, {"I(\u03c4)"}, {"first minimum \u03c4 = "}, 0},
        {kPlotFktFnn,
         {"false neighbours", "distance growth", "attractor size", "1 %"},
         {"below 1 %: m = "},
         0},
        {kPlotFktCao, {"E1(m)", "E2(m)", "E = 1"}, {"E1 saturates: m = "}, 0},
    };
    for (const PlotCase& c : cases) {
        draw(c.function);
        for (const char* t : {"Title", "x label", "y label"}) {
            EXPECT_TRUE(dev.hasText(t)) << c.function << " " << t;
        }
        for (const char* t : c.texts) {
            EXPECT_TRUE(drawsText(QString::fromUtf8(t))) << c.function << " " << t;
        }
        for (const char* t : c.textsStarting) {
            EXPECT_TRUE(drawsText(QString::fromUtf8(t))) << c.function << " " << t;
        }
        EXPECT_EQ(bands(), c.bands) << c.function;
        // The estimate's line, the chosen dimension or the minimum's marker in the fit colour.
        EXPECT_GT(inFitColour(), 0) << c.function;
    }
}

TEST_F(EstimatorPlots, FittedLineFollowsTheStoredRange) {
    ASSERT_TRUE(rec->Estimators.MaxLyap.result);
    // A reference into the records, so that refitting through it changes what the next draw()
    // paints.
    MaxLyapResult& r = *rec->Estimators.MaxLyap.result;
    FitMaxLyapunov(r, 2, 8, 0.1);
    draw(kPlotFktDivergence);
    ASSERT_EQ(bands(), 1);
    // Copied by value, since the next draw() clears the log the rectangle came from.
    const QRectF narrow = bandRects()[0];
    EXPECT_TRUE(drawsText(QString("slope: \u03bb = %1").arg(r.lambdaNats, 0, 'f', 4)));
    FitMaxLyapunov(r, 2, 14, 0.1);
    draw(kPlotFktDivergence);
    ASSERT_EQ(bands(), 1);
    const QRectF wide = bandRects()[0];
    EXPECT_NEAR(wide.left(), narrow.left(), 0.5);
    // The range 2 to 8 spans 6 steps and 2 to 14 spans 12, so the band doubles in width while its
    // left edge stays put. This holds only as long as both drawings share the same x scale.
    EXPECT_NEAR(wide.width(), 2.0 * narrow.width(), 1.0);
    EXPECT_TRUE(drawsText(QString("slope: \u03bb = %1").arg(r.lambdaNats, 0, 'f', 4)));
}

TEST_F(EstimatorPlots, WithoutARangeTheCurveSaysSo) {
    rec->Estimators.MaxLyap.result->fitFirst = -1;
    rec->Estimators.MaxLyap.result->fitLast = -1;
    rec->Estimators.CorrSum.result->plateauFirst = -1;
    rec->Estimators.CorrSum.result->plateauLast = -1;
    draw(kPlotFktDivergence);
    EXPECT_TRUE(drawsText("no straight range"));
    EXPECT_EQ(bands(), 0);
    draw(kPlotFktLocalSlopes);
    EXPECT_TRUE(drawsText("no plateau"));
    EXPECT_EQ(bands(), 0);
    // A minimum inside the noise floor: the delay where the information reaches it is shown.
    rec->Estimators.MutualHist.result->firstMinimum = -1;
    rec->Estimators.MutualHist.result->decayDelay = 3;
    draw(kPlotFktMutualHist);
    EXPECT_TRUE(drawsText(QString::fromUtf8("decay delay \u03c4 = 3")));
    EXPECT_TRUE(drawsText("noise floor"));
}

TEST_F(EstimatorPlots, MissingResultDrawsOnlyTheBackground) {
    rec->Estimators = ESTIMATORS{};
    for (int f : {kPlotFktDivergence, kPlotFktLocalSlopes, kPlotFktMutualHist, kPlotFktCao}) {
        draw(f);
        // draw() has set a title and both axis labels, so an empty list shows that even these are
        // left out when there is no result.
        EXPECT_TRUE(dev.texts().empty()) << f;
    }
}

}  // namespace
}  // namespace kov::test
