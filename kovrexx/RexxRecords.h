#pragma once

// Reads and writes of the workbench records that belong to analyses and settings built outside
// the series store (entropy, Lyapunov exponents, correlation dimension, plot settings,
// preferences). Each reports "not available" while its record is absent from REXXSTRUCT.

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "kovrexx.h"

namespace kov::rexx {

// KESTRUCT's Entropy_exact (0), plain_standard (1) or standard (2).
std::optional<double> EntropyValue(const REXXSTRUCT& rexx, int which);

// The dim_E values of the final row of LYAMatrix once the Lyapunov job has finished (Crtl 2);
// none before.
std::optional<std::vector<double>> FinalLyapunovExponents(const REXXSTRUCT& rexx);

// CORDIMSTRUCT's A_dim and A_sigma.
std::optional<std::pair<double, double>> CorrelationDimension(const REXXSTRUCT& rexx);

// PREFERENCES.Max_Dim_E; the setter returns false without a preferences record.
std::optional<int> MaxDimension(const REXXSTRUCT& rexx);
// Max_Dim_E = value; false (an incorrect call) outside 1 … kMaxDimLimit or without preferences.
bool SetMaxDimension(REXXSTRUCT& rexx, int value);

// PLOTDATA.PlotTitle, PlotxLabel (axis 0) and PlotyLabel (axis 1), each cut to 63 characters;
// false without a plot record.
bool SetPlotTitle(REXXSTRUCT& rexx, std::string_view text);
bool SetPlotLabel(REXXSTRUCT& rexx, int axis, std::string_view text);

// RGBSETTINGS.phi and theta in radians.
bool SetViewAngles(REXXSTRUCT& rexx, double phi, double theta);
std::optional<std::pair<double, double>> ViewAngles(const REXXSTRUCT& rexx);

// The reference estimators' last results; none while not calculated.
struct MaxLyapunovValues {
    double nats = 0.0;  // per time unit
    double bits = 0.0;
    int first = -1;  // fit range of steps; -1 when the curve has none
    int last = -1;
};
std::optional<MaxLyapunovValues> MaxLyapunovEstimate(const REXXSTRUCT& rexx);

struct CorrSumValues {
    double d2 = 0.0;
    double k2 = 0.0;  // nats per time unit
    double lo = 0.0;  // plateau, data units
    double hi = 0.0;
};
// None also when the local slopes have no plateau.
std::optional<CorrSumValues> CorrSumEstimate(const REXXSTRUCT& rexx);

// The dimensions the false neighbours and Cao's E1 accept (0 when none).
std::optional<std::pair<int, int>> FnnDimensions(const REXXSTRUCT& rexx);

// The recurrence measures of the whole series, in the order of kRqaMeasureNames.
std::optional<std::array<double, 11>> RqaMeasureEstimate(const REXXSTRUCT& rexx);

}  // namespace kov::rexx
