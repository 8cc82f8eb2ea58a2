// The same plots on a QImage, an SVG generator and a PDF page; the picture layouts.
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <map>
#include <set>

#include "PlotFixture.h"
#include "PlotFrame.h"
#include "RecordingDevice.h"
#include "plot.h"

namespace kov::test {
namespace {

// Paints plots through PaintWindow on several paint devices and checks what arrives there: the
// pixels of an image, the text of an SVG document, the bytes of a PDF and the primitives logged by
// a recording device. The fixture's records carry both the data and the plot settings, so a test
// fills them first and paints afterwards. Painters that write to a document or a log sit in inner
// blocks, which ends the painting before the output is examined. The last tests pin down the
// recurrence and convergence pictures: their position, the direction of their rows, their tick
// texts and their text sizes.
class PlotDevices : public PlotFixture {
protected:
    QImage image(int flag, double ratio = 1.0) {
        // The pixel size grows with the ratio while the logical size stays 800 x 600: a ratio of 2
        // gives 1600 x 1200 pixels under the same plot coordinates.
        QImage img(static_cast<int>(800 * ratio), static_cast<int>(600 * ratio),
                   QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(ratio);
        img.fill(Qt::white);
        QPainter p(&img);
        PaintWindow(p, flag, pd(), *rec);
        return img;
    }
    // The plot as an 800 x 600 SVG document written into `buffer`.
    QString svg(int flag, QBuffer& buffer) {
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(QSize(800, 600));
        generator.setViewBox(QRect(0, 0, 800, 600));
        {
            // QSvgGenerator writes the document to its device when the painter ends, so the block
            // must close before the buffer is read.
            QPainter p(&generator);
            PaintWindow(p, flag, pd(), *rec);
        }
        return QString::fromUtf8(buffer.data());
    }
    void recurrence(int x, int y) {
        RECUR& r = rec->Recur;
        r.x_size = x;
        r.y_size = y;
        r.rgb2 = RecurPalette();
        // The cast comes before the product, so the size is computed in std::size_t and not in
        // int.
        r.image.assign(static_cast<std::size_t>(x) * y, 0);
        // The first x entries are row 0. They alone get index 63 and the other rows stay 0, so a
        // test can tell from the dark edge which way up the picture is.
        for (int i = 0; i < x; ++i) r.image[static_cast<std::size_t>(i)] = 63;  // lag 0 black
        r.Crtl = 2;
        pd().PlotFkt_ID = 9;
        pd().PlotTitle = "Recurrence Plot";
        pd().PlotxLabel = "Number of Points";
        pd().PlotyLabel = "Number of Points";
    }
};

TEST_F(PlotDevices, AnImageHasInkInsideTheAreaAndNoneInTheStatusStrip) {
    lorenzSeries(4096);
    for (double ratio : {1.0, 2.0}) {
        const QImage img = image(1, ratio);
        int ink = 0, strip = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                // The strip is the lowest 25 of the 600 logical units. Its first pixel row is 575
                // at ratio 1 and 1150 at ratio 2.
                if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                    (y >= 575 * ratio ? strip : ink)++;
                }
            }
        }
        // The limit follows the number of pixels: 1000 at ratio 1 and 4000 at ratio 2.
        EXPECT_GT(ink, 1000 * ratio * ratio);
        EXPECT_EQ(strip, 0);
    }
}

TEST_F(PlotDevices, TheStereoViewAddsRedAndGreenToYellow) {
    lorenzSeries(1 << 15);
    pd().Witch = 3;
    const QImage img = image(3, 2.0);
    bool red = false, green = false, yellow = false;
    for (int y = 0; y < img.height(); y += 2) {
        for (int x = 0; x < img.width(); x += 2) {
            const QRgb c = img.pixel(x, y);
            // Red counts only where green is nearly absent, and the other way round below. A
            // yellow pixel has both channels and so sets neither of these two flags.
            red |= qRed(c) > 100 && qGreen(c) < 30;
            green |= qGreen(c) > 100 && qRed(c) < 30;
            yellow |= qRed(c) > 100 && qGreen(c) > 100 && qBlue(c) < 30;
        }
    }
    EXPECT_TRUE(red && green && yellow);
}

TEST_F(PlotDevices, SvgTextsAreTheRecordedTextsAndPicturesAreImages) {
    lorenzSeries(2048);
    pd().PlotTitle = "Title";
    for (int fkt : {1, 9}) {
        // This runs after the title was set to "Title" and replaces it together with the labels,
        // so the second pass compares the texts of the recurrence plot.
        if (fkt == 9) recurrence(200, 100);
        pd().PlotFkt_ID = fkt;
        RecordingDevice dev(800, 600);
        {
            QPainter p(&dev);
            PaintWindow(p, fkt == 9 ? 2 : 1, pd(), *rec);
        }
        QBuffer buffer;
        const QString xml = svg(fkt == 9 ? 2 : 1, buffer);
        std::multiset<QString> inSvg, recorded;
        const QRegularExpression text("<text[^>]*>([^<]*)</text>");
        for (auto it = text.globalMatch(xml); it.hasNext();) {
            inSvg.insert(it.next().captured(1).trimmed());
        }
        for (const QString& t : dev.texts()) {
            // The SVG holds escaped text, so the recorded text is escaped too before the
            // comparison. Multisets ignore the drawing order but keep repeats: a label drawn twice
            // has to occur twice in the document.
            recorded.insert(t.toHtmlEscaped().trimmed());
        }
        EXPECT_EQ(inSvg, recorded) << fkt;
        EXPECT_EQ(xml.contains("<image"), fkt == 9);
        if (fkt == 1) {
            EXPECT_LT(buffer.size(), 1 << 20);
        }
    }
}

TEST_F(PlotDevices, ADenseSvgCloudIsOneImageASparseOneStaysVectors) {
    for (int rows : {1000, 200000}) {
        lorenzSeries(rows);
        pd().Witch = 2;
        pd().PlotFkt_ID = 1;
        pd().plot_idd = 2;
        QBuffer buffer;
        const QString xml = svg(2, buffer);
        EXPECT_EQ(xml.count("<image"), rows > 4000 ? 1 : 0) << rows;
        // For 200000 rows 1 MiB leaves about 5 bytes a row, too little to write a vertex for each
        // of them.
        EXPECT_LT(buffer.size(), 1 << 20) << rows;
    }
}

TEST_F(PlotDevices, APdfPageHoldsThePlot) {
    lorenzSeries(2048);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QSizeF(6, 4), QPageSize::Inch));
        pdf.setResolution(600);
        QPainter p(&pdf);
        // The 6 x 4 inch page has 3600 x 2400 units at 600 per inch. The factor 6 maps the 600 x
        // 400 client onto that size.
        p.scale(6.0, 6.0);
        pd().cxClient = 600;
        pd().cyClient = 400;
        pd().Output = 1;
        PaintWindow(p, pd().Witch, pd(), *rec);
    }
    EXPECT_TRUE(buffer.data().startsWith("%PDF"));
    EXPECT_GT(buffer.size(), 5000);
}

TEST_F(PlotDevices, RecurrenceLayoutHasThePictureTicksAndMarkerOfItsFigures) {
    recurrence(2008, 100);
    pd().cxClient = 600;
    pd().cyClient = 425;
    pd().grid = 1020;
    RecordingDevice dev(600, 425);
    {
        QPainter p(&dev);
        PaintWindow(p, 2, pd(), *rec);
    }
    // With 1020 the x axis of 2008 points has five ticks: 0, 502, 1004, 1506 and 2008, which read
    // 0.00, 0.50, 1.00, 1.51 and 2.01 in thousands.
    for (const char* t :
         {"0.00", "0.50", "1.00", "1.51", "2.01", "x10E3", "x10E2", "Recurrence Plot"}) {
        EXPECT_TRUE(dev.hasText(t)) << t;
    }
    const auto picture = std::find_if(dev.log().begin(), dev.log().end(), [](const Primitive& p) {
        return p.kind == Primitive::Image;
    });
    ASSERT_NE(picture, dev.log().end());
    // (72, 85) ... (528, 390) with y up in a client 425 high.
    EXPECT_EQ(picture->bounds, QRectF(QPointF(72, 425 - 390), QPointF(528, 425 - 85)));
    // Lag 0 (row 0 of the picture) is drawn at the bottom.
    const QImage& img = picture->image;
    // Index 63 gives grey 256 - 252 = 4 on the last image line, which holds row 0. Index 0 shows
    // as 255 on the first line.
    EXPECT_EQ(qGray(img.pixel(5, img.height() - 1)), 256 - 4 * 63);
    EXPECT_EQ(qGray(img.pixel(5, 0)), 255);

    pd().grid = 1021;
    RecordingDevice three(600, 425);
    {
        QPainter p(&three);
        PaintWindow(p, 2, pd(), *rec);
    }
    // Three ticks: x reads 0.00, 1.00, 2.01 (no 1.51), y 0.00, 0.50, 1.00.
    EXPECT_TRUE(three.hasText("1.00") && three.hasText("2.01") && three.hasText("0.50"));
    // 0.50 and 1.00 can also come from the y axis, but 1.51 is 1506 points in thousands and so
    // belongs to the x axis with five ticks.
    EXPECT_FALSE(three.hasText("1.51"));
}

TEST_F(PlotDevices, RecurrenceTextsStopGrowingInALargeClient) {
    recurrence(2008, 100);
    pd().grid = 1020;
    // Character boxes follow the client (title my/1.5, labels mx/3, ticks mx/4) up to a cap.
    auto heights = [&](int cx, int cy) {
        pd().cxClient = cx;
        pd().cyClient = cy;
        RecordingDevice dev(cx, cy);
        {
            QPainter p(&dev);
            PaintWindow(p, 2, pd(), *rec);
        }
        std::map<QString, double> h;
        for (const Primitive& prim : dev.log()) {
            // The smaller extent: the y label is drawn rotated.
            if (prim.kind == Primitive::Text) {
                const double e = std::min(prim.bounds.height(), prim.bounds.width());
                // "Number of Points" occurs on both axes, so the smallest extent per text is kept.
                // The contains() test is needed because operator[] would insert 0 for a new key
                // and the minimum would stay 0; the right side is evaluated before the left one
                // inserts.
                h[prim.text] = h.contains(prim.text) ? std::min(h[prim.text], e) : e;
            }
        }
        return h;
    };
    auto small = heights(300, 225);  // title 20, labels 12, ticks 9: below every cap
    // Without a cap the labels would grow eightfold with the width, from 12 to 96.
    auto large = heights(2400, 1525);
    EXPECT_GT(large["Recurrence Plot"], small["Recurrence Plot"] * 0.99);
    // The limits allow 30 percent over the caps 26, 20 and 15, which is 33.8, 26 and 19.5.
    EXPECT_LT(large["Recurrence Plot"], 26 * 1.3);
    EXPECT_LT(large["Number of Points"], 20 * 1.3);
    EXPECT_LT(large["x10E3"], 15 * 1.3);
    EXPECT_LT(large["2.01"], 15 * 1.3);
    EXPECT_GT(large["2.01"], small["2.01"]);
    EXPECT_GT(large["Number of Points"], small["Number of Points"]);
}

TEST_F(PlotDevices, ConvergencePictureHasRowZeroAtTheBottomAndTheRangeAtTheLegend) {
    LYABIFSTRUCT& b = rec->Lya_Bif;
    b.cx = 640;
    b.Crtl = 2;
    b.LMin = -1.25f;
    b.LMax = 0.5f;
    for (int e = 0; e < kLyaBifColours; ++e) {
        // The third byte is the red one: entry 0 is expected as pure red, and entry 64 as green 3
        // * 64 = 192 with red 255 - 192 = 63.
        b.rgb2[static_cast<std::size_t>(e)] = {0, static_cast<std::uint8_t>(e * 3),
                                               static_cast<std::uint8_t>(255 - e * 3), 1};
    }
    b.Raster.assign(640 * 60, 64);
    // Row 0 alone gets index 0, so its colour marks the edge at which the raster starts.
    for (int x = 0; x < 640; ++x) b.Raster[static_cast<std::size_t>(x)] = 0;
    pd().PlotFkt_ID = 16;
    RecordingDevice dev(800, 600);
    {
        QPainter p(&dev);
        PaintWindow(p, 1, pd(), *rec);
    }
    EXPECT_TRUE(dev.hasText("-1.250"));
    EXPECT_TRUE(dev.hasText("0.500"));
    const auto picture = std::find_if(dev.log().begin(), dev.log().end(), [](const Primitive& p) {
        return p.kind == Primitive::Image;
    });
    ASSERT_NE(picture, dev.log().end());
    EXPECT_EQ(picture->image.pixel(0, picture->image.height() - 1), qRgb(255, 0, 0));
    EXPECT_EQ(picture->image.pixel(0, 0), qRgb(255 - 192, 192, 0));
}

}  // namespace
}  // namespace kov::test
