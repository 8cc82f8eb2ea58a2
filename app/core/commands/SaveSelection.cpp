/*
 * Rewrites the save flags from a macro's mask: selected flags are cleared first, then those the
 * mask names are set.
 */
#include "SaveSelection.h"

#include <utility>

namespace kov {

void SelectForSaving(SAVESTRUCT& s, int mask, int format) {
    const std::pair<int, int*> bits[] = {
        {1, &s.Ts},          {2, &s.Acf},      {4, &s.Entropy},  {8, &s.FillFactor},
        {16, &s.Prediction}, {32, &s.Mut_inf}, {64, &s.Svd},     {128, &s.Fft},
        {256, &s.Wave},      {512, &s.Lja},    {1024, &s.Sqacf}, {2048, &s.Cordim}};
    // The estimators' curves have no mask bit: a masked save leaves them out.
    int* const unmasked[] = {&s.MaxLyap, &s.CorrSum, &s.MutualHist, &s.Fnn, &s.Rqa};
    // A flag of 2 passes both steps unchanged: with mask 5, the flags Ts 0, Acf 1 and Entropy 2
    // end as 1, 0 and 2.
    const auto unselect = [](int* flag) { *flag = *flag == 1 ? 0 : *flag; };
    for (const auto& [bit, flag] : bits) {
        unselect(flag);
    }
    for (int* flag : unmasked) {
        unselect(flag);
    }
    for (const auto& [bit, flag] : bits) {
        if ((mask & bit) != 0 && *flag != 2) {
            *flag = 1;
        }
    }
    s.Format = format;
}

}  // namespace kov
