// Long curves and the stereo view drawn straight into an image's pixels look as they do drawn
// through an intermediate image, and keep to the painter's clip; the envelope does not depend
// on the number of threads.
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstring>

#include "PlotFixture.h"
#include "PlotFrame.h"
#include "Traces.h"
#include "plot.h"

namespace kov::test {
namespace {

class PixelPaths : public PlotFixture {
protected:
    // The plot on a white image of `format`, as premultiplied ARGB for comparing.
    QImage paint(int flag, QImage::Format format, double ratio) {
        QImage img(static_cast<int>(800 * ratio), static_cast<int>(600 * ratio), format);
        img.setDevicePixelRatio(ratio);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            PaintWindow(p, flag, pd(), *rec);
        }
        return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
};

// The largest difference of any channel of any pixel.
int largestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            worst = std::max({worst, std::abs(qRed(la[x]) - qRed(lb[x])),
                              std::abs(qGreen(la[x]) - qGreen(lb[x])),
                              std::abs(qBlue(la[x]) - qBlue(lb[x])),
                              std::abs(qAlpha(la[x]) - qAlpha(lb[x]))});
        }
    }
    return worst;
}

TEST_F(PixelPaths, InPlaceDrawingMatchesDrawingThroughAnImage) {
    // Premultiplied and opaque images take the in-place path, ARGB32 the intermediate image.
    lorenzSeries(1 << 14);
    struct Case {
        int flag;
        int witch;
        QImage::Format inPlace;
    };
    for (const Case c : {Case{1, 1, QImage::Format_ARGB32_Premultiplied},
                         Case{1, 1, QImage::Format_RGB32},
                         Case{3, 3, QImage::Format_ARGB32_Premultiplied}}) {
        pd().Witch = c.witch;
        for (double ratio : {1.0, 2.0}) {
            const QImage direct = paint(c.flag, c.inPlace, ratio);
            const QImage through = paint(c.flag, QImage::Format_ARGB32, ratio);
            EXPECT_LE(largestDifference(direct, through), 1) << c.flag << " at " << ratio;
        }
    }
}

TEST_F(PixelPaths, InPlaceDrawingKeepsToThePaintersClip) {
    lorenzSeries(1 << 14);
    for (int flag : {1, 3}) {
        pd().Witch = flag;
        QImage img(1600, 1200, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(2.0);
        img.fill(Qt::gray);
        {
            QPainter p(&img);
            p.setClipRect(QRectF(0, 0, 400, 600));
            PaintWindow(p, flag, pd(), *rec);
        }
        int outside = 0, inside = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const bool grey = img.pixel(x, y) == QColor(Qt::gray).rgb();
                (x >= 800 ? outside : inside) += grey ? 0 : 1;
            }
        }
        EXPECT_EQ(outside, 0) << flag;
        EXPECT_GT(inside, 10000) << flag;
    }
}

TEST_F(PixelPaths, TheEnvelopeIsTheSameForAnyNumberOfThreads) {
    // Rising and falling rows put a column's extremes on either side of a chunk boundary.
    constexpr int n = 250007;
    lorenzSeries(n);
    std::vector<double> lorenz(n), rising(n), falling(n);
    for (int i = 0; i < n; ++i) {
        lorenz[static_cast<std::size_t>(i)] = rec->Store.Pts.TSMatrix->data()[3 * i];
        rising[static_cast<std::size_t>(i)] = i;
        falling[static_cast<std::size_t>(i)] = -i;
    }
    lorenz[1000] = std::nan("");  // a gap
    QImage img(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2.0);
    QPainter p(&img);
    EXPECT_DOUBLE_EQ(PixelsPerUnit(p), 2.0);
    PlotFrame f(p, pd());
    f.setRanges(0, n - 1, -n, n);
    const int columns = static_cast<int>(std::ceil(f.plotRect().width() * 2.0));
    const auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * 8) == 0;
    };
    for (const std::vector<double>* y : {&lorenz, &rising, &falling}) {
        ColumnView c;
        c.data = y->data();
        c.n = n;
        const Envelope one = ColumnEnvelope(f, c, columns, 2.0, 1);
        for (unsigned threads : {2u, 3u}) {
            const Envelope many = ColumnEnvelope(f, c, columns, 2.0, threads);
            EXPECT_TRUE(same(many.lo, one.lo) && same(many.hi, one.hi) &&
                        same(many.last, one.last))
                << threads;
        }
    }
}

}  // namespace
}  // namespace kov::test
