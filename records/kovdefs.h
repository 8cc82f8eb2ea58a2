#pragma once

#include <cstdint>

#include "MessageQueue.h"

namespace kov {

// Window numbers of posted messages: the main client window; a thread-control window is
// addressed by its dialog id.
inline constexpr int kMainWindow = 1;

// Message numbers.
inline constexpr int WM_CLOSE = 0x0029;
inline constexpr int WM_COMMAND = 0x0020;
inline constexpr int WM_CONTROL = 0x0030;
inline constexpr int WM_USER_PROGRESS_1 = WM_USER + 1;  // mutual information value
inline constexpr int WM_USER_STARTUP = WM_USER + 3;     // start-up arguments
inline constexpr int WM_USER_COMPLETION = WM_USER + 4;  // mp1 = completion code 900 ... 910
inline constexpr int WM_USER_PROGRESS = WM_USER + 5;    // percent (autocorrelation: count)
inline constexpr int WM_USER_PAIR = WM_USER + 6;        // fill factor: current pair
inline constexpr int WM_USER_FOUND = WM_USER + 7;       // delay found / phase
inline constexpr int WM_USER_SQPROGRESS = WM_USER + 10;

// Button ids of dialogs and thread-control windows.
inline constexpr int DID_OK = 1;
inline constexpr int DID_CANCEL = 2;  // also "Break" / "Stop"

// Completion codes (mp1 of WM_USER_COMPLETION).
inline constexpr int kDoneAcf = 900;
inline constexpr int kDoneFillFactor = 901;
inline constexpr int kDoneMutualInformation = 902;
inline constexpr int kDoneSvd = 903;
inline constexpr int kDonePrediction = 904;
inline constexpr int kDoneEntropy = 905;
inline constexpr int kDoneRecurrence = 906;
inline constexpr int kDoneLyapunov = 907;
inline constexpr int kDoneCorDim = 908;
inline constexpr int kDoneSqAcf = 909;
inline constexpr int kDoneLyapunovBif = 910;

// Dialog ids used by the core. The record type each dialog exchanges through Shell::dialog is
// noted beside it.
inline constexpr int DLG_ABOUT = 901;            // ABOUTDIALOG
inline constexpr int DLG_NEW_CONFIRM = 1092;     // ABOUTDIALOG (caption and text)
inline constexpr int DLG_ACF = 1108;             // thread-control window
inline constexpr int DLG_PRODUCT = 1144;         // ABOUTDIALOG
inline constexpr int DLG_USERPLOT = 1178;        // INFOPLOT
inline constexpr int DLG_PREFERENCES = 1600;     // PREFERENCES
inline constexpr int DLG_PAGE = 1800;            // PLOTDATA
inline constexpr int DLG_LABEL = 1900;           // PLOTDATA
inline constexpr int DLG_PLOTSETTINGS = 1161;    // PLOTDATA
inline constexpr int DLG_PERSPECTIVE = 1400;     // RGBSETTINGS
inline constexpr int DLG_CHARACTERISTIC = 1500;  // CHARACTERISTICDIALOG
inline constexpr int DLG_SAVE = 2400;            // SAVESTRUCT
inline constexpr int DLG_EMBEDDING = 2700;       // MAIN_EMB_PARAMETERS
inline constexpr int DLG_SURFACE = 3201;         // RGBSETTINGS
inline constexpr int DLG_STATISTICS = 3400;      // STATDIALOG
inline constexpr int DLG_PRINT = 3500;           // PRINTDIALOG
inline constexpr int DLG_RAYTRACER = 3800;       // RAYTRACEDIALOG

// Menu items and submenus that are not commands.
inline constexpr int MENU_CALCULATE = 300;
inline constexpr int MENU_PLOT = 400;
inline constexpr int MENU_ACF = 413;
inline constexpr int MENU_WAVELET = 420;

// SWP_MAXIMIZE: the maximised bit of PREFERENCES.SizeFlag.
inline constexpr unsigned long kSizeFlagMaximized = 0x0800;

}  // namespace kov
