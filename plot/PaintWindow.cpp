// The one dispatch from the plot state to the plot operations, for every device.
#include <QPainter>
#include <algorithm>

#include "EstimatorIds.h"
#include "EstimatorRecords.h"
#include "PlotFrame.h"
#include "plot.h"

namespace kov {

namespace {

// A null block becomes an empty span, so a caller can pass on an optional block without testing it
// first.
std::span<const double> valuesOf(const BlockPtr& b) {
    return b ? b->values() : std::span<const double>{};
}

// Points PLOTDATA.Header at a copy of `base` with the given shape for one call, and back after.
class ShapeScope {
public:
    // The caller's header pointer is remembered before pd.Header is redirected to the member copy.
    // Scopes may nest as long as they end in reverse order.
    ShapeScope(PLOTDATA& pd, const HEADER& base, int rows, int cols)
        : m_pd(pd), m_saved(pd.Header) {
        // Copies the whole header first, so fields other than the shape, such as the sampling
        // interval, keep the values of `base`, and `base` itself is never changed.
        m_header = base;
        m_header.Size = rows;
        m_header.ndim = cols;
        pd.Header = &m_header;
    }
    // Restoring here also covers a plot call that leaves by an exception; otherwise pd.Header
    // would point at a destroyed member.
    ~ShapeScope() { m_pd.Header = m_saved; }
    // A copy would restore pd.Header a second time, while the pointer set by the constructor still
    // referred to the first object's m_header.
    ShapeScope(const ShapeScope&) = delete;
    ShapeScope& operator=(const ShapeScope&) = delete;

private:
    PLOTDATA& m_pd;
    HEADER* m_saved;
    HEADER m_header;
};

// Draws the plots of PaintFlag 1. A missing block or an unlisted plot kind draws nothing, so the
// area stays white.
void curves(QPainter& p, PLOTDATA& pd, const KOVRECORDS& rec) {
    const HEADER& h = rec.Store.Header;
    const PTSSTR& ts = rec.Store.Pts;
    // The shape must match the layout of the block, because plotcurve is given only the values and
    // finds rows and columns through pd.Header.
    auto curveOf = [&](const BlockPtr& b, int rows, int cols) {
        if (b) {
            ShapeScope shape(pd, h, rows, cols);
            plotcurve(p, pd, b->values());
        }
    };
    switch (pd.PlotFkt_ID) {
        case 1:
            curveOf(ts.TSMatrix, h.Size, h.ndim);
            break;
        case 2:
            // Half as many rows as the series, rounded down: a Size of 1001 gives 500.
            curveOf(ts.ACFMatrix, h.Size / 2, h.ndim);
            break;
        case 3:
            if (ts.DIMMatrix) {
                // No ShapeScope here: pd.Header stays as the caller set it, and rec.Embedding is
                // passed along with the values.
                plotFillFactor(p, pd, rec.Embedding, ts.DIMMatrix->values());
            }
            break;
        case 4:
            curveOf(ts.WAVEMatrix, h.Size, h.ndim);
            break;
        case 5:
            curveOf(ts.MUTMatrix, rec.Mutinf.size, 1);
            break;
        case 6:
            curveOf(ts.SVDMatrix, rec.SvdStruct.size, 1);
            break;
        case 7:
            if (ts.FNBMatrix) {
                ShapeScope shape(pd, h, rec.Fnb.Size, 1);
                plotfnb(p, pd, ts.FNBMatrix->values(), rec.Fnb);
            }
            break;
        case 10:
            if (ts.LYAMatrix) {
                ShapeScope shape(pd, h, rec.Lyapunov.Size, rec.Lyapunov.dim_E);
                plotLyapunov(p, pd, ts.LYAMatrix->values());
            }
            break;
        case 11:
            curveOf(ts.FFTMatrix, h.Size / 2, h.ndim);
            break;
        case 15:
            if (ts.SQACFMatrix) {
                ShapeScope shape(pd, h, h.Size, kSqAcfColumns);
                plotSqAcf(p, pd, rec.SqAcf, ts.SQACFMatrix->values());
            }
            break;
        case 16:
            if (rec.Lya_Bif.Crtl == 2) {
                plotLyaBif(p, pd, rec.Lya_Bif);
            }
            break;
        default:
            break;
    }
}

// The estimators' plots; a result that is missing draws nothing.
void estimatorPlots(QPainter& p, PLOTDATA& pd, const ESTIMATORS& e) {
    // Reached only from the default branch of phasePlots, so an estimator id equal to 1, 8, 9, 13
    // or 14 would never arrive here.
    switch (pd.PlotFkt_ID) {
        case kPlotFktDivergence:
            if (e.MaxLyap.result) {
                plotDivergence(p, pd, *e.MaxLyap.result);
            }
            break;
        case kPlotFktLocalSlopes:
        case kPlotFktK2:
            if (e.CorrSum.result) {
                // Both plot kinds share one result; the last argument tells them apart.
                plotLocalSlopes(p, pd, *e.CorrSum.result, pd.PlotFkt_ID == kPlotFktK2);
            }
            break;
        case kPlotFktMutualHist:
            if (e.MutualHist.result) {
                plotMutualHist(p, pd, *e.MutualHist.result);
            }
            break;
        case kPlotFktFnn:
        case kPlotFktCao:
            if (e.Fnn.result) {
                plotFnnCurves(p, pd, *e.Fnn.result, pd.PlotFkt_ID == kPlotFktCao);
            }
            break;
        case kPlotFktRqaWindows:
            if (e.Rqa.result) {
                plotRqaWindows(p, pd, *e.Rqa.result, e.RqaShown);
            }
            break;
        case kPlotFktRqaHistograms:
            if (e.Rqa.result) {
                plotRqaHistograms(p, pd, *e.Rqa.result);
            }
            break;
        default:
            break;
    }
}

// Draws the plots of PaintFlag 2. The same PlotFkt_ID can mean something else than in curves: id 1
// draws TSMatrix with plotline here and with plotcurve there.
void phasePlots(QPainter& p, PLOTDATA& pd, const KOVRECORDS& rec) {
    const HEADER& h = rec.Store.Header;
    const PTSSTR& ts = rec.Store.Pts;
    switch (pd.PlotFkt_ID) {
        case 1:
            if (ts.TSMatrix) {
                ShapeScope shape(pd, h, h.Size, h.ndim);
                plotline(p, pd, ts.TSMatrix->values());
            }
            break;
        case 8:
            if (ts.KEMatrix) {
                ShapeScope shape(pd, h, rec.Entropy.size, 3);
                plotEntropy(p, pd, ts.KEMatrix->values());
            }
            break;
        case 9:
            if (rec.Recur.Crtl == 2) {
                PlotRecurrence(p, pd, rec.Recur);
            }
            break;
        case 13:
        case 14: {
            const BlockPtr& m = pd.PlotFkt_ID == 13 ? ts.INTMatrix : ts.CORMatrix;
            const BlockPtr& t = pd.PlotFkt_ID == 13 ? ts.INTTMatrix : ts.CORTMatrix;
            // One column more than dim_E, and at least 1 so that the division below cannot be by
            // zero. With dim_E = 4 and 100 values there are 5 columns and 20 rows.
            const int columns = std::max(1, rec.CorDim.dim_E + 1);
            if (m) {
                ShapeScope shape(pd, h,
                                 static_cast<int>(m->size() / static_cast<std::size_t>(columns)),
                                 columns);
                // The second block is optional: without it the plot still runs and gets an empty
                // span.
                plotCorInt(p, pd, rec.CorDim, m->values(), valuesOf(t));
            }
            break;
        }
        default:
            estimatorPlots(p, pd, rec.Estimators);
            break;
    }
}

// Witch picks both data and drawing: 3 and 4 use TSMatrix, 5 and 6 use RECMatrix; 3 and 5 draw the
// box, 4 and 6 the modelling view. The caller admits only 3 to 6.
void view3D(QPainter& p, PLOTDATA& pd, const KOVRECORDS& rec) {
    const bool embedded = pd.Witch == 5 || pd.Witch == 6;
    const BlockPtr& data = embedded ? rec.Store.Pts.RECMatrix : rec.Store.Pts.TSMatrix;
    if (!data) {
        return;
    }
    // Header and block have to be chosen by the same test, since the header describes the shape of
    // the values.
    const HEADER& h = embedded ? rec.EmbHeader : rec.Store.Header;
    ShapeScope shape(pd, h, h.Size, h.ndim);
    if (pd.Witch == 3 || pd.Witch == 5) {
        plot3DBox(p, pd, data->values());
    } else {
        plot3DModelling(p, pd, data->values());
    }
}

}  // namespace

// The painter's state is saved first and restored last, so render hints and whatever the plots set
// do not reach the caller. The area is filled white before the dispatch, which leaves an unknown
// flag or a missing result as a blank area.
void PaintWindow(QPainter& p, int PaintFlag, PLOTDATA& pd, const KOVRECORDS& rec) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area = DrawingArea(pd);
    p.fillRect(area, Qt::white);
    switch (PaintFlag) {
        case 1:
            curves(p, pd, rec);
            break;
        case 2:
            phasePlots(p, pd, rec);
            break;
        case 3:
        case 4:
        case 5:
        case 6:
            // The four flags are equivalent here; Witch alone decides the view. PaintFlag 3 with
            // Witch 6 draws the modelling view of RECMatrix.
            if (pd.Witch >= 3 && pd.Witch <= 6) {
                view3D(p, pd, rec);
            }
            break;
        case 0:
            if (rec.Present_Logo == 1) {
                DrawLogo(p, pd);
            }
            break;
        default:
            break;
    }
    p.restore();
}

}  // namespace kov
