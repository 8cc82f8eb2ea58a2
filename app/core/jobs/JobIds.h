#pragma once

// Window and item ids of the analysis jobs' windows that the tests and the window layer name.

namespace kov {

// Thread-control window of the Kolmogorov entropy (KEDlgProc), its slider and its phase text.
inline constexpr int DLG_ENTROPY = 2100;
inline constexpr int kEntropySlider = 2101;
inline constexpr int kEntropyPhaseText = 2102;

// The mutual information: the parameter window 1250 (it exchanges MutinfFields through
// Shell::dialog) and the thread-control window 1252 with its slider.
inline constexpr int DLG_MUTINF = 1250;
inline constexpr int DLG_MUTINF_THREAD = 1252;
inline constexpr int ID_MUTINF_SLIDER = 1253;

// The quadratic autocorrelation's thread-control window and its slider.
inline constexpr int DLG_SQACF = 3300;
inline constexpr int ID_SQACF_SLIDER = 3301;

// The singular values: the parameter window 1255 (it exchanges SvdFields through Shell::dialog)
// and the thread-control window 1260.
inline constexpr int DLG_SVD = 1255;
inline constexpr int DLG_SVD_THREAD = 1260;

}  // namespace kov
