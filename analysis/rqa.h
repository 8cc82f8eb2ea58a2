#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "neighbours.h"

namespace kov {

// How the recurrence threshold epsilon is chosen.
enum class RqaRadius {
    Given,     // epsilon itself, in data units
    Rate,      // epsilon such that RR is the given share of the N^2 pairs
    Fraction,  // the given share of the largest distance between two vectors
};

// Which matrix is quantified: R_ij = [|x_i - x_j| <= e] of one series, the cross recurrence
// [|x_i - y_j| <= e] of two, or the joint recurrence [|x_i - x_j| <= e_x][|y_i - y_j| <= e_y].
enum class RqaMatrix { Self, Cross, Joint };

struct RqaParams {
    int delay = 1;
    int dim = 1;
    Norm norm = Norm::Maximum;
    RqaRadius radiusMode = RqaRadius::Given;
    double radius = 0.0;  // epsilon, the rate or the fraction, after radiusMode
    int theiler = 1;      // pairs with |i - j| < theiler are left out (1: the main diagonal)
    int lmin = 2;
    int vmin = 2;
    unsigned threads = 0;  // 0 = every core
};

// The measures, in the order the command line prints them. Lengths and times count samples.
struct RqaMeasures {
    double RR = 0.0;
    double DET = 0.0;
    double L = 0.0;
    double L_max = 0.0;
    double DIV = 0.0;
    double ENTR = 0.0;
    double LAM = 0.0;
    double TT = 0.0;
    double V_max = 0.0;
    double RTE = 0.0;
    double MRT = 0.0;
};

// The measures' names as printed, and their values in the same order.
inline constexpr std::array<const char*, 11> kRqaMeasureNames = {
    "RR", "DET", "L", "L_max", "DIV", "ENTR", "LAM", "TT", "V_max", "RTE", "MRT"};
inline std::array<double, 11> RqaMeasureValues(const RqaMeasures& m) {
    return {m.RR, m.DET, m.L, m.L_max, m.DIV, m.ENTR, m.LAM, m.TT, m.V_max, m.RTE, m.MRT};
}

// Line-length histograms of the whole N x N matrix: element l counts the lines of length l.
struct RqaHistograms {
    std::vector<std::int64_t> diagonal;
    std::vector<std::int64_t> vertical;
    std::vector<std::int64_t> white;  // vertical gaps between two recurrences
};

struct RqaResult {
    std::vector<double> radius;  // epsilon in data units; two for a joint matrix (x, then y)
    std::int64_t N = 0;          // delay vectors compared
    RqaMeasures measures;
    RqaHistograms histograms;
    std::string refusal;
};

struct RqaWindowResult {
    std::vector<double> radius;
    std::vector<double> centre;  // window centres in vector indexes (start + (w - 1) / 2)
    std::vector<RqaMeasures> measures;
    std::string refusal;
};

// Called with the percentage done, from one thread at a time.
using RqaProgress = std::function<void(int percent)>;

// The measures of Marwan et al. (2007) from the line-length histograms: RR = recurrences / N^2;
// DET, L, ENTR over diagonal lines of length >= lmin; L_max the longest diagonal line, DIV its
// inverse; LAM, TT over vertical lines >= vmin, V_max the longest; RTE (nats) and MRT over the
// white vertical lines. A share without lines to count is NaN.
RqaMeasures RqaFromHistograms(const RqaHistograms& h, std::int64_t N, int lmin, int vmin);

// Quantifies the recurrence matrix of the delay vectors of x (and y for Cross and Joint; the
// shorter series sets N). The matrix is never stored: its lines are counted along diagonals
// and columns on `threads` workers in O(N) memory, and the result does not depend on the thread
// count. A line cut by the matrix edge or by the Theiler window counts with the length it has
// inside; a white line counts only between two recurrences. Empty when stopped.
std::optional<RqaResult> CalcRqa(std::span<const double> x, std::span<const double> y,
                                 RqaMatrix matrix, const RqaParams& params,
                                 const RqaProgress& progress, std::stop_token stop);

// The measures of the sub-matrices of `window` vectors starting every `step` vectors, with the
// threshold chosen once from the whole matrix. Empty when stopped.
std::optional<RqaWindowResult> CalcWindowedRqa(std::span<const double> x, std::span<const double> y,
                                               RqaMatrix matrix, const RqaParams& params,
                                               int window, int step, const RqaProgress& progress,
                                               std::stop_token stop);

// RR and DET of a recurrence picture in time-lag form: `height` rows of `width` pels, row j
// holding the pairs (i, i + j), so that its rows are the diagonals of the recurrence matrix. A
// pel is a recurrence when it reads 0; row 0 (lag 0) is left out. RR is the share of
// recurrences among the pels of rows 1 ... height - 1, DET the share of them on runs of at least
// lmin along a row (a run cut by the picture's edge counts with its length inside); NaN when
// the picture holds no recurrence or fewer pels than its size.
struct RqaPictureMeasures {
    double RR = 0.0;
    double DET = 0.0;
};
RqaPictureMeasures RqaOfLagPicture(std::span<const std::uint8_t> pels, int width, int height,
                                   int lmin);

}  // namespace kov
