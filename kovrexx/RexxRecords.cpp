/*
 * Reads analysis results and settings through the record pointers in REXXSTRUCT and returns them
 * as optionals, or as a success flag for the setters. The Lyapunov, correlation sum, neighbour and
 * recurrence results are given out only once their Crtl is 2; entropy, correlation dimension and
 * settings are returned as they stand whenever their record exists. Nothing is cached or locked
 * here, so each call sees the records as they are at that moment.
 */
#include "RexxRecords.h"

#include "kov.h"

// A record whose pointer in REXXSTRUCT is null (no workbench behind the host) makes its
// functions report "not available".

namespace kov::rexx {

namespace {

// The plot texts hold at most 63 characters.
constexpr std::size_t kPlotTextMax = 63;

}  // namespace

std::optional<double> EntropyValue(const REXXSTRUCT& rexx, int which) {
    const KESTRUCT* e = rexx.pEntropy;
    if (!e) {
        return std::nullopt;
    }
    switch (which) {
        case 0:
            return e->Entropy_exact;
        case 1:
            return e->plain_standard;
        case 2:
            return e->standard;
        default:
            // An unknown selector gives the same empty answer as a missing record, so callers
            // cannot tell the two apart.
            return std::nullopt;
    }
}

std::optional<std::vector<double>> FinalLyapunovExponents(const REXXSTRUCT& rexx) {
    const LYASTRUCT* lya = rexx.pLyapunov;
    if (lya == nullptr || lya->Crtl != 2) {
        return std::nullopt;
    }
    // The series the job itself refers to comes first; the workbench's current one is used only
    // when the job names none.
    const PTSSTR* pts = lya->pTs != nullptr ? lya->pTs : rexx.pTs;
    // The matrix must hold Size + 1 rows of dim_E values. With Size 100 and dim_E 3 that is 303
    // values, and the summary row starts at index 300. A dim_E of 0 passes and gives an empty
    // vector, not an empty optional.
    if (pts == nullptr || !pts->LYAMatrix || lya->dim_E < 0 ||
        static_cast<std::size_t>(lya->Size + 1) * lya->dim_E > pts->LYAMatrix->size()) {
        return std::nullopt;
    }
    // The summary row follows the Size rows of running estimates.
    const double* last = pts->LYAMatrix->data() + static_cast<std::size_t>(lya->Size) * lya->dim_E;
    return std::vector<double>(last, last + lya->dim_E);
}

std::optional<std::pair<double, double>> CorrelationDimension(const REXXSTRUCT& rexx) {
    const CORDIMSTRUCT* c = rexx.pCorDim;
    if (!c) {
        return std::nullopt;
    }
    return std::pair{c->A_dim, c->A_sigma};
}

std::optional<int> MaxDimension(const REXXSTRUCT& rexx) {
    if (rexx.pPref == nullptr) {
        return std::nullopt;
    }
    return rexx.pPref->Max_Dim_E;
}

bool SetMaxDimension(REXXSTRUCT& rexx, int value) {
    // Both ends of the range are accepted, and a refused value leaves the old setting in place.
    if (rexx.pPref == nullptr || value < 1 || value > kMaxDimLimit) {
        return false;
    }
    rexx.pPref->Max_Dim_E = value;
    return true;
}

bool SetPlotTitle(REXXSTRUCT& rexx, std::string_view text) {
    if (rexx.pPlotData == nullptr) {
        return false;
    }
    // substr clamps the count, so a 70-character title keeps its first 63 and a shorter one is
    // stored whole.
    rexx.pPlotData->PlotTitle.assign(text.substr(0, kPlotTextMax));
    return true;
}

bool SetPlotLabel(REXXSTRUCT& rexx, int axis, std::string_view text) {
    if (rexx.pPlotData == nullptr) {
        return false;
    }
    // Any axis other than 0 selects the y label; no axis number is refused.
    std::string& label = axis == 0 ? rexx.pPlotData->PlotxLabel : rexx.pPlotData->PlotyLabel;
    label.assign(text.substr(0, kPlotTextMax));
    return true;
}

bool SetViewAngles(REXXSTRUCT& rexx, double phi, double theta) {
    // The angles live one pointer further on, in Rgb, so both links are tested before either is
    // followed.
    if (rexx.pPlotData == nullptr || rexx.pPlotData->Rgb == nullptr) {
        return false;
    }
    rexx.pPlotData->Rgb->phi = phi;
    rexx.pPlotData->Rgb->theta = theta;
    return true;
}

std::optional<std::pair<double, double>> ViewAngles(const REXXSTRUCT& rexx) {
    if (rexx.pPlotData == nullptr || rexx.pPlotData->Rgb == nullptr) {
        return std::nullopt;
    }
    return std::pair(rexx.pPlotData->Rgb->phi, rexx.pPlotData->Rgb->theta);
}

std::optional<MaxLyapunovValues> MaxLyapunovEstimate(const REXXSTRUCT& rexx) {
    const ESTIMATORS* e = rexx.pEstimators;
    if (!e || e->MaxLyap.Crtl != 2 || !e->MaxLyap.result) {
        return std::nullopt;
    }
    const MaxLyapResult& r = *e->MaxLyap.result;
    return MaxLyapunovValues{r.lambdaNats, r.lambdaBits, r.fitFirst, r.fitLast};
}

std::optional<CorrSumValues> CorrSumEstimate(const REXXSTRUCT& rexx) {
    const ESTIMATORS* e = rexx.pEstimators;
    // A negative plateauFirst marks a missing plateau. It has to be ruled out before the casts
    // below, which would turn -1 into a huge index into eps.
    if (!e || e->CorrSum.Crtl != 2 || !e->CorrSum.result || e->CorrSum.result->plateauFirst < 0) {
        return std::nullopt;
    }
    const CorrSumResult& r = *e->CorrSum.result;
    return CorrSumValues{r.d2, r.k2, r.eps[static_cast<std::size_t>(r.plateauFirst)],
                         r.eps[static_cast<std::size_t>(r.plateauLast)]};
}

std::optional<std::pair<int, int>> FnnDimensions(const REXXSTRUCT& rexx) {
    const ESTIMATORS* e = rexx.pEstimators;
    if (!e || e->Fnn.Crtl != 2 || !e->Fnn.result) {
        return std::nullopt;
    }
    return std::make_pair(e->Fnn.result->fnnDim, e->Fnn.result->caoDim);
}

std::optional<std::array<double, 11>> RqaMeasureEstimate(const REXXSTRUCT& rexx) {
    const ESTIMATORS* e = rexx.pEstimators;
    if (!e || e->Rqa.Crtl != 2 || !e->Rqa.result) {
        return std::nullopt;
    }
    return RqaMeasureValues(e->Rqa.result->whole.measures);
}

}  // namespace kov::rexx
