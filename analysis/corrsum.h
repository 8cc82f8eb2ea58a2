#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "maxlyap.h"
#include "neighbours.h"

namespace kov {

// The default budget of pairs: seconds for a million points on a desktop's cores; every pair
// of series up to about 89000 points.
inline constexpr double kCorrSumDefaultPairs = 2e9;

// Parameters of the correlation sums (Grassberger-Procaccia).
struct CorrSumParams {
    int column = 0;    // from 0
    int delay = 1;     // tau in samples
    int dimMax = 6;    // m_max; one dimension more is counted for K2
    int theiler = -1;  // W; -1 = (m_max - 1) tau + 1
    double agreement =
        0.1;                // plateau: the three highest slopes agree within this share of the mean
    double flatness = 0.1;  // plateau: each slope within this share of the range's mean
    unsigned threads = 0;   // 0 = every core
    Norm norm = Norm::Maximum;
    // Pairs counted above the radius limit of the exact box-assisted count; 0, or a budget
    // that covers half the pairs or more, counts every pair.
    double pairs = kCorrSumDefaultPairs;

    bool operator==(const CorrSumParams&) const = default;
};

// Pairs a radius needs below it before its local slope counts.
inline constexpr long kCorrSumMinPairs = 50;
// Radii of the shortest plateau.
inline constexpr int kCorrSumMinPlateau = 3;

// The correlation sums on a logarithmic radius grid and the estimates over a plateau.
struct CorrSumResult {
    int dims = 0;  // dimensions counted: m_max + 1
    int delay = 1;
    double t_sec = 1.0;
    std::vector<double> eps;      // radius of each grid point, data units, rising
    std::vector<double> sums;     // C_m(eps_b) at [(m - 1) * eps.size() + b], m = 1 ... dims
    std::vector<double> slopes;   // D_m(eps_b) likewise for m = 1 ... m_max; NaN where undefined
    std::vector<double> entropy;  // ln(C_m / C_(m+1)) / (tau t_sec) likewise; NaN where undefined
    std::vector<double> pairs;    // pairs within eps_b that C_m(eps_b) rests on, as sums
    int sampledFrom = -1;         // first grid point whose sums come from the budget; -1: none
    Norm norm = Norm::Maximum;
    int plateauFirst = -1;        // grid points of the plateau, inclusive; -1 when there is none
    int plateauLast = -1;
    double d2 = 0.0;           // mean slope at m_max over the plateau
    double k2 = 0.0;           // mean K2 at m_max over the plateau, nats per time unit
    std::int64_t vectors = 0;  // delay vectors counted, N of the bound 2 log10 N
    std::string warning;       // why there is no plateau or why its D2 is not to be trusted
    std::string refusal;

    // The largest dimension N delay vectors can resolve (Eckmann and Ruelle): 2 log10 N.
    double resolvable() const;

    int dimMax() const { return dims - 1; }
    double sum(int m, int b) const { return at(sums, m, b); }
    double slope(int m, int b) const { return at(slopes, m, b); }
    double k2At(int m, int b) const { return at(entropy, m, b); }
    double pairsAt(int m, int b) const { return at(pairs, m, b); }

private:
    double at(const std::vector<double>& v, int m, int b) const {
        return v[static_cast<std::size_t>(m - 1) * eps.size() + static_cast<std::size_t>(b)];
    }
};

// Correlation sums C_m(eps) of column `column` of ts (N rows x D columns) for m = 1 ... m_max + 1
// over the pairs outside the Theiler window, on kCorrBins logarithmic radii from the smallest
// nearest-neighbour distance at dimension m_max - 2 to the diameter bound, their local slopes
// and the automatic plateau. The pairs are counted by CountCorrPairs. Empty when stopped.
std::optional<CorrSumResult> CalcCorrSum(std::span<const double> ts, int N, int D, double t_sec,
                                         const CorrSumParams& params,
                                         const EstimatorProgress& progress, std::stop_token stop);

// Sets the plateau to the grid points with lo <= eps <= hi (data units) and recomputes D2 and
// K2, with a warning when D2 exceeds resolvable(); false (and no plateau) when no grid point in
// that range has a slope.
bool SetCorrSumPlateau(CorrSumResult& result, double lo, double hi);

// The automatic plateau: the widest run of grid points where the slopes of the three highest
// dimensions agree within `agreement` times the run's mean slope and each lies within
// `flatness` times that mean of it. False (no plateau, and a warning) when no run of
// kCorrSumMinPlateau points qualifies or its D2 exceeds resolvable().
bool AutoCorrSumPlateau(CorrSumResult& result, double agreement, double flatness);

inline constexpr const char* kCorrSumNoPlateau = "the local slopes have no plateau";

}  // namespace kov
