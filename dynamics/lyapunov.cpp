/*
 * Estimates the Lyapunov spectrum of one column of a time series from how neighbouring delay
 * vectors move apart over one sample. Lyapunov_main checks the input, scales the column to an
 * integer grid, picks a starting radius and calls EstimateLyapunov, whose Estimator walks the
 * reference points in order. For each point LyapunovNeighbours fills one list per dimension, fit
 * turns a list into a linear map with a QR step, and accumulate adds logarithms to running sums.
 * Frames and sums carry over between points, so rounds cannot be reordered. The rows end in a
 * read-only block, followed by their mean.
 */
#include "lyapunov.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "MemoryLimit.h"
#include "dMatrix.h"

namespace kov {

namespace {

// The radius search runs at most this many steps; it can alternate between two values.
constexpr int kScalmxMaxSteps = 1000;

// Above this many cells or candidates a plain scan, which stops once every list is full, is
// cheaper than reading the cells and sorting what they hold.
std::size_t GatherLimit(int vectors) { return static_cast<std::size_t>(vectors) / 8 + 64; }

// Both failures make processPoint widen the radius and search again; only Singular can also end
// the whole run.
enum class FitStatus { Done, Singular, QrFailed };
// Skipped leaves the sums and counters as they were and the run goes on; SingularAtTwo ends it.
enum class PointOutcome { Counted, Skipped, SingularAtTwo };

// One run of reference rounds over a grid: neighbour search with widening, the local linear
// fits, the QR steps and the running estimates.
template <class T>
class Estimator {
public:
    // Keeps a reference to setup and, through it, a view of the grid, so both must outlive the
    // estimator. The neighbour index is sized with the radius truncated to an integer, as in the
    // first search of each point.
    Estimator(const LyapunovSetup<T>& setup, NeighbourScan scan)
        : m_setup(setup),
          m_d(setup.dim_E),
          m_D1(setup.dim_E + 1),
          m_neighbours(setup.grid, setup.vectors, setup.dim_E, setup.neighbours,
                       static_cast<int>(setup.scalmx), scan) {
        // Frames and sums are indexed by the dimension D itself, up to d + 1, which takes d + 2
        // entries. For d = 3 the size is 5 and entry 0 stays unused.
        const int size = m_D1 + 1;
        for (BasicMatrix<T>* x : {&m_v, &m_c, &m_a, &m_b, &m_q, &m_r, &m_a1}) {
            x->dResize(size, size);
        }
        m_e.resize(static_cast<std::size_t>(size));
        // Every dimension needs a starting frame, because fit multiplies by m_e[D] before
        // accumulate has stored one.
        for (BasicMatrix<T>& frame : m_e) {
            frame.dResize(size, size);
            frame.Diagonal(T(1));
        }
        m_savedFrame.dResize(size, size);
        m_savedCum.assign(static_cast<std::size_t>(m_D1), T(0));
        m_cum.assign(static_cast<std::size_t>(size) * m_D1, T(0));
        m_alyap.assign(static_cast<std::size_t>(size) * m_D1, T(0));
        // A list closes on reaching n entries, so n rows of d + 1 displacements are enough for
        // every dimension.
        m_iy.resize(static_cast<std::size_t>(setup.neighbours) * m_D1);
        m_iz.resize(m_iy.size());
    }

    LyapunovEstimate<T> run(const std::function<void(int)>& onRound, std::stop_token stop) {
        LyapunovEstimate<T> out;
        for (int j1 = 1; j1 <= m_setup.rounds; ++j1) {
            const int j = j1;
            // fit also reads vector j + 1, the reference point one sample later, so the last
            // vector cannot be a reference point.
            if (j + 1 > m_setup.vectors) {
                break;
            }
            // Stopping is checked once per round, before any work on the point; counted keeps its
            // 0 here.
            if (stop.stop_requested()) {
                out.stopped = true;
                return out;
            }
            if (onRound) {
                onRound(j1);
            }
            const PointOutcome outcome = processPoint(j, out);
            if (outcome == PointOutcome::SingularAtTwo) {
                out.singularFit = true;
                break;
            }
            // Only a counted point can raise m_njcnt, so a skipped one need not be tested against
            // jmax.
            if (outcome == PointOutcome::Counted && m_njcnt >= m_setup.jmax) {
                break;
            }
            // After round 25 the sums and the point count restart, while the frames in m_e stay as
            // the first rounds have turned them. m_fits also runs on, so the silent fits include
            // those of the transient.
            if (j1 == kLyaTransient) {
                std::fill(m_cum.begin(), m_cum.end(), T(0));
                m_njcnt = 0;
            }
        }
        out.counted = m_njcnt;
        return out;
    }

private:
    const std::int32_t* vectorAt(int oneBased) const { return m_neighbours.vectorAt(oneBased); }
    T* cumOf(int D) { return &m_cum[static_cast<std::size_t>(D) * m_D1]; }

    // Searches, fits and, on failure, widens the radius until dimensions d and d + 1 are both
    // fitted or the widenings run out. idstore is the lowest dimension whose list is still open,
    // idsm the lowest one still to be fitted. Lists below d must fill up too, although they are
    // not fitted.
    PointOutcome processPoint(int j, LyapunovEstimate<T>& out) {
        int widenings = 0;
        // Widening works on a copy, so the next reference point starts from the initial radius
        // again.
        T scalmx = m_setup.scalmx;
        auto widen = [&]() {
            ++widenings;
            // The k-th widening multiplies the radius by 1 + k / 8: 800 becomes 900, then 1125,
            // then 1546.875. The first 16 calls return true, the 17th false.
            scalmx = scalmx + T(widenings) * scalmx / T(8);
            return widenings <= kLyaMaxWidenings;
        };
        // A skipped point leaves no trace: a fit of dimension d it made before a later failure
        // is taken back, so that the sums and the count of points stay in step.
        const int fitsBefore = m_fits;
        const int rowsBefore = out.rowCount;
        // Only dimension d needs a saved copy: d + 1 is fitted last, and its success completes the
        // point.
        m_savedFrame = m_e[m_d];
        std::copy_n(cumOf(m_d), m_d, m_savedCum.begin());
        auto skip = [&]() {
            // m_fits moves only when dimension d is accumulated, so an unchanged value means there
            // is nothing to restore. m_alyap needs no copy, since the next accumulate recomputes
            // it from m_cum.
            if (m_fits != fitsBefore) {
                m_fits = fitsBefore;
                m_e[m_d] = m_savedFrame;
                std::copy_n(m_savedCum.begin(), m_d, cumOf(m_d));
                out.rowCount = rowsBefore;
                out.rows.resize(static_cast<std::size_t>(rowsBefore) * m_d);
            }
            return PointOutcome::Skipped;
        };
        int idstore = m_neighbours.lowest();
        int idsm = m_d;
        m_neighbours.clearAll();
        for (;;) {
            const int isclmx = static_cast<int>(scalmx);
            m_neighbours.search(j, isclmx, idstore);
            int deficient = 0;
            // Each open list needs at least 2 D members. A list that reached n passes whatever D
            // is, because search has already moved idstore beyond it.
            for (int D = idstore; D <= m_D1; ++D) {
                if (static_cast<int>(m_neighbours.list(D).size()) < 2 * D) {
                    deficient = D;
                    break;
                }
            }
            if (deficient != 0) {
                // Lists below the deficient dimension keep the members found with the smaller
                // radius; only this one and those above are refilled.
                idstore = deficient;
                if (!widen()) {
                    return skip();
                }
                continue;
            }
            // The point is counted before its fits because accumulate divides by m_njcnt. A failed
            // fit takes the count back, so a retry divides by the same number.
            ++m_njcnt;
            int failedAt = 0;
            // Starting at idsm keeps dimension d from being accumulated twice when only the fit of
            // d + 1 failed and is repeated.
            for (int D = idsm; D <= m_D1; ++D) {
                const FitStatus status = fit(j, D);
                if (status == FitStatus::Done) {
                    accumulate(D, out);
                    continue;
                }
                // A failed fit widens and searches again from this dimension on; the widening
                // limit of the search applies here too, so a frame that has lost a column
                // cannot keep the point forever.
                const bool mayWiden = widen();
                --m_njcnt;
                // The count is already lowered here, so 2 means two points completed before this
                // one, either within the transient or since the restart after it. This test comes
                // before the widening limit and therefore wins over a skip.
                if (status == FitStatus::Singular && m_njcnt == 2) {
                    return PointOutcome::SingularAtTwo;
                }
                if (!mayWiden) {
                    return skip();
                }
                failedAt = D;
                break;
            }
            if (failedAt == 0) {
                return PointOutcome::Counted;
            }
            idstore = failedAt;
            idsm = failedAt;
        }
    }

    // The map that carries the neighbours' displacements one sample ahead, chained with the
    // frame of dimension D and QR-decomposed into m_q and m_r.
    FitStatus fit(int j, int D) {
        // The list must already have passed the size test in processPoint. Results stay in m_q and
        // m_r, which all dimensions share, so accumulate has to follow before the next fit.
        const std::vector<int>& list = m_neighbours.list(D);
        const int count = static_cast<int>(list.size());
        const std::int32_t* ref = vectorAt(j);
        const std::int32_t* refNext = vectorAt(j + 1);
        for (int t = 0; t < count; ++t) {
            const std::int32_t* nb = vectorAt(list[t]);
            // The successor vector exists for every member, as candidates satisfy kk + 1 <=
            // vectors.
            const std::int32_t* nbNext = vectorAt(list[t] + 1);
            for (int p = 0; p < D; ++p) {
                // Rows keep the fixed stride d + 1 for every D, so the products below find row t
                // the same way in each dimension.
                m_iy[static_cast<std::size_t>(t) * m_D1 + p] = T(nb[p] - ref[p]);
                m_iz[static_cast<std::size_t>(t) * m_D1 + p] = T(nbNext[p] - refNext[p]);
            }
        }
        const T neighbours = T(count);
        for (int p = 0; p < D; ++p) {
            for (int s = 0; s < D; ++s) {
                T vs = T(0);
                T cs = T(0);
                for (int t = 0; t < count; ++t) {
                    const T* y = &m_iy[static_cast<std::size_t>(t) * m_D1];
                    const T* z = &m_iz[static_cast<std::size_t>(t) * m_D1];
                    vs += y[p] * y[s];
                    cs += z[p] * y[s];
                }
                // m_v averages y y^T and m_c averages z y^T; their quotient is the least-squares
                // map from y to z. In one dimension, y = 1, 2 and z = 2, 4 give v = 2.5 and c = 5,
                // so the map is 2: displacements double in one sample.
                m_v.m[p][s] = vs / neighbours;
                m_c.m[p][s] = cs / neighbours;
            }
        }
        // The inverse replaces m_v in place, and the product below reads it from there.
        if (m_v.Inverse(D) != 0) {
            return FitStatus::Singular;
        }
        multiply(m_c, m_v, m_a, D);
        // The old frame goes on the right, so the map acts on directions already carried through
        // earlier points. The product needs m_b as its own target, because multiply reads its
        // inputs while it writes.
        multiply(m_a, m_e[D], m_b, D);
        m_a = m_b;
        // m_e[D] is still untouched at this point, so a failed decomposition leaves the frame of
        // the last good fit in place.
        if (m_a.hshold(m_q, m_r, m_a1, D) != 0) {
            return FitStatus::QrFailed;
        }
        return FitStatus::Done;
    }

    // Works on the leading D x D part only. out must be neither x nor y, since its entries are
    // overwritten while both are still being read.
    static void multiply(const BasicMatrix<T>& x, const BasicMatrix<T>& y, BasicMatrix<T>& out,
                         int D) {
        for (int p = 0; p < D; ++p) {
            for (int s = 0; s < D; ++s) {
                T sum = T(0);
                for (int k = 0; k < D; ++k) {
                    sum += x.m[p][k] * y.m[k][s];
                }
                out.m[p][s] = sum;
            }
        }
    }

    // Takes the new frame and stretchings of dimension D; dimension d also writes a row.
    void accumulate(int D, LyapunovEstimate<T>& out) {
        // Valid only right after fit returned Done for this same D.
        m_e[D] = m_q;
        T* cum = cumOf(D);
        T* alyap = &m_alyap[static_cast<std::size_t>(D) * m_D1];
        for (int i = 0; i < D; ++i) {
            // A diagonal entry of m_r is the stretching along one frame direction. With divcon =
            // ln 2, entries 4 and then 1 over two points sum to ln 4 and give ln 4 / (2 ln 2) = 1
            // bit per time unit.
            cum[i] += std::log(m_r.m[i][i]);
            alyap[i] = cum[i] / (T(m_njcnt) * m_setup.divcon);
        }
        // Dimension d + 1 updates its frame and sums but writes no row and does not count in
        // m_fits.
        if (D != m_d) {
            return;
        }
        ++m_fits;
        // The first row comes with fit 258. Once maxRows rows exist the sums still advance, but
        // nothing more is written.
        if (m_fits > kLyaSilentFits && out.rowCount < m_setup.maxRows) {
            out.rows.insert(out.rows.end(), alyap, alyap + m_d);
            ++out.rowCount;
        }
    }

    const LyapunovSetup<T>& m_setup;
    const int m_d;
    const int m_D1;
    LyapunovNeighbours m_neighbours;
    // Displacements from the reference point, now and one sample later; row t belongs to member t
    // of the list being fitted.
    std::vector<T> m_iy, m_iz;
    BasicMatrix<T> m_v, m_c, m_a, m_b, m_q, m_r, m_a1;
    // One frame per dimension, indexed by D, carried from one reference point to the next.
    std::vector<BasicMatrix<T>> m_e;
    BasicMatrix<T> m_savedFrame;
    std::vector<T> m_cum, m_alyap, m_savedCum;
    // Points counted since the last restart; the divisor of the running estimates.
    int m_njcnt = 0;
    // Fits of dimension d kept since the start of the run, not reset after the transient.
    int m_fits = 0;
};

}  // namespace

// Only views the grid, which must outlive this object. m_lists has dim_E + 2 entries so that D
// indexes it directly up to dim_E + 1.
LyapunovNeighbours::LyapunovNeighbours(std::span<const std::int32_t> grid, int vectors, int dim_E,
                                       int n, int radius, NeighbourScan scan)
    : m_grid(grid),
      m_vectors(vectors),
      m_width(dim_E + 1),
      m_n(n),
      m_lowest(dim_E == 1 ? 1 : 2),
      m_scan(scan),
      m_lists(static_cast<std::size_t>(dim_E + 2)) {
    for (std::vector<int>& list : m_lists) {
        list.reserve(static_cast<std::size_t>(n));
    }
    if (m_scan == NeighbourScan::Indexed) {
        buildIndex(radius);
    }
}

void LyapunovNeighbours::clearAll() {
    for (std::vector<int>& list : m_lists) {
        list.clear();
    }
}

// Buckets the candidates by counting sort: the items of cell c lie in m_cellItems from
// m_cellStart[c] up to, but not including, m_cellStart[c + 1].
void LyapunovNeighbours::buildIndex(int radius) {
    // Every list member lies within the radius in the first coordinate and, from dimension 2
    // on, in the second: those two coordinates are bucketed.
    m_cellDims = m_lowest == 1 ? 1 : 2;
    // The same bounds as in linearScan, kk >= 2 and kk + 1 <= vectors; if they differed, the two
    // scans would return different lists.
    const int first = 2;
    const int last = m_vectors - 1;
    const int candidates = std::max(0, last - first + 1);
    const int maxCells = m_cellDims == 2
                             ? std::clamp(2 * static_cast<int>(std::sqrt(candidates)), 1, 1024)
                             : std::clamp(candidates, 1, kLyaGridExtent + 1);
    // For 2500 candidates in two dimensions maxCells is 100 and the side 8290 / 100 = 82. A radius
    // of 300 raises the side to 300, so a search at the starting radius touches at most three
    // cells per axis.
    m_cellSize = std::max({1, radius, (kLyaGridExtent + maxCells) / maxCells});
    // The extra cell takes the top of the grid: with a side of 82, shifted coordinate 8190 falls
    // in cell 99, the last of 100.
    m_cells = kLyaGridExtent / m_cellSize + 1;
    const std::size_t cellCount =
        m_cellDims == 2 ? static_cast<std::size_t>(m_cells) * m_cells : m_cells;
    m_cellStart.assign(cellCount + 1, 0);
    m_cellItems.assign(static_cast<std::size_t>(candidates), 0);
    for (int kk = first; kk <= last; ++kk) {
        // Counting one place ahead lets the running sum below turn counts into starts: counts 2,
        // 0, 3 become 0, 2, 2, 5.
        ++m_cellStart[cellOf(vectorAt(kk)) + 1];
    }
    for (std::size_t c = 0; c < cellCount; ++c) {
        m_cellStart[c + 1] += m_cellStart[c];
    }
    // The write positions advance as items are placed, so they are a copy; m_cellStart must keep
    // the starts.
    std::vector<int> fill(m_cellStart.begin(), m_cellStart.end() - 1);
    for (int kk = first; kk <= last; ++kk) {
        m_cellItems[fill[cellOf(vectorAt(kk))]++] = kk;
    }
}

// Clamping sends a search window that reaches past the grid to the edge cells. The mapping never
// decreases, so every coordinate inside a window lands between the cells of its two ends. With a
// side of 82, coordinate 0 gives 4095 / 82 = 49.
int LyapunovNeighbours::cellCoordinate(long long coordinate) const {
    const long long shifted = std::clamp<long long>(coordinate + kLyaGridHalf, 0, kLyaGridExtent);
    return static_cast<int>(shifted / m_cellSize);
}

// The second coordinate selects the row, so cells that are neighbours in the first coordinate lie
// next to each other in m_cellItems.
std::size_t LyapunovNeighbours::cellOf(const std::int32_t* coordinates) const {
    const std::size_t c0 = cellCoordinate(coordinates[0]);
    if (m_cellDims == 1) {
        return c0;
    }
    return static_cast<std::size_t>(cellCoordinate(coordinates[1])) * m_cells + c0;
}

// Puts the candidates of every cell within radius of ref into m_candidates; false when that
// would read more cells or candidates than GatherLimit.
bool LyapunovNeighbours::gather(const std::int32_t* ref, int radius) {
    // With one bucketed coordinate the second range stays 0 to 0, and the loops over c1 run once.
    int lo[2] = {0, 0};
    int hi[2] = {0, 0};
    std::size_t cells = 1;
    for (int c = 0; c < m_cellDims; ++c) {
        // The widening to long long comes before the sum, as a radius grown many times could
        // overflow an int there.
        lo[c] = cellCoordinate(static_cast<long long>(ref[c]) - radius);
        hi[c] = cellCoordinate(static_cast<long long>(ref[c]) + radius);
        cells *= static_cast<std::size_t>(hi[c] - lo[c] + 1);
    }
    const std::size_t limit = GatherLimit(m_vectors);
    if (cells > 2 * limit) {
        return false;
    }
    std::size_t items = 0;
    for (int c1 = lo[1]; c1 <= hi[1]; ++c1) {
        const std::size_t row = static_cast<std::size_t>(c1) * m_cells;
        // Cells lo[0] to hi[0] of a row are contiguous, so two reads of m_cellStart give the item
        // count of the whole stretch.
        items += m_cellStart[row + hi[0] + 1] - m_cellStart[row + lo[0]];
    }
    if (items > limit) {
        return false;
    }
    m_candidates.clear();
    for (int c1 = lo[1]; c1 <= hi[1]; ++c1) {
        const std::size_t row = static_cast<std::size_t>(c1) * m_cells;
        m_candidates.insert(m_candidates.end(), m_cellItems.begin() + m_cellStart[row + lo[0]],
                            m_cellItems.begin() + m_cellStart[row + hi[0] + 1]);
    }
    return true;
}

// Offers candidate kk to the lists of the open dimensions it is close enough for.
void LyapunovNeighbours::consider(int kk, const std::int32_t* ref, int radius, int& idstore) {
    const std::int32_t* cand = vectorAt(kk);
    // dist is the largest coordinate difference so far and cannot shrink as D grows. The first D
    // beyond the radius therefore rules out all higher ones.
    int dist = std::abs(cand[0] - ref[0]);
    for (int D = m_lowest; D <= m_width; ++D) {
        dist = std::max(dist, std::abs(cand[D - 1] - ref[D - 1]));
        if (dist > radius) {
            return;
        }
        if (D >= idstore) {
            m_lists[D].push_back(kk);
            if (static_cast<int>(m_lists[D].size()) == m_n) {
                // Lists of higher dimensions are subsets of the lower ones, so they fill no
                // earlier and closing in ascending order is enough.
                idstore = D + 1;
            }
        }
    }
}

// Every candidate in order. Once all lists are full no later candidate can change them, so the
// scan may stop there.
void LyapunovNeighbours::linearScan(int j, int radius, int& idstore, bool stopWhenFull) {
    const std::int32_t* ref = vectorAt(j);
    for (int kk = 2; kk + 1 <= m_vectors; ++kk) {
        if (stopWhenFull && idstore > m_width) {
            return;
        }
        if (std::abs(vectorAt(kk)[0] - ref[0]) > radius) {
            continue;
        }
        // Leaves out the reference point itself and its neighbours in time: for j = 100, indexes
        // 71 to 129.
        if (std::abs(kk - j) < kLyaExclusion) {
            continue;
        }
        consider(kk, ref, radius, idstore);
    }
}

void LyapunovNeighbours::search(int j, int radius, int& idstore) {
    // Closed lists below idstore are left alone; they hold the result of an earlier, smaller
    // radius.
    for (int D = std::max(idstore, m_lowest); D <= m_width; ++D) {
        m_lists[D].clear();
    }
    if (m_scan == NeighbourScan::Linear) {
        linearScan(j, radius, idstore, false);
        return;
    }
    const std::int32_t* ref = vectorAt(j);
    if (!gather(ref, radius)) {
        linearScan(j, radius, idstore, true);
        return;
    }
    // The plain scan fills each open list D with the first n candidates, by index, of the set
    // S_D within the radius over the first D coordinates, and closes D when it gets all n. So
    // S_D is narrowed dimension by dimension and its n smallest indexes are taken.
    std::vector<int>& set = m_candidates;
    // Cells are coarser than the radius window, so the bucketed coordinates are tested exactly
    // here, together with the exclusion in time.
    std::erase_if(set, [&](int kk) {
        const std::int32_t* cand = vectorAt(kk);
        for (int c = 0; c < m_cellDims; ++c) {
            if (std::abs(cand[c] - ref[c]) > radius) {
                return true;
            }
        }
        return std::abs(kk - j) < kLyaExclusion;
    });
    // If the set runs empty, the remaining open lists stay empty from the clearing above.
    for (int D = m_lowest; D <= m_width && !set.empty(); ++D) {
        // Narrowing must come before the test for closed dimensions: a closed D adds no list, but
        // its coordinate still limits the sets above it.
        if (D > m_cellDims) {
            std::erase_if(
                set, [&](int kk) { return std::abs(vectorAt(kk)[D - 1] - ref[D - 1]) > radius; });
        }
        if (D < idstore) {
            continue;
        }
        std::vector<int>& list = m_lists[D];
        if (static_cast<int>(set.size()) > m_n) {
            // This only reorders the set and removes nothing, so the next dimension still narrows
            // all of S_D and not just the n members taken here.
            std::nth_element(set.begin(), set.begin() + m_n, set.end());
            list.assign(set.begin(), set.begin() + m_n);
        } else {
            list.assign(set.begin(), set.end());
        }
        // Cells deliver candidates out of index order. Sorting restores the order of the plain
        // scan, and with it the order of the floating-point sums in fit.
        std::sort(list.begin(), list.end());
        if (static_cast<int>(list.size()) == m_n) {
            idstore = D + 1;
        }
    }
}

std::string LyapunovInputRefusal(const LyapunovInput& in) {
    // Size and ndim are checked first, so the conversion to an unsigned size never sees a negative
    // number.
    if (in.Size < 1 || in.ndim < 1 ||
        in.TSMatrix.size() < static_cast<std::size_t>(in.Size) * in.ndim) {
        return "No time series loaded.";
    }
    if (in.delay < 1) {
        return "The delay must be at least 1.";
    }
    if (in.dim_E < 1) {
        return "The embedding dimension must be at least 1.";
    }
    return {};
}

// Expects input that LyapunovInputRefusal has accepted; the sizes are not checked again. Samples
// are stored row by row, so column 0 recurs every ndim values.
std::vector<double> LyapunovFirstColumn(const LyapunovInput& input) {
    std::vector<double> x(static_cast<std::size_t>(input.Size));
    for (int i = 0; i < input.Size; ++i) {
        x[i] = input.TSMatrix[static_cast<std::size_t>(i) * input.ndim];
    }
    return x;
}

// Finiteness is judged after conversion to T, so a value of 1e39 passes in double but not in
// float. An empty series returns zeros with finite still set.
template <class T>
LyapunovRange<T> LyapunovValueRange(std::span<const double> x) {
    LyapunovRange<T> range;
    // The range starts from infinity, not from +-1e10, so that every value lies on the grid.
    T amax = -std::numeric_limits<T>::infinity();
    T amin = std::numeric_limits<T>::infinity();
    for (double value : x) {
        const T v = static_cast<T>(value);
        if (!std::isfinite(v)) {
            range.finite = false;
            return range;
        }
        amax = std::max(amax, v);
        amin = std::min(amin, v);
    }
    if (x.empty()) {
        return range;
    }
    // Finite extremes can still have an infinite difference: -1e308 and 1e308 in double.
    if (!std::isfinite(amax - amin)) {
        range.finite = false;
        return range;
    }
    range.amin = amin;
    range.amax = amax;
    range.afac = amax > amin ? T(2) / (amax - amin) : T(0);
    // A range so narrow that 2 / (amax - amin) overflows has no grid in this precision: such a
    // series is refused, and a window of it is painted as a constant one.
    if (!std::isfinite(range.afac)) {
        range.afac = T(0);
        range.finite = false;
    }
    return range;
}

template <class T>
std::vector<std::int32_t> LyapunovGrid(std::span<const double> x, int m, int width,
                                       const LyapunovRange<T>& range) {
    // A vector spans (width - 1) m samples: 1000 values with m = 10 and width 4 give 970 rows. A
    // series that is too short gives a count of zero or less and an empty grid.
    const long long rows = static_cast<long long>(x.size()) - static_cast<long long>(width - 1) * m;
    std::vector<std::int32_t> grid(static_cast<std::size_t>(std::max(0LL, rows)) * width);
    for (long long i = 0; i < rows; ++i) {
        for (int c = 0; c < width; ++c) {
            const T v =
                static_cast<T>(x[static_cast<std::size_t>(i + static_cast<long long>(c) * m)]);
            // Floor keeps all bins equally wide, where truncation would double the one around
            // zero. For a range 0 to 4, value 2 maps to 0 and value 1 to floor(-2047.5) = -2048.
            const T g = std::floor(((v - range.amin) * range.afac - T(1)) * T(kLyaGridHalf));
            grid[static_cast<std::size_t>(i) * width + c] = static_cast<std::int32_t>(g);
        }
    }
    return grid;
}

// afacFormula chooses between multiplying by afac and dividing by the range; the two can round
// differently and shift a value by one bin.
template <class T>
T LyapunovRadiusPercent(std::span<const double> x, const LyapunovRange<T>& range, int Count,
                        bool afacFormula) {
    // The distances to the two grid edges do not change with the radius: sorted once, each
    // step counts them by bisection.
    std::vector<T> bottom(x.size());
    std::vector<T> top(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const T v = static_cast<T>(x[i]);
        T y = T(-kLyaGridHalf);
        // As on the grid, a range without a finite afac puts every value at the bottom.
        if (range.afac != T(0) && std::isfinite(range.afac)) {
            const T scaled = afacFormula ? (v - range.amin) * range.afac
                                         : (v - range.amin) * T(2) / (range.amax - range.amin);
            y = std::floor((scaled - T(1)) * T(kLyaGridHalf));
        }
        bottom[i] = std::abs(T(-kLyaGridHalf) - y);
        top[i] = std::abs(T(kLyaGridHalf) - y);
    }
    std::sort(bottom.begin(), bottom.end());
    std::sort(top.begin(), top.end());
    auto within = [](const std::vector<T>& sorted, T limit) {
        // lower_bound makes the test strict: a distance equal to the limit is not counted.
        return static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), limit) -
                                sorted.begin());
    };
    T proz = T(0.5);
    const T step = T(0.2);
    const int target = static_cast<int>(T(1.5) * T(Count));
    for (int i = 0; i < kScalmxMaxSteps; ++i) {
        // One percent of the 8190 grid units is 81.9, so the starting 0.5 percent is a distance of
        // 40.95.
        const T limit = proz * T(81.9);
        const int c1 = within(bottom, limit);
        const int c2 = within(top, limit);
        const int lo = std::min(c1, c2);
        const int hi = std::max(c1, c2);
        // The radius grows while both counts are below the target, shrinks while both are above,
        // and otherwise stays. For Count = 32 the target is 48; a constant series of 1000 values
        // counts 1000 and 0 and stops at 0.5 at once.
        if (hi < target) {
            proz += step;
        } else if (lo > target) {
            proz -= step;
        } else {
            break;
        }
        // A series with fewer values than the target never reaches it, so the radius climbs to 100
        // and falls back to 0.1 here.
        if (proz <= T(0.1) || proz >= T(100)) {
            proz = T(0.1);
            break;
        }
    }
    return proz;
}

// Each call builds its own Estimator, so no frames or sums pass from one call to the next.
template <class T>
LyapunovEstimate<T> EstimateLyapunov(const LyapunovSetup<T>& setup, NeighbourScan scan,
                                     const std::function<void(int)>& onRound,
                                     std::stop_token stop) {
    Estimator<T> estimator(setup, scan);
    return estimator.run(onRound, stop);
}

// The template bodies are in this source file, so other source files can link only to the
// precisions instantiated here.
template LyapunovRange<double> LyapunovValueRange<double>(std::span<const double>);
template LyapunovRange<float> LyapunovValueRange<float>(std::span<const double>);
template std::vector<std::int32_t> LyapunovGrid<double>(std::span<const double>, int, int,
                                                        const LyapunovRange<double>&);
template std::vector<std::int32_t> LyapunovGrid<float>(std::span<const double>, int, int,
                                                       const LyapunovRange<float>&);
template double LyapunovRadiusPercent<double>(std::span<const double>, const LyapunovRange<double>&,
                                              int, bool);
template float LyapunovRadiusPercent<float>(std::span<const double>, const LyapunovRange<float>&,
                                            int, bool);
template LyapunovEstimate<double> EstimateLyapunov<double>(const LyapunovSetup<double>&,
                                                           NeighbourScan,
                                                           const std::function<void(int)>&,
                                                           std::stop_token);
template LyapunovEstimate<float> EstimateLyapunov<float>(const LyapunovSetup<float>&, NeighbourScan,
                                                         const std::function<void(int)>&,
                                                         std::stop_token);

// A missing store or header leaves the defaults, and Size 0 then makes LyapunovInputRefusal refuse
// the job. TSMatrix is a view, so its storage must outlive the returned input.
LyapunovInput LyapunovInputFrom(const LYASTRUCT& record) {
    LyapunovInput in;
    if (record.pTs != nullptr && record.pTs->TSMatrix) {
        in.TSMatrix = record.pTs->TSMatrix->values();
    }
    if (record.pHeader != nullptr) {
        in.Size = record.pHeader->Size;
        in.ndim = record.pHeader->ndim;
        in.t_sec = record.pHeader->t_sec;
    }
    in.delay = record.delay;
    in.dim_E = record.dim_E;
    return in;
}

// n is held between 32 and 64: N = 1000 gives 32, 6400 gives 50 and 10000 gives 64.
LyapunovCounts LyapunovNeighbourCounts(int N) { return {std::clamp(N / 128, 32, 64), N / 2}; }

double Get_scalmx(std::span<const double> x, double amin, double amax, int Count) {
    LyapunovRange<double> range;
    range.amin = amin;
    range.amax = amax;
    // With the division formula chosen below, afac serves only as the guard against a range of
    // zero.
    range.afac = amax > amin ? 2.0 / (amax - amin) : 0.0;
    return LyapunovRadiusPercent<double>(x, range, Count, false);
}

// Every refusal returns before any estimate is made, leaving LYAMatrix null. progress may be
// empty.
LyapunovResult Lyapunov_main(const LyapunovInput& input, const LyapunovProgress& progress,
                             std::stop_token stop, NeighbourScan scan) {
    LyapunovResult result;
    result.refusal = LyapunovInputRefusal(input);
    if (!result.refusal.empty()) {
        return result;
    }
    const int N = input.Size;
    const int d = input.dim_E;
    const int m = input.delay;
    const std::vector<double> x = LyapunovFirstColumn(input);
    const LyapunovRange<double> range = LyapunovValueRange<double>(x);
    if (!range.finite) {
        result.refusal =
            "The time series holds values that are not finite, or its range is too wide or too "
            "narrow to compute with.";
        return result;
    }
    // The embedded vectors must fit in the series, and the fit's frames, (d + 2)^3 numbers,
    // in memory.
    if (static_cast<long long>(d) * m >= N) {
        result.refusal = "The time series is too short for the embedding.";
        return result;
    }
    const auto frameSide = static_cast<std::size_t>(d) + 2;
    // One row more than N leaves room for the mean behind a full set of rows.
    BlockPtr block = FitsInMemory(frameSide * frameSide * frameSide, sizeof(double))
                         ? AllocateBlock(static_cast<std::size_t>(N + 1) * d)
                         : nullptr;
    if (!block) {
        result.refusal = "Cannot allocate the memory";
        return result;
    }
    const LyapunovCounts counts = LyapunovNeighbourCounts(N);
    const std::vector<std::int32_t> grid = LyapunovGrid<double>(x, m, d + 1, range);

    LyapunovSetup<double> setup;
    // setup only views the local grid, which lives until this function returns.
    setup.grid = grid;
    setup.vectors = static_cast<int>(grid.size() / static_cast<std::size_t>(d + 1));
    setup.dim_E = d;
    // For N of 25 or less this is not positive: no round runs, and onRound never divides by zero.
    setup.rounds = N - kLyaTransient;
    setup.neighbours = counts.n;
    setup.jmax = counts.jmax;
    setup.maxRows = N;
    // Converts percent to grid units: 0.5 becomes 40.95, which each search truncates to 40.
    setup.scalmx = Get_scalmx(x, range.amin, range.amax, counts.n) * kLyaGridExtent / 100;
    // Dividing by ln 2 turns natural logarithms into bits.
    setup.divcon = std::log(2.0) * 1 * TimeUnit(input.t_sec);

    int shown = -1;
    auto onRound = [&](int j1) {
        const int percent = j1 * 100 / (N - kLyaTransient);
        // Reports only changes: with 1000 rounds, progress is called about every tenth round.
        if (progress && percent != shown) {
            shown = percent;
            progress(percent);
        }
    };
    LyapunovEstimate<double> estimate = EstimateLyapunov(setup, scan, onRound, stop);
    if (estimate.stopped) {
        result.stopped = true;
        return result;
    }
    result.counted = estimate.counted;
    result.singularFit = estimate.singularFit;
    // After a singular fit the rows gathered so far are dropped and no mean is written.
    if (estimate.singularFit) {
        result.Size = N;
    } else {
        result.Size = estimate.rowCount;
        std::copy(estimate.rows.begin(), estimate.rows.end(), block->data());
        // For 10 rows the mean covers rows 7, 8 and 9; a single row is its own mean.
        const int first = 3 * result.Size / 4;
        for (int i = 0; i < d && result.Size > 0; ++i) {
            double sum = 0.0;
            for (int row = first; row < result.Size; ++row) {
                sum += (*block)[static_cast<std::size_t>(row) * d + i];
            }
            (*block)[static_cast<std::size_t>(result.Size) * d + i] = sum / (result.Size - first);
        }
    }
    // Must follow the last write to the block, the mean row above.
    block->makeReadOnly();
    result.LYAMatrix = std::move(block);
    // A run that ends short of jmax adds one beep, and one without rows or with a singular fit
    // adds three longer ones after it.
    if (estimate.counted < counts.jmax) {
        result.beeps.push_back({100, 100});
    }
    if (result.Size == 0 || result.singularFit) {
        result.beeps.insert(result.beeps.end(), 3, Beep{100, 1000});
    }
    return result;
}

}  // namespace kov
