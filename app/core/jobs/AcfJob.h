#pragma once

#include "CommandTable.h"
#include "fft.h"

namespace kov {

// The autocorrelation and Fourier spectrum job: commands 301 and 303, its thread-control
// window 1108, completion 900, the plots 414, 415, 416 and 419 with the status texts of 419.
void RegisterAcf(Registry& registry);

// Puts a computed autocorrelation and spectrum with its main frequency into the store and
// marks both available for saving (the autocorrelation job and the prediction error use it).
void StoreAutocorrelation(KOVRECORDS& r, AcfResult&& result, double mainFrequency);

}  // namespace kov
