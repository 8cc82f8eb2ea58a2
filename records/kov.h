#pragma once

// The shared records of the workbench: one instance of each lives in KOVRECORDS, owned by the
// Workbench for the life of the program. An analysis adds its parameter record here (type and
// one member of KOVRECORDS) when it is wired in.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Acf_2.h"
#include "Embedding.h"
#include "EstimatorRecords.h"
#include "EventSemaphore.h"
#include "Kov_memory.h"
#include "Prediction.h"
#include "RexxStruct.h"  // REXXSTRUCT, the record shared with the macro host
#include "dimension.h"
#include "entropy.h"
#include "flow.h"
#include "lyapunov.h"
#include "lyapunov_bifurcation.h"
#include "mut_inf.h"
#include "ranking.h"
#include "recur.h"
#include "svd.h"

namespace kov {

// Job state of the autocorrelation and the wavelet: 0/1 not calculated, 3 running, 2 done.
struct CALCMODE {
    int Status = 0;
    int Command = 0;
};

// Job record of the autocorrelation (and of the flow integration's progress).
struct CALCPARAM {
    int hwnd = 0;        // the progress window's dialog id
    int Parenthwnd = 0;  // receiver of the completion notice
    bool AcfMode = false;
    int Procent = 0;
    unsigned long Count = 0;
    double Main_Frequenz = 0.0;
    float CalTime = 0.0f;
    double Step = 0.0;
};

// 3-D viewing angles (radians) and stereo settings.
struct RGBSETTINGS {
    double phi = 0.2;
    double theta = -0.2;
    int offset = 50;
    double phiold = 0.0;
    double thetaold = 0.0;
    int offsetold = 0;
    int distance = 300;
};

struct MODELLSTRUCT {
    bool Shadow = false;
    bool Stretch = false;
    bool Axis = false;
};

// Pointer read-out state shared with the plot routines.
struct KOVMOUSE {
    int cxClient = 0, cyClient = 0, Mousex = 0, Mousey = 0, Used_Mousex = 0, Used_Mousey = 0;
    bool RunningFlag = false;
    float xScale = 0, yScale = 0;
    bool MovingFlag = false;
    float xPixelStep = 0, yPixelStep = 0;
    int x_offset = 0, y_offset = 0;
    float Min_x = 0, Max_x = 0, Min_y = 0, Max_y = 0;
    short PaintFlag = 0;
};

// Texts of the three status fields; each at most 63 characters.
struct CTRLTEXT {
    std::string ControlText;
    std::string AddText_2;
    std::string AddText_1;
};

// Exchange record of the "User defined plot" dialog.
struct INFOPLOT {
    int Max = 0;
    int MenuID = 0;
    std::string Text_x, Text_y, Text_z, Text_Title;  // at most 49 characters each
    int rc_x = 0, rc_y = 0, rc_z = 0;
};

// The 3-D box: the eight corners and the centre of the data cube (index 8).
struct CUBEBOX {
    double x[9] = {}, y[9] = {}, z[9] = {};
};

// The cube's corners projected to the drawing area (whole units).
struct FCUBE {
    short x[8] = {}, y[8] = {}, z[8] = {};
};

// The 3-D frame Init3DPlot prepares from the data shown: per-axis ranges of the first three
// columns (finite values only, a constant column gets a unit range), the scales that map them
// onto the cube of 300 units, and the cube's corners.
struct INIT3DPLOT {
    double Max[3] = {}, Min[3] = {};
    CUBEBOX Cube;
    double AbsoluteMax = 0, AbsoluteMin = 0, xScale = 0, yScale = 0, zScale = 0;
    double PixelStep[3] = {};
    double Step = 0;
    FCUBE FixedCube;
    double Cubex[8] = {}, Cubey[8] = {}, Cubez[8] = {};
    double Center[2] = {};
    bool Valid = false;  // filled since the last new series
};

// One point of the library's point buffer (window units).
struct POINTL {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Height of the status strip along the bottom of the main window's client, in client units:
// every drawing leaves it free (its area is cxClient x (cyClient - kStatusStrip)).
inline constexpr int kStatusStrip = 25;

// The trackball circle of a client: centred on the plot area cxClient x (cyClient - 25) above
// the status strip, radius min(width, height)/2 - 1 of that area (<= 0: no rotation). The
// centre is in client units with y up (0 at the bottom of the client, as the pointer).
struct TrackBallCircle {
    double x = 0;
    double y = 0;
    int radius = 0;
};
inline TrackBallCircle TrackBallOf(int cxClient, int cyClient) {
    const int height = std::max(0, cyClient - kStatusStrip);
    return {cxClient / 2.0, kStatusStrip + height / 2.0, std::min(cxClient, height) / 2 - 1};
}

// The ranges a curve or phase plot is zoomed or panned to, in the units of its axes, and the plot
// they belong to (Witch, PlotFkt_ID, plot_id, plot_idd); Zoomed false: the plot's own ranges.
struct PLOTVIEW {
    bool Zoomed = false;
    int Witch = 0, PlotFkt_ID = 0, plot_id = 0, plot_idd = 0;
    double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
};

// Plot settings handed to every drawing call. Titles and labels hold at most 63 characters.
struct PLOTDATA {
    short style = 0;
    short color = 0;
    short grid = 0;
    int markerstyle = 0;
    int Lines = 0;
    int LineType = 0;
    int LineWidth = 0;
    int Pagexoffset = 0;
    int Pageyoffset = 0;
    int Printer_offset = 0;
    double PlotxSize = 0;  // printed plot size in inches (decimals allowed)
    double PlotySize = 0;
    int Output = 0;
    int Witch = 0;
    short plot_id = 0;
    short plot_idd = 0;
    int PlotFkt_ID = 0;
    short cxClient = 0;
    short cyClient = 0;
    HEADER* Header = nullptr;
    KOVMOUSE* pKovMouse = nullptr;
    int RedValue = 0;
    int GreenValue = 0;
    RGBSETTINGS* Rgb = nullptr;
    double CubeLenght = 0.0;
    double sf = 0.0;
    double zf = 0.0;
    PLOTVIEW View;
    int RealTimeFlag = 0;
    std::string PlotTitle, PlotxLabel, PlotyLabel, PlotzLabel;
    PTLSPECIAL* pPtlSpecial = nullptr;
    INIT3DPLOT* pInitStruct = nullptr;
    MODELLSTRUCT* pModell = nullptr;
    std::vector<POINTL>* patl = nullptr;  // point buffer, Header->Size points (GetPointMemory)

    // Figure settings: log y (0 linear, 1 the power spectrum, 2 every curve), the curve width
    // in points (0: LineWidth's one or two line units), the text size in points (0: from the
    // area) and the painter units per point (0: a screen pixel of 96 per inch); square
    // pictures (recurrence, convergence) on request.
    int LogY = 1;
    double LineWidthPt = 0.0;
    double TextPt = 0.0;
    double UnitsPerPt = 0.0;
    bool SquarePictures = false;
};

// Whether pd.View holds ranges for the plot pd draws now.
inline bool PlotViewApplies(const PLOTDATA& pd) {
    const PLOTVIEW& v = pd.View;
    return v.Zoomed && v.Witch == pd.Witch && v.PlotFkt_ID == pd.PlotFkt_ID &&
           v.plot_id == pd.plot_id && v.plot_idd == pd.plot_idd;
}

// The record of the Poincare-map windows. The main window fills pPlotData, pTs and the mode;
// the rest belongs to the map windows. Level is the height c of the section plane z = c.
struct POINCARE {
    int cxClient = 0, cyClient = 0;
    bool ShowBox = true;
    bool ShowDirection = false;
    bool CanDrawMap = false;
    PLOTDATA* pPlotData = nullptr;
    PTSSTR* pTs = nullptr;
    int PaintFlag = 0;
    double Level = 0.0;
    bool LevelSet = false;  // false: the next initialisation starts at the mean of z
};

// The highest embedding dimension the preferences offer for Max_Dim_E.
inline constexpr int kMaxDimLimit = 30;

// User settings kept in KOV.INI. Paths hold at most 255 characters, Filter 48.
struct PREFERENCES {
    int cxClient = 0;
    int cyClient = 0;
    unsigned long SizeFlag = 0;
    int xPos = 0;
    int yPos = 0;
    std::string LoadingPath;
    std::string SavingPath;
    std::string MacroPath;
    std::string Editor;
    std::string EditorPath;
    std::string Filter;
    PLOTDATA* pPlotData = nullptr;
    DEQ* pDeq = nullptr;
    int Max_Dim_E = 0;
    bool ShowResults = true;  // a job started from the menu plots its result when it ends
};

// The printer chosen in "Print Screen": its index in the queue list, and the copies.
struct PRINTERSTRUCT {
    int PrinterNum = 0;
    int CopiesNum = 1;
};

// Exchange record of the "Print Screen" dialog: the queues' comments, the selected index.
struct PRINTDIALOG {
    std::vector<std::string> Queues;
    int Selected = 0;
    int CopiesNum = 1;
};

// Exchange record of the "Raytracer Output" dialog: at most 79 characters.
struct RAYTRACEDIALOG {
    std::string FileName;
};

// Values of the "Calculation Statistics" dialog: field id and its text.
struct STATDIALOG {
    std::vector<std::pair<int, std::string>> fields;
};

// Caption and text of an information dialog (about, product, confirmation).
struct ABOUTDIALOG {
    std::string title;
    std::vector<std::string> lines;
};

// The four texts of the "Time Series Characteristic" dialog: file name (1501), length (1502),
// dimension (1503) and sampling time (1504).
struct CHARACTERISTICDIALOG {
    std::string fileName;
    std::string length;
    std::string dimension;
    std::string samplingTime;
};

// Every record of the workbench, one instance each. Neither copied nor moved: records point
// into each other.
// Exchange record of "Export Figure": the file's format, the size in the chosen unit (mm,
// inches or pixels at Dpi), the resolution and the text size in points, and the file.
enum class FigureFormat { Pdf, Svg, Png };
enum class FigureUnit { Mm, Inch, Pixel };
struct FIGUREEXPORT {
    FigureFormat Format = FigureFormat::Pdf;
    FigureUnit Unit = FigureUnit::Mm;
    double Width = 85.0;
    double Height = 60.0;
    double Dpi = 300.0;
    double FontPt = 8.0;
    std::string FileName = "figure.pdf";
};

struct KOVRECORDS {
    KOVRECORDS();
    KOVRECORDS(const KOVRECORDS&) = delete;
    KOVRECORDS& operator=(const KOVRECORDS&) = delete;

    STORE Store;

    // Main window state.
    int PaintFlag = 0;
    int PoincareFlag = 0;
    int Present_Logo = 1;
    int TrackBallFlag = 0;
    int TrackDown = 0;
    int Moving = 0;
    int SizeChange = 0;
    double dphi = 0.0;
    double dtheta = 0.0;
    std::uint16_t TrackLastx = 0;  // last pointer position of the trackball (y up)
    std::uint16_t TrackLasty = 0;
    HEADER EmbHeader;  // the embedded series' header, refreshed by 313, 435, 440

    PLOTDATA PlotData;
    FIGUREEXPORT FigureExport;  // the last settings of "Export Figure"
    INIT3DPLOT Init3D;
    std::vector<POINTL> PointBuffer;
    POINCARE Poincare;
    RGBSETTINGS Rgb;
    MODELLSTRUCT Modell;
    KOVMOUSE KovMouse;
    CTRLTEXT CtrlText;
    INFOPLOT InfoPlot;
    PREFERENCES Pref;
    DEQ Deq;
    REXXSTRUCT KovRexx;
    PRINTERSTRUCT Printer;
    std::string RayFileName;  // the raytracer scene's file, at most 79 characters
    EventSemaphore hevKovRexx{"\\SEM32\\KOVREXX"};
    EventSemaphore hevKovDde{"\\SEM32\\KOVDDE"};

    // Analysis records.
    CALCPARAM cpacf;
    CALCMODE AcfMode;
    CALCMODE WaveletMode;
    EMBEDDING Embedding;
    FNBSTRUCT Fnb;
    RANKSTRUCT Rank;
    RECUR Recur;
    CORDIMSTRUCT CorDim;
    KESTRUCT Entropy;
    LYASTRUCT Lyapunov;
    LYABIFSTRUCT Lya_Bif;
    CALCPARAM cpdgl;   // progress of the flow generation
    CALCMODE DglMode;  // 0 running, 1 Stop pressed, 2 progress dialog closed
    SQACF SqAcf;
    MUT_INF_STR Mutinf;
    SVDSTRUCT SvdStruct;
    ESTIMATORS Estimators;
};

}  // namespace kov
