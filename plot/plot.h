#pragma once

// The plot library. Every operation draws into a QPainter of any device (widget, QImage,
// QSvgGenerator, QPrinter) and takes its matrix shape from PLOTDATA.Header (Size rows, ndim
// columns); the caller sets the shape around the call. Drawing uses the area cxClient x
// (cyClient - 25) in the painter's units, its top left corner at (Pagexoffset, Pageyoffset - 25)
// (on the screen (0, 0), which leaves the 25-unit status strip below it free). Positions that
// the plots take from outside (special points, pointer) are y-up; PlotGeometry converts them.
// A curve or phase plot fills PLOTDATA.pKovMouse with its scales while Output is 0.

#include <span>
#include <string>

#include "kov.h"

class QPainter;

namespace kov {

void plotcurve(QPainter& p, PLOTDATA& pd, std::span<const double> m);
void plotline(QPainter& p, PLOTDATA& pd, std::span<const double> m);
void plotFillFactor(QPainter& p, PLOTDATA& pd, const EMBEDDING& emb, std::span<const double> m);
void plotfnb(QPainter& p, PLOTDATA& pd, std::span<const double> m, const FNBSTRUCT& fnb);
void plotEntropy(QPainter& p, PLOTDATA& pd, std::span<const double> m);
void plotLyapunov(QPainter& p, PLOTDATA& pd, std::span<const double> m);
void plotLyaBif(QPainter& p, PLOTDATA& pd, const LYABIFSTRUCT& bif);
// Correlation integral (PlotFkt_ID 14, CORMatrix) or dimension (13, INTMatrix); `taylor` is the
// matching CORTMatrix / INTTMatrix, drawn dashed while Taylor_Show is set (may be empty).
void plotCorInt(QPainter& p, PLOTDATA& pd, const CORDIMSTRUCT& cd, std::span<const double> m,
                std::span<const double> taylor = {});
void plotSqAcf(QPainter& p, PLOTDATA& pd, const SQACF& sq, std::span<const double> m);
void plot3DBox(QPainter& p, PLOTDATA& pd, std::span<const double> m);
void plot3DModelling(QPainter& p, PLOTDATA& pd, std::span<const double> m);

// The reference estimators' plots. The divergence S(k) over the time k t_sec with the fitted
// line and its range shaded; the local slopes (or with `entropy` K2) per dimension over
// log10 eps with the plateau shaded and the estimate across it; the mutual information over
// the delay with its first minimum; the false neighbours (or with `cao` E1 and E2) over m.
void plotDivergence(QPainter& p, PLOTDATA& pd, const MaxLyapResult& r);
void plotLocalSlopes(QPainter& p, PLOTDATA& pd, const CorrSumResult& r, bool entropy);
void plotMutualHist(QPainter& p, PLOTDATA& pd, const MutualHistResult& r);
void plotFnnCurves(QPainter& p, PLOTDATA& pd, const FnnResult& r, bool cao);
// Recurrence quantification: measure `measure` (index into kRqaMeasureNames) over the window
// centres in seconds with the whole series' value, and the line-length histograms (log10 of
// the count over log10 of the length).
void plotRqaWindows(QPainter& p, PLOTDATA& pd, const RqaRunResult& r, int measure);
void plotRqaHistograms(QPainter& p, PLOTDATA& pd, const RqaRunResult& r);

// The model view of the Poincare windows: the section plane z = level (data units) through the
// cube, the box while `box` is set.
void plotPoincare3D(QPainter& p, PLOTDATA& pd, std::span<const double> m, double level, bool box);

// Fills pd.pInitStruct from the first three columns of the Header->Size x Header->ndim matrix.
void Init3DPlot(const double* data, PLOTDATA& pd);
// The point buffer pd.patl for Header->Size points; false when that memory cannot be had (the
// buffer is then left empty).
bool GetPointMemory(PLOTDATA& pd);
// The trackball outline (a circle of radius min(cx, cy)/2 - 1 about the client centre) and its
// marker at a window position (y-up).
void InitTrackBall(QPainter& p, PLOTDATA& pd);
void TrackBallMove(QPainter& p, PLOTDATA& pd, int x, int y);

// Writes a POV-Ray scene of the first three columns of the Header->Size x Header->ndim matrix
// in the current view (angles and distance of pd.Rgb) to the file; 0 on success, 1 when the
// data has fewer than three columns or the file cannot be written.
int PlotRenderCube(PLOTDATA& pd, const double* data, const std::string& fileName);

// The recurrence picture with its title, labels and tick labels; returns 2.
int PlotRecurrence(QPainter& p, PLOTDATA& pd, const RECUR& r);

// The start logo (457 x 265 units), centred in the client.
void DrawLogo(QPainter& p, const PLOTDATA& pd);

// Draws the current plot: PaintFlag 1 the curves by PlotFkt_ID, 2 the phase plots and pictures,
// 3 (and any other flag naming a 3-D Witch) the 3-D view of Witch; else the background, with
// the logo while rec.Present_Logo is 1 and PaintFlag is 0. Erases the area first. Restores
// pd.Header after every shape change. A result that is missing draws the background only.
void PaintWindow(QPainter& p, int PaintFlag, PLOTDATA& pd, const KOVRECORDS& rec);

}  // namespace kov
