#include "MenuTable.h"

#include "EstimatorJobs.h"
#include "FigureExport.h"
#include "PlotZoom.h"

namespace kov {

namespace {

// Submenus without a command of their own.
constexpr int kFile = 100;
constexpr int kEdit = 200;
constexpr int kCalculate = 300;
constexpr int kPoincare = 311;
constexpr int kPlot = 400;
constexpr int kPlot1D = 401;
constexpr int kPlot2D = 406;
constexpr int kAcf = 413;
constexpr int kWavelet = 420;
constexpr int kOptions = 500;
constexpr int kSpecial = 600;
constexpr int kRealTime = 601;
constexpr int kZoom = 604;
constexpr int kRexx = 615;
constexpr int kHelp = 700;

constexpr MenuRow kRows[] = {
    {0, kFile, "~File", ""},
    {kFile, 101, "~New...", ""},
    {kFile, 102, "~Open Time Series...", ""},
    {kFile, 103, "~Save Time Series...", "Ctrl+S"},
    {kFile, 106, "P~age Setup...", ""},
    {kFile, 107, "~Print Screen", "Ctrl+P"},
    {kFile, kCmdExportFigure, "~Export Figure...", ""},
    {kFile, 108, "~Characteristic...", ""},
    {kFile, 109, "E~xit", ""},
    {kFile, 110, "About ~KOV...", ""},

    {0, kEdit, "~Edit", ""},
    {kEdit, 202, "Copy as ~Bitmap", ""},
    {kEdit, 201, "~Copy as Metafile", ""},
    {kEdit, 203, "Clear the ~Screen", ""},
    {kEdit, 205, "Calculate a ~Flow...", ""},
    {kEdit, 206, "Calculate a ~Map...", ""},
    {kEdit, 207, "Startup ~Values...", ""},
    {kEdit, 204, "~Embedding Parameters...", ""},

    {0, kCalculate, "~Calculate", ""},
    {kCalculate, 319, "~Rank Time Series", ""},
    {kCalculate, 301, "~Autocorrelation", ""},
    {kCalculate, 303, "Fo~urier Spectrum", ""},
    {kCalculate, 302, "S~Q Autocorrelation", ""},
    {kCalculate, 310, "~Fill Factor...", ""},
    {kCalculate, 305, "~Correlation Dimension", "Alt+D"},
    {kCalculate, 307, "~Prediction Error", "Ctrl+Shift+P"},
    {kCalculate, 308, "~Mutual Information...", ""},
    {kCalculate, 309, "~Singular Value Decomposition...", ""},
    {kCalculate, 314, "~Wavelet Spectrum", ""},
    {kCalculate, 316, "~Lyapunov Exponents", ""},
    {kCalculate, 318, "Lyapuno~v Convergence", ""},
    {kCalculate, 317, "~Kolmogorov Entropy", ""},
    {kCalculate, kPoincare, "P~oincare Map", ""},
    {kPoincare, 312, "of ~Time Series", ""},
    {kPoincare, 313, "of ~Embedded", ""},

    {0, kPlot, "~Plot", ""},
    {kPlot, kPlot1D, "~1-dimensional", ""},
    {kPlot1D, 402, "Only ~x(t)", ""},
    {kPlot1D, 403, "Only ~y(t)", ""},
    {kPlot1D, 404, "Only ~z(t)", ""},
    {kPlot1D, 405, "~User defined...", ""},
    {kPlot, kPlot2D, "~2-dimensional", ""},
    {kPlot2D, 407, "(~x,y) plot", ""},
    {kPlot2D, 408, "(x,~z) plot", ""},
    {kPlot2D, 409, "(~y,z) plot", ""},
    {kPlot2D, 410, "~User defined...", ""},
    {kPlot, 411, "Real View of ~Time Series", ""},
    {kPlot, 412, "~Normal View of Time Series", ""},
    {kPlot, 435, "Real View of ~Embedded", ""},
    {kPlot, 440, "Normal ~View of Embedded", ""},
    {kPlot, 431, "~Recurrence Plot...", ""},
    {kPlot, kAcf, "~Autocorrelation", ""},
    {kAcf, 414, "Only ~x(t)", ""},
    {kAcf, 415, "Only ~y(t)", ""},
    {kAcf, 416, "Only ~z(t)", ""},
    {kAcf, 417, "~User defined...", ""},
    {kPlot, 434, "S~Q Autocorrelation", ""},
    {kPlot, 418, "F~ill Factor", ""},
    {kPlot, 429, "~Prediction Error", ""},
    {kPlot, 433, "~Correlation Integral", ""},
    {kPlot, 432, "Correlation ~Dimension", ""},
    {kPlot, 425, "~Mutual Information", ""},
    {kPlot, 428, "~Singular Values", ""},
    {kPlot, 419, "~Fourier Spectrum", ""},
    {kPlot, kWavelet, "~Wavelet Spectrum", ""},
    {kWavelet, 421, "Only ~x(t)", ""},
    {kWavelet, 422, "Only ~y(t)", ""},
    {kWavelet, 423, "Only ~z(t)", ""},
    {kWavelet, 424, "~User defined...", ""},
    {kPlot, 430, "~Kolmogorov Entropy", ""},
    {kPlot, 427, "~Lyapunov Exponents", ""},
    {kPlot, 437, "Lyapunov Conver~gence", ""},

    {0, kOptions, "~Options", ""},
    {kOptions, 501, "Plot ~Settings...", ""},
    {kOptions, 502, "3~D Surface...", ""},
    {kOptions, 503, "~Trackball", ""},
    {kOptions, 504, "~Colors", ""},
    {kOptions, 506, "~Preferences...", ""},
    {kOptions, 507, "Perspecti~ve...", ""},

    {0, kSpecial, "~Special", ""},
    {kSpecial, kRealTime, "~Real Time Rotation", ""},
    {kRealTime, 602, "On", ""},
    {kRealTime, 603, "Off", ""},
    {kSpecial, kZoom, "~Zoom", ""},
    {kZoom, 605, "~1:1", ""},
    {kZoom, 606, "~2:1", ""},
    {kZoom, 607, "~3:1", ""},
    {kZoom, 608, "~4:1", ""},
    {kZoom, 609, "~5:1", ""},
    {kZoom, 610, "~6:1", ""},
    {kZoom, 611, "~7:1", ""},
    {kZoom, 612, "~8:1", ""},
    {kZoom, 613, "~9:1", ""},
    {kZoom, kCmdResetZoom, "~Reset Zoom", ""},
    {kSpecial, 614, "~Statistics...", ""},
    {kSpecial, 616, "Ray~tracer Output", ""},
    {kSpecial, kRexx, "Rexx ~Program", ""},
    {kRexx, 622, "New...", ""},
    {kRexx, 621, "Edit...", ""},
    {kRexx, 617, "Start...", ""},

    {0, MENU_ESTIMATORS, "Es~timators", ""},
    {MENU_ESTIMATORS, kCmdMaxLyap, "Largest ~Lyapunov Exponent...", ""},
    {MENU_ESTIMATORS, kCmdCorrSum, "~Correlation Sums (D2, K2)...", ""},
    {MENU_ESTIMATORS, kCmdMutualHist, "~Mutual Information (Histogram)...", ""},
    {MENU_ESTIMATORS, kCmdFnn, "~False Nearest Neighbours...", ""},
    {MENU_ESTIMATORS, kCmdSurrogate, "~Surrogate Data...", ""},
    {MENU_ESTIMATORS, MENU_ESTIMATOR_PLOTS, "~Plots", ""},
    {MENU_ESTIMATOR_PLOTS, kCmdPlotDivergence, "~Divergence Curve", ""},
    {MENU_ESTIMATOR_PLOTS, kCmdPlotLocalSlopes, "Local ~Slopes (D2)", ""},
    {MENU_ESTIMATOR_PLOTS, kCmdPlotK2, "~K2(eps)", ""},
    {MENU_ESTIMATOR_PLOTS, kCmdPlotMutualHist, "~Mutual Information", ""},
    {MENU_ESTIMATOR_PLOTS, kCmdPlotFnn, "~False Nearest Neighbours", ""},
    {MENU_ESTIMATOR_PLOTS, kCmdPlotCao, "~Cao's E1/E2", ""},

    {0, kHelp, "~Help", ""},
    {kHelp, 701, "Help ~Index", ""},
    {kHelp, 702, "~General Help", ""},
    {kHelp, 703, "~Using Help", ""},
    {kHelp, 704, "~Macro Reference", ""},
    {kHelp, 705, "~Product Information", ""},
};

constexpr int kDisabledAtStart[] = {206,
                                    504,
                                    MENU_ESTIMATORS,
                                    kCmdPlotDivergence,
                                    kCmdPlotLocalSlopes,
                                    kCmdPlotK2,
                                    kCmdPlotMutualHist,
                                    kCmdPlotFnn,
                                    kCmdPlotCao};

}  // namespace

std::span<const MenuRow> MainMenuRows() { return kRows; }

std::span<const int> ItemsDisabledAtStart() { return kDisabledAtStart; }

int MenuParent(int id) {
    for (const MenuRow& row : kRows) {
        if (row.id == id) {
            return row.parent;
        }
    }
    return 0;
}

std::string MenuText(const char* text) {
    std::string out;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '~') {
            out += '&';
        } else if (*c == '&') {
            out += "&&";
        } else {
            out += *c;
        }
    }
    return out;
}

}  // namespace kov
