#pragma once

// The ids of the reference estimators: menu commands, completion codes, windows and plots.

namespace kov {

// Menu commands of "~Estimators" (each opens its parameter window; the direct forms the macro
// functions send, kRexxCmdMaxLyapDirect ..., take ipar_1 ... ipar_4), the completion codes, and the
// parameter and thread-control windows. A parameter window exchanges the estimator's parameter
// record (MaxLyapParams, CorrSumParams, MutualHistParams, FnnParams, SurrogateParams,
// RqaRunParams) through Shell::dialog.
inline constexpr int MENU_ESTIMATORS = 340;
inline constexpr int kCmdMaxLyap = 341;
inline constexpr int kCmdCorrSum = 342;
inline constexpr int kCmdMutualHist = 343;
inline constexpr int kCmdFnn = 344;
inline constexpr int kCmdSurrogate = 345;
inline constexpr int kCmdRqa = 347;
inline constexpr int kDoneMaxLyap = 921;
inline constexpr int kDoneCorrSum = 922;
inline constexpr int kDoneMutualHist = 923;
inline constexpr int kDoneFnn = 924;
inline constexpr int kDoneSurrogate = 925;
inline constexpr int kDoneRqa = 926;
inline constexpr int DLG_MAXLYAP = 5001;
inline constexpr int DLG_CORRSUM = 5002;
inline constexpr int DLG_MUTUALHIST = 5003;
inline constexpr int DLG_FNN = 5004;
inline constexpr int DLG_SURROGATE = 5005;
inline constexpr int DLG_RQA = 5006;
inline constexpr int DLG_MAXLYAP_THREAD = 5011;
inline constexpr int DLG_CORRSUM_THREAD = 5012;
inline constexpr int DLG_MUTUALHIST_THREAD = 5013;
inline constexpr int DLG_FNN_THREAD = 5014;
inline constexpr int DLG_SURROGATE_THREAD = 5015;
inline constexpr int DLG_RQA_THREAD = 5016;

// The plots of the results (PaintFlag 2, PlotFkt_ID kPlotFktDivergence ...), selected by the
// commands of the "Plots" submenu; each is enabled once its result is in.
inline constexpr int MENU_ESTIMATOR_PLOTS = 346;
inline constexpr int kCmdPlotDivergence = 441;
inline constexpr int kCmdPlotLocalSlopes = 442;
inline constexpr int kCmdPlotK2 = 443;
inline constexpr int kCmdPlotMutualHist = 444;
inline constexpr int kCmdPlotFnn = 445;
inline constexpr int kCmdPlotCao = 446;
inline constexpr int kCmdPlotRqaHistograms = 447;
// The submenu of the recurrence measures over time: command kCmdPlotRqaMeasure + k draws measure
// k of kRqaMeasureNames over the window centres.
inline constexpr int MENU_RQA_OVER_TIME = 448;
inline constexpr int kCmdPlotRqaMeasure = 450;
inline constexpr int kPlotFktDivergence = 20;
inline constexpr int kPlotFktLocalSlopes = 21;
inline constexpr int kPlotFktK2 = 22;
inline constexpr int kPlotFktMutualHist = 23;
inline constexpr int kPlotFktFnn = 24;
inline constexpr int kPlotFktCao = 25;
inline constexpr int kPlotFktRqaWindows = 26;
inline constexpr int kPlotFktRqaHistograms = 27;

}  // namespace kov
