#pragma once

#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "maxlyap.h"

namespace kov {

// Parameters of the false nearest neighbours (Kennel, Brown and Abarbanel) and of Cao's E1/E2.
struct FnnParams {
    int column = 0;   // from 0
    int delay = 1;    // tau in samples
    int dimMax = 10;  // m = 1 ... m_max
    int theiler = 0;  // neighbours closer in time than this are skipped (0: only the vector itself)
    double rtol = 15.0;    // first criterion: growth of the distance in the added component
    double atol = 2.0;     // second criterion: the new distance over the size of the attractor
    unsigned threads = 0;  // 0 = every core; the result does not depend on it

    bool operator==(const FnnParams&) const = default;
};

// Dimensions up to this are searched with a k-d tree; higher ones by a sweep over all pairs.
inline constexpr int kFnnTreeDimensions = 20;
// Share of false neighbours below which a dimension counts as enough.
inline constexpr double kFnnEnough = 0.01;
// E1 has saturated at m when E1(m) is at least kCaoNearOne and |E1(m+1) - E1(m)| is at most
// kCaoSaturated; E2 departing from 1 by more than kCaoDeterminism at some m shows the series is
// not random.
inline constexpr double kCaoNearOne = 0.9;
inline constexpr double kCaoSaturated = 0.1;
inline constexpr double kCaoDeterminism = 0.1;

struct FnnResult {
    // Indexed by m - 1 for m = 1 ... m_max.
    std::vector<double> falseShare;   // share failing either criterion
    std::vector<double> firstShare;   // share failing the distance-growth criterion
    std::vector<double> secondShare;  // share failing the attractor-size criterion
    std::vector<double> E1;
    std::vector<double> E2;
    int fnnDim = 0;  // the first m with falseShare below kFnnEnough; 0 when none
    int caoDim = 0;  // the first m < m_max where E1 has saturated, for a non-random series; 0: none
    double caoE2Min = 0.0;  // the smallest E2; near 1 for every m is the sign of noise
    std::string warning;    // why caoDim is 0, when the series looks random; or empty
    std::string refusal;
};

// False nearest neighbours (Euclidean) and Cao's E1(m) = E(m+1)/E(m), E2(m) = E*(m+1)/E*(m)
// (maximum norm) of column `column` of ts (N rows x D columns), all on the same
// N - (m_max + 1) tau delay vectors. Empty when stopped.
std::optional<FnnResult> CalcFnn(std::span<const double> ts, int N, int D, const FnnParams& params,
                                 const EstimatorProgress& progress, std::stop_token stop);

// Cao's dimension from E1 and E2: caoDim, caoE2Min and the warning of a random-looking series.
void ChooseCaoDimension(FnnResult& result);

}  // namespace kov
