#pragma once

#include "Kov_memory.h"

namespace kov {

// Highest mask a macro's save request accepts.
inline constexpr int kSaveMaskMax = 8192;

// The save selection of a macro's save request: every selected result becomes unselected,
// then each mask bit whose result is available selects it (1 Ts, 2 Acf, 4 Entropy,
// 8 FillFactor, 16 Prediction, 32 Mut_inf, 64 Svd, 128 Fft, 256 Wave, 512 Lja, 1024 Sqacf,
// 2048 Cordim); Format = format (0 NLD, 1 text). The reference estimators' curves have no bit
// and are left out.
void SelectForSaving(SAVESTRUCT& saving, int mask, int format);

}  // namespace kov
