#include "rqa.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>

#include "work_share.h"

namespace kov {

namespace {

constexpr std::int64_t kBlock = 2048;          // distances computed per buffer
constexpr std::int64_t kBins = 1 << 16;        // bins of one selection histogram
constexpr std::int64_t kCollectCap = 1 << 21;  // distances gathered to select the last step
constexpr int kMaxLevels = 6;                  // histogram refinements before giving up on ties

// Delay vectors v_i = (x_i, x_(i+delay), ...) of one column, i = 0 ... count-1.
struct Vectors {
    const double* x = nullptr;
    int delay = 1;
    int dim = 1;
    std::int64_t count = 0;
};

// One factor of the matrix: [d(a_i, b_j) <= threshold], the distance in the compare scale
// (squared for the Euclidean norm).
struct Layer {
    Vectors a;
    Vectors b;
    double threshold = 0.0;
};

// out[i] = d(a_(ia+i), b_(ib+i)) when Moving, else d(a_(ia+i), b_ib), i < n. Components are
// taken in order, so every pair gets the same bits whichever pass computes it.
template <bool Moving, bool Euclid>
void distancesOf(const Vectors& a, std::int64_t ia, const Vectors& b, std::int64_t ib,
                 std::int64_t n, double* out) {
    for (int k = 0; k < a.dim; ++k) {
        const double* pa = a.x + ia + static_cast<std::int64_t>(k) * a.delay;
        const double* pb = b.x + ib + static_cast<std::int64_t>(k) * b.delay;
        for (std::int64_t i = 0; i < n; ++i) {
            const double diff = pa[i] - pb[Moving ? i : 0];
            const double term = Euclid ? diff * diff : std::fabs(diff);
            out[i] = k == 0 ? term : Euclid ? out[i] + term : std::max(out[i], term);
        }
    }
}

void distances(Norm norm, bool moving, const Vectors& a, std::int64_t ia, const Vectors& b,
               std::int64_t ib, std::int64_t n, double* out) {
    const bool euclid = norm == Norm::Euclidean;
    if (moving) {
        euclid ? distancesOf<true, true>(a, ia, b, ib, n, out)
               : distancesOf<true, false>(a, ia, b, ib, n, out);
    } else {
        euclid ? distancesOf<false, true>(a, ia, b, ib, n, out)
               : distancesOf<false, false>(a, ia, b, ib, n, out);
    }
}

// A stretch [first, last) of rows in one column.
struct Segment {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// The rows i of column j outside the Theiler window |i - j| < W; with `upper` only i < j
// (the upper triangle, which holds every pair of a symmetric matrix once).
int segmentsOf(std::int64_t j, std::int64_t N, int W, bool upper, std::array<Segment, 2>& out) {
    if (upper) {
        out[0] = {0, std::max<std::int64_t>(0, j - std::max(W, 1) + 1)};
        return out[0].last > 0 ? 1 : 0;
    }
    if (W == 0) {
        out[0] = {0, N};
        return 1;
    }
    int n = 0;
    if (j - W + 1 > 0) {
        out[n++] = {0, j - W + 1};
    }
    if (j + W < N) {
        out[n++] = {j + W, N};
    }
    return n;
}

// A share [from, to] of the whole run's progress, reported by the first worker.
struct Stage {
    const RqaProgress* progress = nullptr;
    double from = 0.0;
    double to = 100.0;
};

// Hands items 0 ... items-1 out in chunks to one worker per state (the first on the calling
// thread). False when stopped.
template <class State, class Visit>
bool runParallel(std::int64_t items, std::int64_t chunk, std::vector<State>& states,
                 const Stage& stage, const std::stop_token& stop, Visit visit) {
    std::atomic<std::int64_t> next{0};
    std::atomic<std::int64_t> done{0};
    int shown = -1;
    const auto report = [&](std::int64_t total) {
        const int percent = static_cast<int>(stage.from + (stage.to - stage.from) *
                                                              static_cast<double>(total) / items);
        if (stage.progress && *stage.progress && percent > shown) {
            shown = percent;
            (*stage.progress)(percent);
        }
    };
    const auto work = [&](State& s, bool reports) {
        while (!stop.stop_requested()) {
            const std::int64_t first = next.fetch_add(chunk);
            if (first >= items) {
                return;
            }
            const std::int64_t last = std::min(items, first + chunk);
            for (std::int64_t t = first; t < last; ++t) {
                visit(s, t);
            }
            const std::int64_t total = done += last - first;
            if (reports) {
                report(total);
            }
        }
    };
    RunOnWorkers(static_cast<unsigned>(states.size()),
                 [&](unsigned t) { work(states[t], t == 0); });
    // The helpers may have taken the last chunks.
    report(done);
    return !stop.stop_requested();
}

// Calls use(state, d, n) for blocks of the distances of `layer` over the pairs that choose its
// threshold: the upper triangle of a self matrix, else every pair, both outside the window W.
template <class State, class Use>
bool forRegionDistances(const Layer& layer, bool upper, int W, std::vector<State>& states,
                        const Stage& stage, const std::stop_token& stop, Norm norm, Use use) {
    const std::int64_t N = layer.b.count;
    return runParallel(N, 16, states, stage, stop, [&](State& s, std::int64_t j) {
        std::array<Segment, 2> seg;
        const int n = segmentsOf(j, N, W, upper, seg);
        s.dist.resize(kBlock);
        for (int k = 0; k < n; ++k) {
            for (std::int64_t i = seg[k].first; i < seg[k].last; i += kBlock) {
                const std::int64_t len = std::min(kBlock, seg[k].last - i);
                distances(norm, false, layer.a, i, layer.b, j, len, s.dist.data());
                use(s, s.dist.data(), len);
            }
        }
    });
}

std::int64_t regionPairs(std::int64_t N, int W, bool upper) {
    std::int64_t pairs = 0;
    std::array<Segment, 2> seg;
    for (std::int64_t j = 0; j < N; ++j) {
        const int n = segmentsOf(j, N, W, upper, seg);
        for (int k = 0; k < n; ++k) {
            pairs += seg[k].last - seg[k].first;
        }
    }
    return pairs;
}

// Largest distance over every pair of the layer, in the compare scale.
std::optional<double> largestDistance(const Layer& layer, bool upper, unsigned threads,
                                      const Stage& stage, const std::stop_token& stop, Norm norm) {
    struct State {
        std::vector<double> dist;
        double largest = 0.0;
    };
    std::vector<State> states(WorkerCount(threads, layer.b.count));
    if (!forRegionDistances(layer, upper, upper ? 1 : 0, states, stage, stop, norm,
                            [](State& s, const double* d, std::int64_t n) {
                                s.largest = std::max(s.largest, *std::max_element(d, d + n));
                            })) {
        return std::nullopt;
    }
    double largest = 0.0;
    for (const State& s : states) {
        largest = std::max(largest, s.largest);
    }
    return largest;
}

// Distances are narrowed by histograms: level k keeps those falling into bin `bin` of
// `kBins` bins of width 1 / scale from lo. The bin index never decreases with the distance,
// so each level keeps an interval of values.
struct HistLevel {
    double lo = 0.0;
    double scale = 1.0;
    std::int64_t bin = 0;

    std::int64_t binOf(double d) const {
        const double t = (d - lo) * scale;
        return t <= 0.0                              ? 0
               : t >= static_cast<double>(kBins - 1) ? kBins - 1
                                                     : static_cast<std::int64_t>(t);
    }
};

bool inChain(double d, const std::vector<HistLevel>& chain) {
    for (const HistLevel& l : chain) {
        if (l.binOf(d) != l.bin) {
            return false;
        }
    }
    return true;
}

// A bound on every distance between the vectors of a and b, in the compare scale.
double distanceBound(const Layer& layer, Norm norm) {
    double bound = 0.0;
    for (int k = 0; k < layer.a.dim; ++k) {
        const auto range = [k](const Vectors& v) {
            const double* p = v.x + static_cast<std::int64_t>(k) * v.delay;
            return std::minmax_element(p, p + v.count);
        };
        const auto [amin, amax] = range(layer.a);
        const auto [bmin, bmax] = range(layer.b);
        const double side = std::max(*amax - *bmin, *bmax - *amin);
        bound = norm == Norm::Euclidean ? bound + side * side : std::max(bound, side);
    }
    return bound;
}

// The threshold that lets the rank-th smallest (from 1) distance of the layer's selection pairs
// through, found exactly by histogram passes that narrow the range until the few distances
// left can be sorted.
std::optional<double> selectDistance(const Layer& layer, bool upper, int W, std::int64_t rank,
                                     unsigned threads, const Stage& stage,
                                     const std::stop_token& stop, Norm norm) {
    const unsigned workers = WorkerCount(threads, layer.b.count);
    const double bound = distanceBound(layer, norm);
    if (!(bound > 0.0)) {
        return 0.0;
    }
    std::vector<HistLevel> chain;
    HistLevel level{0.0, static_cast<double>(kBins) / bound, 0};
    double share = 0.5;
    std::int64_t lastCount = 0;
    Stage pass{stage.progress, stage.from, stage.from + (stage.to - stage.from) * share};
    for (int depth = 0;; ++depth) {
        struct Counts {
            std::vector<double> dist;
            std::vector<std::int64_t> bins = std::vector<std::int64_t>(kBins, 0);
        };
        std::vector<Counts> counts(workers);
        if (!forRegionDistances(layer, upper, W, counts, pass, stop, norm,
                                [&](Counts& s, const double* d, std::int64_t n) {
                                    for (std::int64_t i = 0; i < n; ++i) {
                                        if (inChain(d[i], chain)) {
                                            ++s.bins[static_cast<std::size_t>(level.binOf(d[i]))];
                                        }
                                    }
                                })) {
            return std::nullopt;
        }
        std::int64_t below = 0;
        std::int64_t inBin = 0;
        for (std::int64_t b = 0; b < kBins; ++b) {
            inBin = 0;
            for (const Counts& c : counts) {
                inBin += c.bins[static_cast<std::size_t>(b)];
            }
            if (below + inBin >= rank) {
                level.bin = b;
                break;
            }
            below += inBin;
        }
        rank -= below;
        lastCount = inBin;
        chain.push_back(level);
        share /= 2.0;
        pass = {stage.progress, pass.to, pass.to + (stage.to - stage.from) * share};
        if (inBin <= kCollectCap || depth + 1 == kMaxLevels) {
            break;
        }
        level = {level.lo + static_cast<double>(level.bin) / level.scale,
                 level.scale * static_cast<double>(kBins), 0};
    }
    // The last bin's distances: sorted when few, else (ties beyond the histogram's
    // resolution) its largest one stands for them all.
    const bool collect = lastCount <= kCollectCap;
    struct Kept {
        std::vector<double> dist;
        std::vector<double> values;
        double smallest = std::numeric_limits<double>::infinity();
        double largest = -std::numeric_limits<double>::infinity();
    };
    std::vector<Kept> kept(workers);
    if (!forRegionDistances(layer, upper, W, kept, pass, stop, norm,
                            [&](Kept& s, const double* d, std::int64_t n) {
                                for (std::int64_t i = 0; i < n; ++i) {
                                    if (inChain(d[i], chain)) {
                                        s.smallest = std::min(s.smallest, d[i]);
                                        s.largest = std::max(s.largest, d[i]);
                                        if (collect) {
                                            s.values.push_back(d[i]);
                                        }
                                    }
                                }
                            })) {
        return std::nullopt;
    }
    std::vector<double> values;
    double smallest = std::numeric_limits<double>::infinity();
    double largest = -std::numeric_limits<double>::infinity();
    for (Kept& k : kept) {
        smallest = std::min(smallest, k.smallest);
        largest = std::max(largest, k.largest);
        values.insert(values.end(), k.values.begin(), k.values.end());
    }
    // v and how many of the bin's distances lie below it and up to it.
    double v = largest;
    std::int64_t below = smallest == largest ? 0 : rank;
    std::int64_t upTo = smallest == largest ? lastCount : rank;
    if (collect) {
        const auto nth = values.begin() + (rank - 1);
        std::nth_element(values.begin(), nth, values.end());
        v = *nth;
        below = std::count_if(values.begin(), values.end(), [v](double d) { return d < v; });
        upTo = std::count_if(values.begin(), values.end(), [v](double d) { return d <= v; });
    }
    // Tied distances (shared components make them common in the maximum norm) move RR in
    // steps: take whichever of d <= v and d < v comes closer to the rank; pairs at distance 0
    // always recur.
    return v > 0.0 && rank - below < upTo - rank
               ? std::nextafter(v, -std::numeric_limits<double>::infinity())
               : v;
}

// The layer's threshold in the compare scale and epsilon in data units.
struct Threshold {
    double compare = 0.0;
    double radius = 0.0;
};

std::optional<Threshold> chooseThreshold(const Layer& layer, bool self, const RqaParams& p,
                                         const Stage& stage, const std::stop_token& stop) {
    const bool euclid = p.norm == Norm::Euclidean;
    const auto fromRadius = [euclid](double e) { return Threshold{euclid ? e * e : e, e}; };
    if (p.radiusMode == RqaRadius::Given) {
        return fromRadius(p.radius);
    }
    if (p.radiusMode == RqaRadius::Fraction) {
        const std::optional<double> largest =
            largestDistance(layer, self, p.threads, stage, stop, p.norm);
        if (!largest) {
            return std::nullopt;
        }
        return fromRadius(p.radius * (euclid ? std::sqrt(*largest) : *largest));
    }
    // A self matrix holds each pair twice, and with W = 0 its diagonal of zero distances.
    const std::int64_t N = layer.b.count;
    const double all = static_cast<double>(N) * static_cast<double>(N);
    const double fixed = self && p.theiler == 0 ? static_cast<double>(N) : 0.0;
    const double twice = self ? 2.0 : 1.0;
    const std::int64_t pairs = regionPairs(N, p.theiler, self);
    const std::int64_t rank = std::clamp<std::int64_t>(
        std::llround((p.radius * all - fixed) / twice), 1, std::max<std::int64_t>(pairs, 1));
    const std::optional<double> d =
        selectDistance(layer, self, p.theiler, rank, p.threads, stage, stop, p.norm);
    if (!d) {
        return std::nullopt;
    }
    return Threshold{*d, euclid ? std::sqrt(*d) : *d};
}

// The state of one matrix line fed in pieces.
struct LineState {
    std::int64_t black = 0;
    std::int64_t white = 0;
    bool opened = false;  // a recurrence was met on this line
};

struct LineCounts {
    std::vector<double> dist;
    std::vector<std::uint8_t> flags;
    RqaHistograms h;

    explicit LineCounts(std::int64_t N) : dist(kBlock), flags(kBlock) {
        const auto size = static_cast<std::size_t>(N + 1);
        h.diagonal.assign(size, 0);
        h.vertical.assign(size, 0);
        h.white.assign(size, 0);
    }
};

void feedLine(LineState& s, const std::uint8_t* r, std::int64_t n, std::vector<std::int64_t>& black,
              std::vector<std::int64_t>* white, std::int64_t weight) {
    for (std::int64_t i = 0; i < n; ++i) {
        if (r[i]) {
            if (white && s.white > 0 && s.opened) {
                (*white)[static_cast<std::size_t>(s.white)] += weight;
            }
            s.white = 0;
            ++s.black;
            s.opened = true;
        } else {
            if (s.black > 0) {
                black[static_cast<std::size_t>(s.black)] += weight;
                s.black = 0;
            }
            ++s.white;
        }
    }
}

// A line cut by the matrix edge or the window counts; a white stretch at its end does not.
void endLine(LineState& s, std::vector<std::int64_t>& black, std::int64_t weight) {
    if (s.black > 0) {
        black[static_cast<std::size_t>(s.black)] += weight;
    }
    s = {};
}

// Flags [every layer's distance within its threshold] for n pairs starting at (i, j) (moving
// down a diagonal when `diagonal`, else down column j).
void flagsOf(std::span<const Layer> layers, Norm norm, bool diagonal, std::int64_t i,
             std::int64_t j, std::int64_t n, LineCounts& s) {
    for (std::size_t l = 0; l < layers.size(); ++l) {
        distances(norm, diagonal, layers[l].a, i, layers[l].b, j, n, s.dist.data());
        const double t = layers[l].threshold;
        for (std::int64_t k = 0; k < n; ++k) {
            const auto within = static_cast<std::uint8_t>(s.dist[static_cast<std::size_t>(k)] <= t);
            s.flags[static_cast<std::size_t>(k)] =
                l == 0 ? within
                       : static_cast<std::uint8_t>(s.flags[static_cast<std::size_t>(k)] & within);
        }
    }
}

// The line-length histograms of the matrix: diagonals j - i = d with |d| >= W (a symmetric
// matrix scans d >= W and counts each line off the main diagonal twice), then every column.
std::optional<RqaHistograms> countLines(std::span<const Layer> layers, bool symmetric,
                                        std::int64_t N, int W, Norm norm, unsigned threads,
                                        const Stage& stage, const std::stop_token& stop) {
    std::vector<LineCounts> states;
    const unsigned workers = WorkerCount(threads, N);
    for (unsigned t = 0; t < workers; ++t) {
        states.emplace_back(N);
    }
    // Diagonals d = W ... N-1, and for a cross matrix also -(N-1) ... -max(W, 1).
    const std::int64_t upper = std::max<std::int64_t>(0, N - W);
    const std::int64_t lower = symmetric ? 0 : std::max<std::int64_t>(0, N - std::max(W, 1));
    const auto diagonalOf = [&](std::int64_t t) {
        return t < upper ? W + t : -(N - 1) + (t - upper);
    };
    const double middle = stage.from + (stage.to - stage.from) / 3.0;
    const bool diagonalsDone =
        runParallel(upper + lower, 16, states, {stage.progress, stage.from, middle}, stop,
                    [&](LineCounts& s, std::int64_t t) {
                        const std::int64_t d = diagonalOf(t);
                        const std::int64_t weight = symmetric && d > 0 ? 2 : 1;
                        const std::int64_t first = std::max<std::int64_t>(0, -d);
                        const std::int64_t last = std::min(N, N - d);
                        LineState line;
                        for (std::int64_t i = first; i < last; i += kBlock) {
                            const std::int64_t n = std::min(kBlock, last - i);
                            flagsOf(layers, norm, true, i, i + d, n, s);
                            feedLine(line, s.flags.data(), n, s.h.diagonal, nullptr, weight);
                        }
                        endLine(line, s.h.diagonal, weight);
                    });
    if (!diagonalsDone ||
        !runParallel(N, 16, states, {stage.progress, middle, stage.to}, stop,
                     [&](LineCounts& s, std::int64_t j) {
                         std::array<Segment, 2> seg;
                         const int n = segmentsOf(j, N, W, false, seg);
                         for (int k = 0; k < n; ++k) {
                             LineState line;
                             for (std::int64_t i = seg[k].first; i < seg[k].last; i += kBlock) {
                                 const std::int64_t len = std::min(kBlock, seg[k].last - i);
                                 flagsOf(layers, norm, false, i, j, len, s);
                                 feedLine(line, s.flags.data(), len, s.h.vertical, &s.h.white, 1);
                             }
                             endLine(line, s.h.vertical, 1);
                         }
                     })) {
        return std::nullopt;
    }
    RqaHistograms h = std::move(states[0].h);
    for (std::size_t t = 1; t < states.size(); ++t) {
        for (auto [sum, part] : {std::pair{&h.diagonal, &states[t].h.diagonal},
                                 std::pair{&h.vertical, &states[t].h.vertical},
                                 std::pair{&h.white, &states[t].h.white}}) {
            std::transform(sum->begin(), sum->end(), part->begin(), sum->begin(),
                           std::plus<std::int64_t>());
        }
    }
    return h;
}

// Sums over lengths l >= from of P(l) and of l P(l); the longest length present; the entropy
// of the distribution of lengths l >= from.
struct LineStats {
    double lines = 0.0;
    double points = 0.0;
    double allPoints = 0.0;
    double longest = 0.0;
    double entropy = 0.0;
};

LineStats statsOf(const std::vector<std::int64_t>& P, int from) {
    LineStats s;
    std::int64_t lines = 0;
    std::int64_t points = 0;
    std::int64_t allPoints = 0;
    for (std::size_t l = 1; l < P.size(); ++l) {
        const std::int64_t c = P[l];
        allPoints += static_cast<std::int64_t>(l) * c;
        if (c > 0) {
            s.longest = static_cast<double>(l);
        }
        if (static_cast<std::int64_t>(l) >= from) {
            lines += c;
            points += static_cast<std::int64_t>(l) * c;
        }
    }
    s.lines = static_cast<double>(lines);
    s.points = static_cast<double>(points);
    s.allPoints = static_cast<double>(allPoints);
    s.entropy = lines > 0 ? 0.0 : std::numeric_limits<double>::quiet_NaN();
    for (std::size_t l = static_cast<std::size_t>(std::max(from, 1)); l < P.size(); ++l) {
        if (P[l] > 0) {
            const double p = static_cast<double>(P[l]) / s.lines;
            s.entropy -= p * std::log(p);
        }
    }
    return s;
}

double ratio(double a, double b) {
    return b > 0.0 ? a / b : std::numeric_limits<double>::quiet_NaN();
}

std::string checkInput(std::span<const double> x, std::span<const double> y, RqaMatrix matrix,
                       const RqaParams& p) {
    if (p.delay < 1 || p.dim < 1) {
        return "delay and dimension must be at least 1";
    }
    if (p.theiler < 0 || p.lmin < 1 || p.vmin < 1) {
        return "the Theiler window must not be negative, lmin and vmin at least 1";
    }
    if (!std::isfinite(p.radius) || p.radius < 0.0 ||
        (p.radiusMode == RqaRadius::Rate && !(p.radius > 0.0 && p.radius <= 1.0))) {
        return "the radius and its fraction must not be negative, the rate lies in (0, 1]";
    }
    if (matrix != RqaMatrix::Self && y.empty()) {
        return "cross and joint recurrence need a second series";
    }
    const std::int64_t n =
        DelayVectorCount(static_cast<std::int64_t>(
                             matrix == RqaMatrix::Self ? x.size() : std::min(x.size(), y.size())),
                         p.delay, p.dim);
    if (n < 2 || n <= p.theiler) {
        return "the series is too short for this delay, dimension and Theiler window";
    }
    return {};
}

// The matrix's layers over the first N vectors, thresholds still unset.
std::vector<Layer> layersOf(std::span<const double> x, std::span<const double> y, RqaMatrix matrix,
                            const RqaParams& p, std::int64_t& N) {
    const auto vectorsOf = [&p](std::span<const double> s) {
        return Vectors{s.data(), p.delay, p.dim,
                       DelayVectorCount(static_cast<std::int64_t>(s.size()), p.delay, p.dim)};
    };
    Vectors vx = vectorsOf(x);
    Vectors vy = matrix == RqaMatrix::Self ? vx : vectorsOf(y);
    N = std::min(vx.count, vy.count);
    vx.count = N;
    vy.count = N;
    switch (matrix) {
        case RqaMatrix::Self:
            return {Layer{vx, vx, 0.0}};
        case RqaMatrix::Cross:
            return {Layer{vx, vy, 0.0}};
        case RqaMatrix::Joint:
            break;
    }
    return {Layer{vx, vx, 0.0}, Layer{vy, vy, 0.0}};
}

// Sets each layer's threshold from the whole matrix; the radii in data units, or empty when
// stopped.
std::optional<std::vector<double>> setThresholds(std::vector<Layer>& layers, RqaMatrix matrix,
                                                 const RqaParams& p, const Stage& stage,
                                                 const std::stop_token& stop) {
    std::vector<double> radius;
    const double share = (stage.to - stage.from) / static_cast<double>(layers.size());
    for (std::size_t l = 0; l < layers.size(); ++l) {
        const Stage part{stage.progress, stage.from + share * static_cast<double>(l),
                         stage.from + share * static_cast<double>(l + 1)};
        const std::optional<Threshold> t =
            chooseThreshold(layers[l], matrix != RqaMatrix::Cross, p, part, stop);
        if (!t) {
            return std::nullopt;
        }
        layers[l].threshold = t->compare;
        radius.push_back(t->radius);
    }
    return radius;
}

double selectionShare(const RqaParams& p) { return p.radiusMode == RqaRadius::Given ? 0.0 : 40.0; }

}  // namespace

RqaMeasures RqaFromHistograms(const RqaHistograms& h, std::int64_t N, int lmin, int vmin) {
    const LineStats d = statsOf(h.diagonal, lmin);
    const LineStats v = statsOf(h.vertical, vmin);
    const LineStats w = statsOf(h.white, 1);
    RqaMeasures m;
    m.RR = v.allPoints / (static_cast<double>(N) * static_cast<double>(N));
    m.DET = ratio(d.points, d.allPoints);
    m.L = ratio(d.points, d.lines);
    m.L_max = d.longest;
    m.DIV = 1.0 / d.longest;
    m.ENTR = d.entropy;
    m.LAM = ratio(v.points, v.allPoints);
    m.TT = ratio(v.points, v.lines);
    m.V_max = v.longest;
    m.RTE = w.entropy;
    m.MRT = ratio(w.points, w.lines);
    return m;
}

std::optional<RqaResult> CalcRqa(std::span<const double> x, std::span<const double> y,
                                 RqaMatrix matrix, const RqaParams& params,
                                 const RqaProgress& progress, std::stop_token stop) {
    RqaResult r;
    r.refusal = checkInput(x, y, matrix, params);
    if (!r.refusal.empty()) {
        return r;
    }
    std::vector<Layer> layers = layersOf(x, y, matrix, params, r.N);
    const double chosen = selectionShare(params);
    std::optional<std::vector<double>> radius =
        setThresholds(layers, matrix, params, {&progress, 0.0, chosen}, stop);
    if (!radius) {
        return std::nullopt;
    }
    std::optional<RqaHistograms> h =
        countLines(layers, matrix != RqaMatrix::Cross, r.N, params.theiler, params.norm,
                   params.threads, {&progress, chosen, 100.0}, stop);
    if (!h) {
        return std::nullopt;
    }
    r.radius = std::move(*radius);
    r.measures = RqaFromHistograms(*h, r.N, params.lmin, params.vmin);
    r.histograms = std::move(*h);
    return r;
}

std::optional<RqaWindowResult> CalcWindowedRqa(std::span<const double> x, std::span<const double> y,
                                               RqaMatrix matrix, const RqaParams& params,
                                               int window, int step, const RqaProgress& progress,
                                               std::stop_token stop) {
    RqaWindowResult r;
    r.refusal = checkInput(x, y, matrix, params);
    std::int64_t N = 0;
    std::vector<Layer> layers;
    if (r.refusal.empty()) {
        layers = layersOf(x, y, matrix, params, N);
        if (window < 2 || step < 1 || window > N || window <= params.theiler) {
            r.refusal =
                "the window must hold 2 to N vectors and exceed the Theiler window, the step at "
                "least 1";
        }
    }
    if (!r.refusal.empty()) {
        return r;
    }
    const double chosen = selectionShare(params);
    std::optional<std::vector<double>> radius =
        setThresholds(layers, matrix, params, {&progress, 0.0, chosen}, stop);
    if (!radius) {
        return std::nullopt;
    }
    r.radius = std::move(*radius);
    const std::int64_t count = (N - window) / step + 1;
    r.centre.resize(static_cast<std::size_t>(count));
    r.measures.resize(static_cast<std::size_t>(count));
    struct Worker {
        std::vector<Layer> layers;
    };
    std::vector<Worker> workers(WorkerCount(params.threads, count), Worker{layers});
    const bool done = runParallel(
        count, 1, workers, {&progress, chosen, 100.0}, stop, [&](Worker& w, std::int64_t k) {
            const std::int64_t start = k * step;
            for (std::size_t l = 0; l < layers.size(); ++l) {
                w.layers[l].a.x = layers[l].a.x + start;
                w.layers[l].b.x = layers[l].b.x + start;
                w.layers[l].a.count = window;
                w.layers[l].b.count = window;
            }
            const std::optional<RqaHistograms> h =
                countLines(w.layers, matrix != RqaMatrix::Cross, window, params.theiler,
                           params.norm, 1, {}, stop);
            if (h) {
                const auto at = static_cast<std::size_t>(k);
                r.centre[at] = static_cast<double>(start) + (window - 1) / 2.0;
                r.measures[at] = RqaFromHistograms(*h, window, params.lmin, params.vmin);
            }
        });
    if (!done) {
        return std::nullopt;
    }
    return r;
}

RqaPictureMeasures RqaOfLagPicture(std::span<const std::uint8_t> pels, int width, int height,
                                   int lmin) {
    std::int64_t recurrences = 0;
    std::int64_t onLines = 0;
    if (width < 1 || height < 2 ||
        pels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        height = 0;
    }
    for (int j = 1; j < height; ++j) {
        const std::uint8_t* row = pels.data() + static_cast<std::size_t>(j) * width;
        int run = 0;
        for (int i = 0; i <= width; ++i) {
            if (i < width && row[i] == 0) {
                ++run;
                continue;
            }
            recurrences += run;
            onLines += run >= lmin ? run : 0;
            run = 0;
        }
    }
    const double pairs = static_cast<double>(width) * std::max(height - 1, 0);
    return {ratio(static_cast<double>(recurrences), pairs),
            ratio(static_cast<double>(onLines), static_cast<double>(recurrences))};
}

}  // namespace kov
