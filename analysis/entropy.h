#pragma once

#include <functional>
#include <span>
#include <stop_token>
#include <string>

#include "Kov_memory.h"

namespace kov {

// Parameters and results of the Kolmogorov-entropy job (one instance, Entropy).
struct KESTRUCT {
    PTSSTR* pTs = nullptr;
    int delay = 0;  // delay tau
    int dim_E = 0;  // embedding dimension m
    int size = 0;   // after the run: records in KEMatrix
    int Msg_Flag = 0;
    HEADER* pHeader = nullptr;
    int hwndParent = 0;           // main window
    int hwnd = 0;                 // progress window
    int Crtl = 0;                 // 3 running, 2 calculated, 0 stopped
    STATPARAMS* pStat = nullptr;  // receives KE_time when set
    double Entropy_exact = 0.0;   // mean of the recorded estimates (per sampling step)
    double standard = 0.0;        // mean of the recorded error estimates
    double plain_standard = 0.0;  // mean absolute deviation of the estimates
};

// What a run gave: KEMatrix (read-only, room for N records of three doubles, the first `size`
// filled), or why there is none.
struct EntropyOutcome {
    BlockPtr KEMatrix;
    std::string refusal;
    bool stopped = false;
    float runSeconds = 0;  // whole-second wall clock
    bool done() const { return refusal.empty() && !stopped; }
};

struct EntropyCallbacks {
    std::function<int()> random;                // uniform over 0 ... 32767
    std::function<void(int percent)> progress;  // called when the percentage changes
    std::function<void()> estimating;           // the averaging is done, the estimation starts
};

// Maximum-likelihood Kolmogorov entropy of column 0 of a series of `rows` rows and `cols`
// columns, embedded with rec.delay and rec.dim_E: random pairs of delay vectors are followed
// until their distance exceeds sigma + sqrt(m); after a burn-in of min(n^2, 10^6) pairs every
// accepted pair stores the record (sum of steps, K, error of K). Reads rec.delay and dim_E; on
// success writes size, Crtl = 2, the three means (CalcEntropyValues) and pStat->KE_time. The
// random source defaults to the program's generator. Refuses series too short for the
// embedding; on a refusal or Stop the record is left as it was.
EntropyOutcome Entropy_main(std::span<const double> series, int rows, int cols, KESTRUCT& rec,
                            const EntropyCallbacks& callbacks, std::stop_token stop);

// Entropy_exact, standard and plain_standard from the first rec.size records of KEMatrix;
// all three are 0 when no record was stored.
void CalcEntropyValues(KESTRUCT& rec, std::span<const double> KEMatrix);

}  // namespace kov
