// A zoomed or panned curve and phase plot draws the view's ranges exactly; another plot keeps
// its own.
#include <QImage>
#include <QPainter>

#include "PlotFixture.h"
#include "plot.h"

namespace kov::test {
namespace {

// Each TEST_F gets a new fixture object. paint() draws into an off-screen image, and the tests
// look not at the pixels but at the ranges that drawing leaves in rec->KovMouse.
class PlotZoomDrawing : public PlotFixture {
protected:
    void paint(int flag) {
        QImage img(800, 600, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        PaintWindow(p, flag, pd(), *rec);
    }
};

TEST_F(PlotZoomDrawing, TheViewsRangesReplaceThePlotsOwnForItsPlotOnly) {
    lorenzSeries(2048);
    pd().pKovMouse = &rec->KovMouse;
    pd().PlotFkt_ID = 1;
    for (const auto& [flag, idd] : {std::pair{1, 0}, std::pair{2, 1}}) {
        pd().Witch = flag;
        pd().plot_id = 0;
        pd().plot_idd = static_cast<short>(idd);
        paint(flag);
        // This must be a copy, not a reference: the next paint() writes the view's ranges into the
        // same KovMouse.
        const KOVMOUSE own = rec->KovMouse;
        pd().View = {true, flag, 1, 0, idd, 100.25, 300.5, -3.5, 4.75};
        paint(flag);
        EXPECT_FLOAT_EQ(rec->KovMouse.Min_x, 100.25f) << flag;
        EXPECT_FLOAT_EQ(rec->KovMouse.Max_x, 300.5f) << flag;
        EXPECT_FLOAT_EQ(rec->KovMouse.Min_y, -3.5f) << flag;
        EXPECT_FLOAT_EQ(rec->KovMouse.Max_y, 4.75f) << flag;
        // The view still names column 0, so with plot_id 1 it no longer matches and 100.25 must
        // not reappear as Min_x.
        pd().plot_id = 1;  // another column: its own ranges
        paint(flag);
        EXPECT_NE(rec->KovMouse.Min_x, 100.25f) << flag;
        pd().plot_id = 0;
        // An empty view must bring back the ranges of the first drawing.
        pd().View = {};
        paint(flag);
        EXPECT_FLOAT_EQ(rec->KovMouse.Min_x, own.Min_x) << flag;
        EXPECT_FLOAT_EQ(rec->KovMouse.Max_y, own.Max_y) << flag;
    }
}

}  // namespace
}  // namespace kov::test
