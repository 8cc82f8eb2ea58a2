// Recurrence quantification against a brute-force reference that builds the whole matrix and
// scans its lines one by one, and the measures' known behaviour on periodic, chaotic and random
// series.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "HenonSeries.h"
#include "rqa.h"

namespace {

using kov::Norm;
using kov::RqaMatrix;

// The first 100 iterates are dropped, so the series starts after the map has forgotten its start
// value. With r = 4 the values stay in [0, 1].
std::vector<double> Logistic(int n, double r = 4.0, double x = 0.3) {
    std::vector<double> out;
    for (int i = 0; i < n + 100; ++i) {
        x = r * x * (1.0 - x);
        if (i >= 100) {
            out.push_back(x);
        }
    }
    return out;
}

// With w = 0.1 a period is about 63 samples, so even the short series of 160 values holds more
// than two.
std::vector<double> Sine(int n, double w = 0.1, double phase = 0.0) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(std::sin(w * i + phase));
    }
    return out;
}

// Uniform white noise in [0, 1) from a fixed seed.
std::vector<double> Noise(int n, std::uint64_t seed = 7) {
    std::mt19937_64 gen(seed);
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
        // The shift keeps the top 53 bits, as many as a double holds exactly, so the product stays
        // below 1. Doing this by hand gives the same numbers with any standard library, which its
        // distributions do not promise.
        out.push_back(static_cast<double>(gen() >> 11) * 0x1.0p-53);
    }
    return out;
}

// Takes a by value and returns it changed. b must be at least as long as a.
std::vector<double> Sum(std::vector<double> a, const std::vector<double>& b, double weight) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] += weight * b[i];
    }
    return a;
}

// ---- The reference: the whole matrix in memory, every line walked cell by cell. ----

double Distance(const std::vector<double>& a, std::size_t i, const std::vector<double>& b,
                std::size_t j, int delay, int dim, Norm norm) {
    double acc = 0.0;
    for (int k = 0; k < dim; ++k) {
        const double d = a[i + k * delay] - b[j + k * delay];
        // The Euclidean norm gathers squares and takes the root at the end; the maximum norm keeps
        // the largest absolute difference so far.
        acc = norm == Norm::Euclidean ? acc + d * d : std::max(acc, std::fabs(d));
    }
    return norm == Norm::Euclidean ? std::sqrt(acc) : acc;
}

// A square matrix stored row by row. The window has its own mark because it closes a line without
// counting as a gap between recurrences.
struct Matrix {
    int N = 0;
    std::vector<int> cell;  // 1 recurrence, 0 none, -1 inside the Theiler window
    int at(int i, int j) const { return cell[static_cast<std::size_t>(i) * N + j]; }
};

Matrix BruteMatrix(const std::vector<double>& x, const std::vector<double>& y, RqaMatrix kind,
                   int delay, int dim, Norm norm, const std::vector<double>& eps, int W) {
    // A self matrix ignores y, which may then be empty. For the other kinds the shorter series
    // sets the size.
    const std::size_t size = kind == RqaMatrix::Self ? x.size() : std::min(x.size(), y.size());
    Matrix m;
    // The last vector has to end inside the series: 160 values with dimension 3 and delay 1 give
    // 158 vectors.
    m.N = static_cast<int>(size) - (dim - 1) * delay;
    m.cell.resize(static_cast<std::size_t>(m.N) * m.N);
    for (int i = 0; i < m.N; ++i) {
        for (int j = 0; j < m.N; ++j) {
            int r = 0;
            if (kind == RqaMatrix::Self) {
                // A distance equal to the radius counts as a recurrence.
                r = Distance(x, i, x, j, delay, dim, norm) <= eps[0];
            } else if (kind == RqaMatrix::Cross) {
                r = Distance(x, i, y, j, delay, dim, norm) <= eps[0];
            } else {
                // A joint recurrence needs both series to recur at the same pair of times, each
                // within its own radius.
                r = Distance(x, i, x, j, delay, dim, norm) <= eps[0] &&
                    Distance(y, i, y, j, delay, dim, norm) <= eps[1];
            }
            // W = 0 leaves the whole matrix in use, W = 1 takes out the main diagonal and W = 3
            // also two diagonals on each side of it.
            m.cell[static_cast<std::size_t>(i) * m.N + j] = std::abs(i - j) < W ? -1 : r;
        }
    }
    return m;
}

// Walks one line: cells in order, -1 (the window) or the end closing it. Black runs count
// wherever they end; white runs only between two recurrences.
template <class Cell>
void WalkLine(int length, Cell cell, std::vector<std::int64_t>& black,
              std::vector<std::int64_t>* white) {
    // b and w are the lengths of the current black and white runs. opened tells whether a
    // recurrence has been met since the line began or last left the window. The cells 1 0 0 1 0
    // give two black runs of length 1 and one white run of length 2; the last 0 is not counted, as
    // nothing closes it.
    int b = 0;
    int w = 0;
    bool opened = false;
    // The loop goes one step past the end and reads -1 there, so a run that reaches the edge is
    // closed by the same code as any other.
    for (int k = 0; k <= length; ++k) {
        const int c = k < length ? cell(k) : -1;
        if (c == 1) {
            if (white && w > 0 && opened) {
                ++(*white)[w];
            }
            w = 0;
            ++b;
            opened = true;
            continue;
        }
        if (b > 0) {
            ++black[b];
        }
        b = 0;
        if (c == 0) {
            ++w;
        } else {
            // A white run that touches the window is dropped, and the next one counts only after
            // another recurrence.
            w = 0;
            opened = false;
        }
    }
}

kov::RqaHistograms BruteHistograms(const Matrix& m) {
    kov::RqaHistograms h;
    for (auto* v : {&h.diagonal, &h.vertical, &h.white}) {
        // The index is the line length, so N + 1 entries are needed to hold a line of length N.
        v->assign(static_cast<std::size_t>(m.N) + 1, 0);
    }
    // Diagonals on both sides of the main one are walked, since a cross matrix need not be
    // symmetric. For d = -2 the line starts at row 2, column 0 and has N - 2 cells.
    for (int d = -(m.N - 1); d < m.N; ++d) {
        const int first = std::max(0, -d);
        WalkLine(
            m.N - std::abs(d), [&](int k) { return m.at(first + k, first + k + d); }, h.diagonal,
            nullptr);
    }
    // Vertical lines run down the columns, and white lines are taken from these only.
    for (int j = 0; j < m.N; ++j) {
        WalkLine(
            m.N, [&](int i) { return m.at(i, j); }, h.vertical, &h.white);
    }
    return h;
}

// The measures from their definitions, written out over the histograms.
std::vector<double> BruteMeasures(const kov::RqaHistograms& h, int N, int lmin, int vmin) {
    // Gathers the sums for one histogram: all counts the points in lines of any length, lines and
    // points only those of at least from. One line of length 1 and two of length 3 with from = 2
    // give lines = 2, points = 6 and all = 7, so the share is 6/7 and the mean length 3.
    const auto sums = [](const std::vector<std::int64_t>& P, int from, double& lines,
                         double& points, double& all, double& longest, double& entropy) {
        lines = points = all = longest = entropy = 0.0;
        for (std::size_t l = 1; l < P.size(); ++l) {
            all += static_cast<double>(l * P[l]);
            // Lengths rise through the loop, so the last one with a line is the longest.
            longest = P[l] > 0 ? static_cast<double>(l) : longest;
            if (static_cast<int>(l) >= from) {
                lines += static_cast<double>(P[l]);
                points += static_cast<double>(l * P[l]);
            }
        }
        // The entropy needs its own loop because it divides by lines, which is complete only after
        // the first. Empty lengths are skipped, as the logarithm of 0 is not finite.
        for (std::size_t l = static_cast<std::size_t>(from); l < P.size(); ++l) {
            if (P[l] > 0) {
                entropy -= P[l] / lines * std::log(P[l] / lines);
            }
        }
        entropy = lines > 0 ? entropy : NAN;
    };
    double dl, dp, da, dmax, de, vl, vp, va, vmax, ve, wl, wp, wa, wmax, we;
    sums(h.diagonal, lmin, dl, dp, da, dmax, de);
    sums(h.vertical, vmin, vl, vp, va, vmax, ve);
    // White lines have no minimum length, so they are counted from 1.
    sums(h.white, 1, wl, wp, wa, wmax, we);
    const auto share = [](double a, double b) { return b > 0 ? a / b : NAN; };
    // The order must match Values() and the names in ExpectSameMeasures(), which pair the numbers
    // by position. Each recurrence lies in exactly one vertical run, so va is the number of
    // recurrences in the matrix.
    return {va / (double(N) * N), share(dp, da), share(dp, dl), dmax, 1.0 / dmax,   de,
            share(vp, va),        share(vp, vl), vmax,          we,   share(wp, wl)};
}

std::vector<double> Values(const kov::RqaMeasures& m) {
    return {m.RR, m.DET, m.L, m.L_max, m.DIV, m.ENTR, m.LAM, m.TT, m.V_max, m.RTE, m.MRT};
}

void ExpectSameMeasures(const std::vector<double>& got, const std::vector<double>& want) {
    static const char* names[] = {"RR",  "DET", "L",     "L_max", "DIV", "ENTR",
                                  "LAM", "TT",  "V_max", "RTE",   "MRT"};
    for (std::size_t k = 0; k < want.size(); ++k) {
        // NaN means that a measure has no lines to rest on. It never compares as near to anything,
        // so it is tested apart.
        if (std::isnan(want[k])) {
            EXPECT_TRUE(std::isnan(got[k])) << names[k];
        } else {
            // The tolerance is relative for values above 1 and absolute below, so long mean
            // lengths and small rates are both compared sensibly.
            EXPECT_NEAR(got[k], want[k], 1e-12 * std::max(1.0, std::fabs(want[k]))) << names[k];
        }
    }
}

// A radius halfway between the distances at share q and the next, so that rounding in the
// comparison cannot move a pair across it.
double QuantileRadius(const std::vector<double>& a, const std::vector<double>& b, int delay,
                      int dim, Norm norm, double q) {
    // Counts the vectors as BruteMatrix does, so the share refers to the cells of the same matrix,
    // before the window is taken out.
    const std::size_t n = std::min(a.size(), b.size()) - (dim - 1) * delay;
    std::vector<double> d;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            d.push_back(Distance(a, i, b, j, delay, dim, norm));
        }
    }
    std::sort(d.begin(), d.end());
    // q must stay clear of 1, as the entry after k is read too.
    const auto k = static_cast<std::size_t>(q * static_cast<double>(d.size()));
    return 0.5 * (d[k] + d[k + 1]);
}

// One setting for the reference comparison. W is the Theiler window, and y stays empty for a self
// matrix.
struct Case {
    std::string name;
    std::vector<double> x;
    std::vector<double> y;
    RqaMatrix kind;
    Norm norm;
    int W;
    int delay;
    int dim;
    int lmin;
};

// The series are short because the reference compares all pairs of vectors and stores the whole
// matrix. The names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
std::vector<Case> Cases() {
    const int n = 160;
    const std::vector<double> henon = kov::test::HenonX(n);
    const std::vector<double> sine = Sine(n);
    return {
        {"logistic_max_W1", Logistic(n), {}, RqaMatrix::Self, Norm::Maximum, 1, 1, 2, 2},
        {"logistic_euclid_W0", Logistic(n), {}, RqaMatrix::Self, Norm::Euclidean, 0, 1, 2, 2},
        {"henon_euclid_W3", henon, {}, RqaMatrix::Self, Norm::Euclidean, 3, 1, 3, 3},
        {"sine_max_W5", sine, {}, RqaMatrix::Self, Norm::Maximum, 5, 5, 2, 2},
        {"sine_euclid_W1", sine, {}, RqaMatrix::Self, Norm::Euclidean, 1, 3, 3, 4},
        {"noise_max_W1", Noise(n), {}, RqaMatrix::Self, Norm::Maximum, 1, 1, 3, 2},
        {"noise_euclid_W0", Noise(n), {}, RqaMatrix::Self, Norm::Euclidean, 0, 2, 1, 2},
        {"cross_sine_max_W0", sine, Sum(Sine(n, 0.1, 0.3), Noise(n), 0.1), RqaMatrix::Cross,
         Norm::Maximum, 0, 5, 2, 2},
        {"cross_logistic_euclid_W2", Logistic(n), Sum(henon, Logistic(n, 3.9), 0.5),
         RqaMatrix::Cross, Norm::Euclidean, 2, 1, 2, 2},
        {"joint_sine_logistic_max_W1", sine, Logistic(n), RqaMatrix::Joint, Norm::Maximum, 1, 2, 2,
         2},
        {"joint_henon_noise_euclid_W0", henon, Sum(henon, Noise(n), 0.2), RqaMatrix::Joint,
         Norm::Euclidean, 0, 1, 2, 2},
    };
}

class RqaReference : public testing::TestWithParam<Case> {};

TEST_P(RqaReference, EveryMeasureAndHistogramMatchesTheWholeMatrix) {
    const Case& c = GetParam();
    // The radius lets in about a tenth of the pairs, which leaves both black and white runs to
    // compare. A cross matrix takes it from the distances between the two series.
    std::vector<double> eps{
        QuantileRadius(c.x, c.kind == RqaMatrix::Cross ? c.y : c.x, c.delay, c.dim, c.norm, 0.1)};
    // A given radius holds for both series of a joint matrix.
    if (c.kind == RqaMatrix::Joint) {
        eps.push_back(eps[0]);
    }
    kov::RqaParams p;
    p.delay = c.delay;
    p.dim = c.dim;
    p.norm = c.norm;
    p.theiler = c.W;
    p.lmin = c.lmin;
    p.vmin = 3;
    p.radius = eps[0];
    const Matrix m = BruteMatrix(c.x, c.y, c.kind, c.delay, c.dim, c.norm, eps, c.W);
    const kov::RqaHistograms want = BruteHistograms(m);
    // The histograms are integer counts, so they must be identical for one thread and for four.
    // The measures are compared within rounding.
    for (unsigned threads : {1u, 4u}) {
        p.threads = threads;
        const std::optional<kov::RqaResult> r = kov::CalcRqa(c.x, c.y, c.kind, p, {}, {});
        ASSERT_TRUE(r && r->refusal.empty()) << r->refusal;
        ASSERT_EQ(r->N, m.N);
        EXPECT_EQ(r->histograms.diagonal, want.diagonal) << threads << " threads";
        EXPECT_EQ(r->histograms.vertical, want.vertical) << threads << " threads";
        EXPECT_EQ(r->histograms.white, want.white) << threads << " threads";
        ExpectSameMeasures(Values(r->measures), BruteMeasures(want, m.N, p.lmin, p.vmin));
    }
    // Guards the case itself: a matrix without recurrences would make the comparisons above say
    // little.
    EXPECT_GT(BruteMeasures(want, m.N, p.lmin, p.vmin)[0], 0.0);
}

INSTANTIATE_TEST_SUITE_P(Series, RqaReference, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// --rate selects the radius exactly: RR is the closest to the rate any radius gives (distances
// tie in the maximum norm, whose vectors share components), and within 1/N^2 of it where the
// distances do not tie.
TEST(RqaRadius, RateIsMetAsCloselyAsAnyRadiusAllows) {
    const std::vector<double> x = Logistic(400);
    const std::vector<double> y = Sum(Noise(400), Sine(400), 0.5);
    const double rate = 0.05;
    for (auto [kind, norm, W] : {std::tuple{RqaMatrix::Self, Norm::Maximum, 1},
                                 std::tuple{RqaMatrix::Self, Norm::Euclidean, 0},
                                 std::tuple{RqaMatrix::Self, Norm::Euclidean, 7},
                                 std::tuple{RqaMatrix::Cross, Norm::Euclidean, 0},
                                 std::tuple{RqaMatrix::Cross, Norm::Maximum, 3}}) {
        kov::RqaParams p;
        p.dim = 3;
        p.norm = norm;
        p.theiler = W;
        p.radiusMode = kov::RqaRadius::Rate;
        p.radius = rate;
        const std::optional<kov::RqaResult> r = kov::CalcRqa(x, y, kind, p, {}, {});
        ASSERT_TRUE(r && r->refusal.empty());
        // RR is a share of all N * N cells, so the window counts in the divisor although its pairs
        // are never recurrences.
        const double n2 = static_cast<double>(r->N) * static_cast<double>(r->N);
        std::vector<double> d;
        for (int i = 0; i < r->N; ++i) {
            for (int j = 0; j < r->N; ++j) {
                if (std::abs(i - j) >= W) {
                    d.push_back(Distance(x, i, kind == RqaMatrix::Self ? x : y, j, 1, 3, norm));
                }
            }
        }
        std::sort(d.begin(), d.end());
        // The search starts from a radius below all distances, which gives RR = 0.
        double best = std::fabs(0.0 - rate);
        for (std::size_t k = 0; k < d.size(); ++k) {
            // A radius cannot split equal distances, so only the last of a tied group is a
            // possible cut: 1, 2, 2, 3 allow 1, 3 or 4 recurrences, but not 2.
            if (k + 1 == d.size() || d[k + 1] > d[k]) {
                best = std::min(best, std::fabs(static_cast<double>(k + 1) / n2 - rate));
            }
        }
        const std::string at = std::to_string(int(kind)) + " W " + std::to_string(W);
        EXPECT_LE(std::fabs(r->measures.RR - rate), best + 1e-15) << at;
        if (norm == Norm::Euclidean) {
            // In a self matrix a pair and its mirror image come in together, so RR moves in steps
            // of 2/N^2 and the nearest step is at most 1/N^2 away. A cross matrix has steps of
            // 1/N^2.
            EXPECT_LE(std::fabs(r->measures.RR - rate), 1.0 / n2) << at;
        }
    }
}

// Ranges the first histogram cannot split: a far outlier crowds every other distance into its
// first bin, and a two-valued series ties half its 4.5 million pairs at 1, more than are ever
// sorted, so RR falls back to 0.5 (d < 1). RR is still the closest to the rate that a radius
// gives.
TEST(RqaRadius, RateSelectionNarrowsCrowdedAndTiedDistances) {
    std::vector<double> outlier = Noise(2200);
    outlier[1000] = 1e6;
    std::vector<double> twoValued = Noise(3000, 11);
    for (double& v : twoValued) {
        v = v < 0.5 ? 0.0 : 1.0;
    }
    // For the two-valued series the choice is between RR near 0.5, with a radius below 1, and
    // nearly 1. The rate of 0.7 is closer to the first.
    for (auto [series, rate] : {std::pair{&outlier, 0.05}, std::pair{&twoValued, 0.7}}) {
        kov::RqaParams p;
        p.radiusMode = kov::RqaRadius::Rate;
        p.radius = rate;
        const std::optional<kov::RqaResult> r =
            kov::CalcRqa(*series, {}, RqaMatrix::Self, p, {}, {});
        ASSERT_TRUE(r && r->refusal.empty());
        std::vector<double> d;
        for (std::size_t i = 0; i < series->size(); ++i) {
            // Starting after i leaves out the main diagonal and visits each pair once, which is
            // why the count is doubled when RR is formed below.
            for (std::size_t j = i + 1; j < series->size(); ++j) {
                d.push_back(std::fabs((*series)[i] - (*series)[j]));
            }
        }
        std::sort(d.begin(), d.end());
        const double n2 = static_cast<double>(r->N) * static_cast<double>(r->N);
        double best = 1.0;
        for (std::size_t k = 0; k < d.size(); ++k) {
            if (k + 1 == d.size() || d[k + 1] > d[k]) {
                best = std::min(best, std::fabs(2.0 * static_cast<double>(k + 1) / n2 - rate));
            }
        }
        EXPECT_LE(std::fabs(r->measures.RR - rate), best + 1e-15) << rate;
    }
}

// Both series of a joint matrix get their own radius at the rate, so the joint RR is lower.
TEST(RqaRadius, JointRateChoosesOneRadiusPerSeries) {
    const std::vector<double> x = Sine(300);
    const std::vector<double> y = Sum(Noise(300), Sine(300), 3.0);
    kov::RqaParams p;
    p.delay = 4;
    p.dim = 2;
    p.radiusMode = kov::RqaRadius::Rate;
    p.radius = 0.1;
    const std::optional<kov::RqaResult> joint = kov::CalcRqa(x, y, RqaMatrix::Joint, p, {}, {});
    ASSERT_TRUE(joint && joint->refusal.empty());
    ASSERT_EQ(joint->radius.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        kov::RqaParams alone = p;
        const std::optional<kov::RqaResult> r =
            kov::CalcRqa(k == 0 ? x : y, {}, RqaMatrix::Self, alone, {}, {});
        // The radii must be exactly those that each series gets alone, so the selection for one
        // does not depend on the other.
        EXPECT_EQ(r->radius[0], joint->radius[k]);
    }
    // A joint recurrence has to be one in both matrices, so the joint rate cannot exceed that of
    // either series.
    EXPECT_LT(joint->measures.RR, 0.1);
}

// The fraction is of the largest distance between two vectors: 1 makes every pair outside the
// window a recurrence, and every point lies on a diagonal line but the two corners (lines of
// length 1, cut by the edge).
TEST(RqaRadius, FractionOfTheLargestDistance) {
    const std::vector<double> x = kov::test::HenonX(200);
    for (Norm norm : {Norm::Maximum, Norm::Euclidean}) {
        double largest = 0.0;
        // Dimension 2 with delay 1 makes the last value the second component of the last vector,
        // so 200 values give 199 vectors.
        for (std::size_t i = 0; i + 1 < x.size(); ++i) {
            for (std::size_t j = 0; j + 1 < x.size(); ++j) {
                largest = std::max(largest, Distance(x, i, x, j, 1, 2, norm));
            }
        }
        kov::RqaParams p;
        p.dim = 2;
        p.norm = norm;
        p.radiusMode = kov::RqaRadius::Fraction;
        p.radius = 0.25;
        const std::optional<kov::RqaResult> r = kov::CalcRqa(x, {}, RqaMatrix::Self, p, {}, {});
        EXPECT_DOUBLE_EQ(r->radius[0], 0.25 * largest);
        p.radius = 1.0;
        const std::optional<kov::RqaResult> all = kov::CalcRqa(x, {}, RqaMatrix::Self, p, {}, {});
        const double N = static_cast<double>(all->N);
        // Only the main diagonal is missing: for N = 199 that leaves 39402 of 39601 cells.
        EXPECT_DOUBLE_EQ(all->measures.RR, (N * N - N) / (N * N));
        // The two corner cells are lines of length 1, too short to count, so 2 of the N * N - N
        // recurrences are lost.
        EXPECT_DOUBLE_EQ(all->measures.DET, 1.0 - 2.0 / (N * N - N));
    }
}

TEST(RqaRadius, RefusesWhatCannotBeQuantified) {
    const std::vector<double> x = Sine(50);
    kov::RqaParams p;
    p.radius = 0.1;
    const auto refusal = [&](const kov::RqaParams& q, RqaMatrix kind = RqaMatrix::Self) {
        return kov::CalcRqa(x, {}, kind, q, {}, {})->refusal;
    };
    // The unchanged settings must be accepted, otherwise the refusals below would not show that
    // the changed field causes them.
    EXPECT_TRUE(refusal(p).empty());
    // A cross matrix needs a second series, and the one passed here is empty.
    EXPECT_FALSE(refusal(p, RqaMatrix::Cross).empty());
    // The plus sign turns each lambda into a plain function pointer, so the list has a single
    // element type. A window of 50 covers all pairs of the 50 values, as their indexes differ by
    // at most 49.
    for (auto change :
         {+[](kov::RqaParams& q) { q.dim = 0; }, +[](kov::RqaParams& q) { q.theiler = 50; },
          +[](kov::RqaParams& q) { q.lmin = 0; }, +[](kov::RqaParams& q) { q.radius = -1.0; },
          +[](kov::RqaParams& q) {
              q.radiusMode = kov::RqaRadius::Rate;
              q.radius = 1.5;
          }}) {
        kov::RqaParams q = p;
        change(q);
        EXPECT_FALSE(refusal(q).empty());
    }
}

TEST(RqaRadius, AStoppedRunGivesNothingAndProgressEndsAtOneHundred) {
    const std::vector<double> x = Logistic(600);
    kov::RqaParams p;
    p.radiusMode = kov::RqaRadius::Rate;
    p.radius = 0.05;
    std::stop_source stopped;
    stopped.request_stop();
    // A stopped run returns an empty optional, unlike a refusal, which returns a result with a
    // message.
    EXPECT_FALSE(kov::CalcRqa(x, {}, RqaMatrix::Self, p, {}, stopped.get_token()));
    std::vector<int> seen;
    // Without a request to stop, the same settings must give a result and report progress that
    // never goes back.
    ASSERT_TRUE(kov::CalcRqa(x, {}, RqaMatrix::Self, p, [&](int v) { seen.push_back(v); }, {}));
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
}

// ---- Known behaviour at RR 5 %. ----

kov::RqaMeasures AtRate(const std::vector<double>& x, int delay, int dim, double rate = 0.05) {
    kov::RqaParams p;
    p.delay = delay;
    p.dim = dim;
    p.radiusMode = kov::RqaRadius::Rate;
    p.radius = rate;
    // No stop is requested, so a result is returned and can be read directly.
    return kov::CalcRqa(x, {}, RqaMatrix::Self, p, {}, {})->measures;
}

TEST(RqaKnownBehaviour, PeriodicChaoticAndRandomSeries) {
    struct Row {
        const char* name;
        std::vector<double> x;
        int delay;
        int dim;
        double detLow;
        double detHigh;
    };
    // These two set the bounds for the logistic map below: its DET has to lie strictly between
    // that of noise and that of a sine.
    const kov::RqaMeasures noise = AtRate(Noise(1500), 1, 1);
    const kov::RqaMeasures sine = AtRate(Sine(1500), 5, 2);
    for (const Row& row :
         {Row{"sine", Sine(1500), 5, 2, 0.95, 1.0}, Row{"noise", Noise(1500), 1, 1, 0.0, 0.2},
          Row{"logistic r=4", Logistic(1500), 1, 1, noise.DET, sine.DET}}) {
        const double det = AtRate(row.x, row.delay, row.dim).DET;
        EXPECT_GT(det, row.detLow) << row.name;
        EXPECT_LT(det, row.detHigh) << row.name;
    }
    // The diagonal lines of a sine run the length of the matrix, so L grows with N.
    EXPECT_LT(AtRate(Sine(500), 5, 2).L, AtRate(Sine(1000), 5, 2).L);
    EXPECT_LT(AtRate(Sine(1000), 5, 2).L, sine.L);
}

// A sine that turns into the logistic map halfway: the windowed DET drops within one window of
// the switch and stays up before it.
TEST(RqaKnownBehaviour, WindowedDetDropsAtThePeriodicToChaoticSwitch) {
    const int half = 2000;
    std::vector<double> x = Sine(half, 0.2);
    for (double v : Logistic(half)) {
        // Stretches the map from [0, 1] to [-1, 1], the range of the sine, so the one fixed radius
        // of 0.1 means the same in both halves.
        x.push_back(2.0 * v - 1.0);
    }
    kov::RqaParams p;
    p.delay = 3;
    p.dim = 2;
    p.radius = 0.1;
    const int window = 300;
    const std::optional<kov::RqaWindowResult> r =
        kov::CalcWindowedRqa(x, {}, RqaMatrix::Self, p, window, 50, {}, {});
    ASSERT_TRUE(r && r->refusal.empty());
    // Dimension 2 with delay 3 gives 4000 - 3 = 3997 vectors. Windows of 300 vectors every 50 make
    // (3997 - 300) / 50 + 1 = 74, the division rounding down.
    ASSERT_EQ(r->centre.size(), std::size_t((x.size() - 3 - window) / 50 + 1));
    const double before = r->measures.front().DET;
    const double after = r->measures.back().DET;
    // Without a clear gap between the first and last window, the level halfway between them would
    // not mark the switch.
    ASSERT_GT(before - after, 0.2);
    const double middle = 0.5 * (before + after);
    std::size_t drop = 0;
    // The first window is above the middle, so this stops at the first one that has fallen to it,
    // or at the end if none has.
    while (drop < r->centre.size() && r->measures[drop].DET > middle) {
        ++drop;
    }
    ASSERT_LT(drop, r->centre.size());
    EXPECT_LT(std::fabs(r->centre[drop] - half), window);

    // Each window is the sub-matrix of its own vectors.
    kov::RqaParams one = p;
    // Window 30 starts at vector 1500. Its 300 vectors need 303 values, because the second
    // component of the last one lies 3 values further on.
    const std::vector<double> piece(x.begin() + 50 * 30, x.begin() + 50 * 30 + window + 3);
    const std::optional<kov::RqaResult> alone =
        kov::CalcRqa(piece, {}, RqaMatrix::Self, one, {}, {});
    ExpectSameMeasures(Values(r->measures[30]), Values(alone->measures));
}

// Pictures in time-lag form, written row by row ('.' a recurrence, '#' none); row 0 is lag 0.
TEST(RqaPicture, RrAndDetAlongTheRowsOfTheLags) {
    // Row 0 is left out of both numbers, so RR is a share of the 8 cells in the other two rows. In
    // the third picture runs of 2 and 3 give 5/8, all in lines; in the last, runs of 1 and 2 give
    // 3/8, and 2 of those 3 points lie in a line.
    const struct {
        const char* what;
        std::vector<std::string> rows;
        double RR;
        double DET;
    } cases[] = {
        {"lag 0 is left out", {"....", "####", "####"}, 0.0, std::nan("")},
        {"lone points", {"####", ".#.#", "#.#."}, 0.5, 0.0},
        {"runs cut by the edges count", {"####", "..##", "#..."}, 5.0 / 8.0, 1.0},
        {"a run of lmin - 1 is no line", {"####", ".#..", "####"}, 3.0 / 8.0, 2.0 / 3.0},
    };
    for (const auto& c : cases) {
        const int width = static_cast<int>(c.rows[0].size());
        const int height = static_cast<int>(c.rows.size());
        std::vector<std::uint8_t> pels;
        for (const std::string& row : c.rows) {
            for (char pel : row) {
                // Index 0 marks a recurrence; 17 is just some other index.
                pels.push_back(pel == '.' ? 0 : 17);
            }
        }
        const kov::RqaPictureMeasures m = kov::RqaOfLagPicture(pels, width, height, 2);
        EXPECT_DOUBLE_EQ(m.RR, c.RR) << c.what;
        // Without recurrences DET has no divisor, so NaN is expected and must be tested by itself.
        if (std::isnan(c.DET)) {
            EXPECT_TRUE(std::isnan(m.DET)) << c.what;
        } else {
            EXPECT_DOUBLE_EQ(m.DET, c.DET) << c.what;
        }
    }
    // A picture smaller than its size, or of lag 0 only, has nothing to count.
    const std::vector<std::uint8_t> short_(5, 0);
    // A picture of 3 by 2 needs 6 cells and has 5. In the second call the 5 cells suffice, but
    // they are all lag 0.
    EXPECT_TRUE(std::isnan(kov::RqaOfLagPicture(short_, 3, 2, 2).RR));
    EXPECT_TRUE(std::isnan(kov::RqaOfLagPicture(short_, 5, 1, 2).RR));
}

}  // namespace
