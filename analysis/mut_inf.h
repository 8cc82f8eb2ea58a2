#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "DialogInput.h"
#include "Kov_memory.h"

namespace kov {

// Parameter record of the mutual information job.
struct MUT_INF_STR {
    int start_delay = 0;  // lowest delay
    int end_delay = 0;    // delays run up to end_delay - 1; also the length of the result
    int no_process = 0;   // points from which the random vectors are drawn
    int random = 0;       // random vectors per reference vector
    int size = 0;         // series length on entry, result length after the run
    HEADER* pHeader = nullptr;
    PTSSTR* Ts = nullptr;  // the store; receives MUTMatrix
    int Crtl = 0;          // 3 running, 2 calculated, else not calculated
    int hwndParent = 0;    // receiver of the completion notice
};

// Fixed values of the method.
inline constexpr int kMutNfrei = 7;          // components per delay vector
inline constexpr int kMutRadius = 100;       // largest difference per component, quantisation steps
inline constexpr int kMutInull = 0;          // first reference position
inline constexpr int kMutIstop = 1000;       // last reference position (inclusive)
inline constexpr int kMutIschr = 20;         // step between reference positions
inline constexpr int kMutIdiffd = 1;         // step of the delay
inline constexpr double kMutRange = 1023.0;  // quantised values lie in 0 ... 1023

// State of the generator uran: three 12-bit limbs of a number modulo 2^36, high to low.
struct UranState {
    int nn1 = 0;
    int nn2 = 0;
    int nn3 = 0;
};

// Multiplicative congruential generator modulo 2^36 in base-4096 limbs. When init is non-zero
// the state restarts at the multiplier and init is cleared. Returns the next value in [0, 1).
double uran(int& init, UranState& state);

// Fills positions with laufs values floor(laufe * u), one fresh u from uran each.
void gamble_data(std::span<int> positions, int laufe, int& init, UranState& state);

// Outcome of mutinformation: the counts, or none and the reason (empty when stopped).
struct MutInfResult {
    BlockPtr MUTMatrix;
    std::string refusal;
};

// Coincidence counts of 7-component delay vectors for tau = start_delay ... end_delay - 1 from
// column 0 of the series (N rows x D columns), quantised to 0 ... 1023. Reads start_delay,
// end_delay, no_process and random of params. Element k of the end_delay values is the count
// for tau = start_delay + k. progress receives the number of delays done. The generator is
// restarted, so equal inputs give equal counts. Refuses a series too short for the delays, a
// constant first column and parameters that would read outside the series.
MutInfResult mutinformation(std::span<const double> series, int N, int D, const MUT_INF_STR& params,
                            const std::function<void(int)>& progress, std::stop_token stop);

// The four fields of the parameter window in the order lowest delay, highest delay, points to
// process, random points.
using MutinfFields = std::array<std::string, 4>;

// Initial texts of the parameter window for a series of size rows.
MutinfFields MutinfDlgInit(int size);

// OK in the parameter window: reads the fields as decimal integers into rec and checks them.
// Returns the message to show (the window stays open), or nothing when the window may close.
std::optional<DialogRefusal> MutinfDlgAccept(const MutinfFields& fields, MUT_INF_STR& rec);

}  // namespace kov
