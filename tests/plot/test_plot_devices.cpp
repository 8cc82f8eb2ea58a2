// The same plots on a QImage, an SVG generator and a PDF page; the picture layouts.
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <map>
#include <set>

#include "FigureRules.h"
#include "PlotFixture.h"
#include "PlotFrame.h"
#include "RecordingDevice.h"
#include "plot.h"

namespace kov::test {
namespace {

class PlotDevices : public PlotFixture {
protected:
    QImage image(int flag, double ratio = 1.0) {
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
        r.image.assign(static_cast<std::size_t>(x) * y, 0);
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
                if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                    (y >= 575 * ratio ? strip : ink)++;
                }
            }
        }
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
        p.scale(6.0, 6.0);
        pd().cxClient = 600;
        pd().cyClient = 400;
        pd().Output = 1;
        PaintWindow(p, pd().Witch, pd(), *rec);
    }
    EXPECT_TRUE(buffer.data().startsWith("%PDF"));
    EXPECT_GT(buffer.size(), 5000);
}

const Primitive* firstImage(const RecordingDevice& dev) {
    const auto it = std::find_if(dev.log().begin(), dev.log().end(),
                                 [](const Primitive& p) { return p.kind == Primitive::Image; });
    return it == dev.log().end() ? nullptr : &*it;
}

TEST_F(PlotDevices, RecurrencePictureHasAxesOfTimeAndLagAndAColourBarBesideIt) {
    recurrence(2008, 100);
    rec->Recur.Dmax = 2.5f;
    pd().cxClient = 600;
    pd().cyClient = 425;
    RecordingDevice dev(600, 425);
    {
        QPainter p(&dev);
        PaintWindow(p, 2, pd(), *rec);
    }
    EXPECT_TRUE(dev.hasText("Lag j [samples]"));
    EXPECT_TRUE(dev.hasText("Distance"));
    EXPECT_TRUE(dev.hasText("Recurrence Plot"));
    // One precision on the colour bar.
    EXPECT_TRUE(dev.hasText("0.0") && dev.hasText("2.4"));
    std::vector<QRectF> images;
    for (const Primitive& p : dev.log()) {
        if (p.kind == Primitive::Image) images.push_back(p.bounds);
    }
    ASSERT_EQ(images.size(), 2u);  // the picture, then the bar, right of it
    EXPECT_LE(images[0].right(), images[1].left());
    EXPECT_LE(images[1].right(), 600);
    // Lag 0 (row 0, distance index 63) at the bottom in the map's top colour, the rest (index 0)
    // in its darkest.
    const QImage& img = firstImage(dev)->image;
    EXPECT_EQ(img.pixel(5, img.height() - 1), MapColour(1.0).rgb());
    EXPECT_EQ(img.pixel(5, 0), MapColour(0.0).rgb());

    pd().SquarePictures = true;
    RecordingDevice square(600, 425);
    {
        QPainter p(&square);
        PaintWindow(p, 2, pd(), *rec);
    }
    const QRectF sq = firstImage(square)->bounds;
    EXPECT_NEAR(sq.width(), sq.height(), 1e-6);
}

TEST_F(PlotDevices, ConvergencePictureShowsTheWindowsOnlyWithTheRangeOnItsColourBar) {
    LYABIFSTRUCT& b = rec->Lya_Bif;
    b.cx = 640;
    b.Crtl = 2;
    b.LMin = -1.25f;
    b.LMax = 0.5f;
    b.Raster.assign(640 * 60, 64);
    for (int x = 0; x < 640; ++x) b.Raster[static_cast<std::size_t>(x)] = 0;
    // The legend rows above the windows are not data.
    for (int x = 0; x < 640; ++x) b.Raster[static_cast<std::size_t>(57 * 640 + x)] = 10;
    pd().PlotFkt_ID = 16;
    RecordingDevice dev(800, 600);
    {
        QPainter p(&dev);
        PaintWindow(p, 1, pd(), *rec);
    }
    EXPECT_TRUE(dev.hasText("-1.2") && dev.hasText("0.4") && dev.hasText("0.0"));
    const Primitive* picture = firstImage(dev);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->image.height(), kLyaBifWindows);
    EXPECT_EQ(picture->image.pixel(0, picture->image.height() - 1), MapColour(0.0).rgb());
    for (int y = 0; y < picture->image.height() - 1; ++y) {
        EXPECT_EQ(picture->image.pixel(0, y), qRgb(200, 200, 200)) << y;
    }
}

}  // namespace
}  // namespace kov::test
