/*
 * Holds the main menu as one constant table and answers lookups on it: id to parent, typed name to
 * command, id to readable path. The table is flat; each row names its parent's id, and the tree
 * exists only through these links, which MenuPath climbs by way of MenuParent until it reaches 0.
 * The lookups scan the rows from the top and take the first match, so ids and non-empty names have
 * to be unique. Nothing here changes at run time; for enabled state there is only the list of ids
 * that start out disabled.
 */
#include "MenuTable.h"

#include <algorithm>
#include <charconv>

#include "EstimatorJobs.h"
#include "FigureExportDialog.h"
#include "PlotZoom.h"

namespace kov {

namespace {

// Submenus without a command of their own.
constexpr int kFile = 100;
constexpr int kEdit = 200;
constexpr int kCalculate = 300;
// Nested submenus take their numbers from the same space as the commands around them: 311 lies
// among the Calculate commands 301 to 319. A new command must not take such a number, or
// MenuParent and MenuPath would answer for whichever row comes first.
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

// Within one parent the rows stand in display order, which is not id order: 202 comes before 201,
// and 319 opens the Calculate menu. Each submenu's row comes before the rows that name it as
// parent, so one pass from the top meets the parent first; keep this when adding rows. Texts
// repeat, as "Only ~x(t)" does under 401, 413 and 420, so only the name column tells such commands
// apart: plot-x, plot-acf-x and plot-wavelet-x.
constexpr MenuRow kRows[] = {
    {0, kFile, "~File", "", ""},
    {kFile, 101, "~New...", "", "new"},
    {kFile, 102, "~Open Time Series...", "", "open"},
    {kFile, 103, "~Save Time Series...", "Ctrl+S", "save"},
    {kFile, 106, "P~age Setup...", "", "page-setup"},
    {kFile, 107, "~Print Screen", "Ctrl+P", "print-screen"},
    {kFile, kCmdExportFigure, "~Export Figure...", "", "export-figure"},
    {kFile, 108, "~Characteristic...", "", "characteristic"},
    {kFile, 109, "E~xit", "", "exit"},
    {kFile, 110, "About ~KOV...", "", "about"},

    {0, kEdit, "~Edit", "", ""},
    {kEdit, 202, "Copy as ~Bitmap", "", "copy-bitmap"},
    {kEdit, 201, "~Copy as Metafile", "", "copy-metafile"},
    {kEdit, 203, "Clear the ~Screen", "", "clear-screen"},
    {kEdit, 205, "Calculate a ~Flow...", "", "flow"},
    {kEdit, 206, "Calculate a ~Map...", "", "map"},
    {kEdit, 207, "Startup ~Values...", "", "startup-values"},
    {kEdit, 204, "~Embedding Parameters...", "", "embedding"},

    {0, kCalculate, "~Calculate", "", ""},
    {kCalculate, 319, "~Rank Time Series", "", "rank"},
    {kCalculate, 301, "~Autocorrelation", "", "acf"},
    {kCalculate, 303, "Fo~urier Spectrum", "", "fourier-spectrum"},
    {kCalculate, 302, "S~Q Autocorrelation", "", "sq-acf"},
    {kCalculate, 310, "~Fill Factor...", "", "fill-factor"},
    {kCalculate, 305, "~Correlation Dimension", "Alt+D", "correlation-dimension"},
    {kCalculate, 307, "~Prediction Error", "Ctrl+Shift+P", "prediction-error"},
    {kCalculate, 308, "~Mutual Information...", "", "mutual-information"},
    {kCalculate, 309, "~Singular Value Decomposition...", "", "svd"},
    {kCalculate, 314, "~Wavelet Spectrum", "", "wavelet-spectrum"},
    {kCalculate, 316, "~Lyapunov Exponents", "", "lyapunov"},
    {kCalculate, 318, "Lyapuno~v Convergence", "", "lyapunov-convergence"},
    {kCalculate, 317, "~Kolmogorov Entropy", "", "kolmogorov-entropy"},
    {kCalculate, kPoincare, "P~oincare Map", "", ""},
    {kPoincare, 312, "of ~Time Series", "", "poincare-map"},
    {kPoincare, 313, "of ~Embedded", "", "poincare-map-embedded"},

    {0, kPlot, "~Plot", "", ""},
    {kPlot, kPlot1D, "~1-dimensional", "", ""},
    {kPlot1D, 402, "Only ~x(t)", "", "plot-x"},
    {kPlot1D, 403, "Only ~y(t)", "", "plot-y"},
    {kPlot1D, 404, "Only ~z(t)", "", "plot-z"},
    {kPlot1D, 405, "~User defined...", "", "plot-user"},
    {kPlot, kPlot2D, "~2-dimensional", "", ""},
    {kPlot2D, 407, "(~x,y) plot", "", "plot-xy"},
    {kPlot2D, 408, "(x,~z) plot", "", "plot-xz"},
    {kPlot2D, 409, "(~y,z) plot", "", "plot-yz"},
    {kPlot2D, 410, "~User defined...", "", "plot-2d-user"},
    {kPlot, 411, "Real View of ~Time Series", "", "view-3d"},
    {kPlot, 412, "~Normal View of Time Series", "", "normal-view"},
    {kPlot, 435, "Real View of ~Embedded", "", "view-3d-embedded"},
    {kPlot, 440, "Normal ~View of Embedded", "", "normal-view-embedded"},
    {kPlot, 431, "~Recurrence Plot...", "", "recurrence-plot"},
    {kPlot, kAcf, "~Autocorrelation", "", ""},
    {kAcf, 414, "Only ~x(t)", "", "plot-acf-x"},
    {kAcf, 415, "Only ~y(t)", "", "plot-acf-y"},
    {kAcf, 416, "Only ~z(t)", "", "plot-acf-z"},
    {kAcf, 417, "~User defined...", "", "plot-acf-user"},
    {kPlot, 434, "S~Q Autocorrelation", "", "plot-sq-acf"},
    {kPlot, 418, "F~ill Factor", "", "plot-fill-factor"},
    {kPlot, 429, "~Prediction Error", "", "plot-prediction-error"},
    {kPlot, 433, "~Correlation Integral", "", "plot-correlation-integral"},
    {kPlot, 432, "Correlation ~Dimension", "", "plot-correlation-dimension"},
    {kPlot, 425, "~Mutual Information", "", "plot-mutual-information"},
    {kPlot, 428, "~Singular Values", "", "plot-singular-values"},
    {kPlot, 419, "~Fourier Spectrum", "", "plot-fourier-spectrum"},
    {kPlot, kWavelet, "~Wavelet Spectrum", "", ""},
    {kWavelet, 421, "Only ~x(t)", "", "plot-wavelet-x"},
    {kWavelet, 422, "Only ~y(t)", "", "plot-wavelet-y"},
    {kWavelet, 423, "Only ~z(t)", "", "plot-wavelet-z"},
    {kWavelet, 424, "~User defined...", "", "plot-wavelet-user"},
    {kPlot, 430, "~Kolmogorov Entropy", "", "plot-kolmogorov-entropy"},
    {kPlot, 427, "~Lyapunov Exponents", "", "plot-lyapunov"},
    {kPlot, 437, "Lyapunov Conver~gence", "", "plot-lyapunov-convergence"},

    {0, kOptions, "~Options", "", ""},
    {kOptions, 501, "Plot ~Settings...", "", "plot-settings"},
    {kOptions, 502, "3~D Surface...", "", "surface-3d"},
    {kOptions, 503, "~Trackball", "", "trackball"},
    {kOptions, 504, "~Colors", "", "colors"},
    {kOptions, 506, "~Preferences...", "", "preferences"},
    {kOptions, 507, "Perspecti~ve...", "", "perspective"},

    {0, kSpecial, "~Special", "", ""},
    {kSpecial, kRealTime, "~Real Time Rotation", "", ""},
    {kRealTime, 602, "On", "", "rotation-on"},
    {kRealTime, 603, "Off", "", "rotation-off"},
    {kSpecial, kZoom, "~Zoom", "", ""},
    {kZoom, 605, "~1:1", "", "zoom-1"},
    {kZoom, 606, "~2:1", "", "zoom-2"},
    {kZoom, 607, "~3:1", "", "zoom-3"},
    {kZoom, 608, "~4:1", "", "zoom-4"},
    {kZoom, 609, "~5:1", "", "zoom-5"},
    {kZoom, 610, "~6:1", "", "zoom-6"},
    {kZoom, 611, "~7:1", "", "zoom-7"},
    {kZoom, 612, "~8:1", "", "zoom-8"},
    {kZoom, 613, "~9:1", "", "zoom-9"},
    {kZoom, kCmdResetZoom, "~Reset Zoom", "", "reset-zoom"},
    {kSpecial, 614, "~Statistics...", "", "statistics"},
    {kSpecial, 616, "Ray~tracer Output", "", "raytracer-output"},
    {kSpecial, kRexx, "Rexx ~Program", "", ""},
    {kRexx, 622, "New...", "", "macro-new"},
    {kRexx, 621, "Edit...", "", "macro-edit"},
    {kRexx, 617, "Start...", "", "macro-start"},

    {0, MENU_ESTIMATORS, "Es~timators", "", ""},
    {MENU_ESTIMATORS, kCmdMaxLyap, "Largest ~Lyapunov Exponent...", "", "largest-lyapunov"},
    {MENU_ESTIMATORS, kCmdCorrSum, "~Correlation Sums (D2, K2)...", "", "correlation-sums"},
    {MENU_ESTIMATORS, kCmdMutualHist, "~Mutual Information (Histogram)...", "",
     "mutual-information-histogram"},
    {MENU_ESTIMATORS, kCmdFnn, "~False Nearest Neighbours...", "", "false-nearest-neighbours"},
    {MENU_ESTIMATORS, kCmdSurrogate, "~Surrogate Data...", "", "surrogate-data"},
    {MENU_ESTIMATORS, kCmdRqa, "Recurrence ~Quantification...", "", "recurrence-quantification"},
    {MENU_ESTIMATORS, MENU_ESTIMATOR_PLOTS, "~Plots", "", ""},
    {MENU_ESTIMATOR_PLOTS, kCmdPlotDivergence, "~Divergence Curve", "", "plot-divergence"},
    {MENU_ESTIMATOR_PLOTS, kCmdPlotLocalSlopes, "Local ~Slopes (D2)", "", "plot-local-slopes"},
    {MENU_ESTIMATOR_PLOTS, kCmdPlotK2, "~K2(eps)", "", "plot-k2"},
    {MENU_ESTIMATOR_PLOTS, kCmdPlotMutualHist, "~Mutual Information", "",
     "plot-mutual-information-histogram"},
    {MENU_ESTIMATOR_PLOTS, kCmdPlotFnn, "~False Nearest Neighbours", "",
     "plot-false-nearest-neighbours"},
    {MENU_ESTIMATOR_PLOTS, kCmdPlotCao, "~Cao's E1/E2", "", "plot-cao"},
    {MENU_ESTIMATOR_PLOTS, kCmdPlotSurrogate, "S~urrogate Test", "", "plot-surrogate-test"},
    {MENU_ESTIMATOR_PLOTS, kCmdPlotRqaHistograms, "Line ~Lengths (RQA)", "",
     "plot-rqa-line-lengths"},
    {MENU_ESTIMATOR_PLOTS, MENU_RQA_OVER_TIME, "RQA over ~Time", "", ""},
    {MENU_RQA_OVER_TIME, kCmdPlotRqaMeasure + 0, "~RR", "", "plot-rqa-rr"},
    {MENU_RQA_OVER_TIME, kCmdPlotRqaMeasure + 1, "~DET", "", "plot-rqa-det"},
    {MENU_RQA_OVER_TIME, kCmdPlotRqaMeasure + 2, "~L", "", "plot-rqa-l"},
    {MENU_RQA_OVER_TIME, kCmdPlotRqaMeasure + 3, "L_ma~x", "", "plot-rqa-l-max"},
    {MENU_RQA_OVER_TIME, kCmdPlotRqaMeasure + 4, "D~IV", "", "plot-rqa-div"},
    {MENU_RQA_OVER_TIME, kCmdPlotRqaMeasure + 5, "E~NTR", "", "plot-rqa-entr"},
    {MENU_RQA_OVER_TIME, kCmdPlotRqaMeasure + 6, "L~AM", "", "plot-rqa-lam"},
    {MENU_RQA_OVER_TIME, kCmdPlotRqaMeasure + 7, "~TT", "", "plot-rqa-tt"},
    {MENU_RQA_OVER_TIME, kCmdPlotRqaMeasure + 8, "~V_max", "", "plot-rqa-v-max"},
    {MENU_RQA_OVER_TIME, kCmdPlotRqaMeasure + 9, "RT~E", "", "plot-rqa-rte"},
    {MENU_RQA_OVER_TIME, kCmdPlotRqaMeasure + 10, "~MRT", "", "plot-rqa-mrt"},

    {0, kHelp, "~Help", "", ""},
    {kHelp, 701, "Help ~Index", "", "help-index"},
    {kHelp, 702, "~General Help", "", "general-help"},
    {kHelp, 703, "~Using Help", "", "using-help"},
    {kHelp, 704, "~Macro Reference", "", "macro-reference"},
    {kHelp, 705, "~Product Information", "", "product-information"},
};

// A submenu id may stand here beside command ids: MENU_ESTIMATORS shuts the whole menu, which is
// why commands directly in it, such as kCmdMaxLyap, have no entry. The plot commands further down
// are listed as well, so enabling the menu alone leaves them disabled until each is enabled by its
// own id. The RQA measures use kCmdPlotRqaMeasure + 0 to + 10; a further measure needs a row in
// kRows and an entry here to start out like the rest.
constexpr int kDisabledAtStart[] = {206,
                                    504,
                                    MENU_ESTIMATORS,
                                    kCmdPlotDivergence,
                                    kCmdPlotLocalSlopes,
                                    kCmdPlotK2,
                                    kCmdPlotMutualHist,
                                    kCmdPlotFnn,
                                    kCmdPlotCao,
                                    kCmdPlotSurrogate,
                                    kCmdPlotRqaHistograms,
                                    kCmdPlotRqaMeasure + 0,
                                    kCmdPlotRqaMeasure + 1,
                                    kCmdPlotRqaMeasure + 2,
                                    kCmdPlotRqaMeasure + 3,
                                    kCmdPlotRqaMeasure + 4,
                                    kCmdPlotRqaMeasure + 5,
                                    kCmdPlotRqaMeasure + 6,
                                    kCmdPlotRqaMeasure + 7,
                                    kCmdPlotRqaMeasure + 8,
                                    kCmdPlotRqaMeasure + 9,
                                    kCmdPlotRqaMeasure + 10};

}  // namespace

// The span refers to a constant array with static storage, so callers may keep it, and the text
// pointers in its rows, for the whole run.
std::span<const MenuRow> MainMenuRows() { return kRows; }

std::span<const int> ItemsDisabledAtStart() { return kDisabledAtStart; }

// Repeated calls climb the tree: 402 gives 401, 401 gives 400, and 400 gives 0. A result of 0 does
// not tell a top-level menu from an unknown id, so a caller that must know has to look for the row
// itself, as MenuPath does.
int MenuParent(int id) {
    for (const MenuRow& row : kRows) {
        if (row.id == id) {
            return row.parent;
        }
    }
    return 0;
}

// Tries the text as a number first and as a name second. A number is returned without being looked
// up, so "402" gives 402 and "9999" gives 9999; a caller has to be ready for an id that no row
// has. Names must match exactly, including case.
std::optional<int> CommandByName(std::string_view nameOrId) {
    int id = 0;
    const char* end = nameOrId.data() + nameOrId.size();
    const auto [at, ec] = std::from_chars(nameOrId.data(), end, id);
    // The number counts only when it uses up the whole text: "3x" stops at the x, and a value too
    // large for int sets ec, so both go on to the name search and end there without a result.
    if (!nameOrId.empty() && ec == std::errc() && at == end) {
        return id;
    }
    for (const MenuRow& row : kRows) {
        // Submenu rows have an empty name; without the first test, empty input would match the
        // File row and return 100.
        if (*row.name != '\0' && nameOrId == row.name) {
            return row.id;
        }
    }
    return std::nullopt;
}

// Climbs from the item to the menu bar and puts each text in front of what is already there. For
// 414 the path grows from "Only x(t)" to "Autocorrelation > Only x(t)" and then gains "Plot > "
// from row 400. The loop ends because the parent links in kRows lead up to 0; passing 0 itself
// gives an empty string.
std::string MenuPath(int id) {
    std::string path;
    for (int at = id; at != 0; at = MenuParent(at)) {
        const auto row = std::find_if(std::begin(kRows), std::end(kRows),
                                      [at](const MenuRow& r) { return r.id == at; });
        // An id without a row stops the climb here, before row is dereferenced; for an unknown
        // starting id this leaves the path empty.
        if (row == std::end(kRows)) {
            break;
        }
        std::string text;
        for (const char* c = row->text; *c != '\0'; ++c) {
            // Only the mnemonic mark is dropped; trailing dots stay, so 502 reads "Options > 3D
            // Surface...".
            if (*c != '~') {
                text += *c;
            }
        }
        path = path.empty() ? text : text + " > " + path;
    }
    return path;
}

// Works character by character so that both marks are handled in a single pass: "~New..." becomes
// "&New...". Turning ~ into & first and doubling & afterwards would double the mnemonic mark as
// well.
std::string MenuText(const char* text) {
    std::string out;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '~') {
            out += '&';
        } else if (*c == '&') {
            // Qt takes a single & as the mnemonic mark and shows two as one, so "A&B" must go out
            // as "A&&B" to read the same in the menu.
            out += "&&";
        } else {
            out += *c;
        }
    }
    return out;
}

}  // namespace kov
