/*
 * Computes the correlation integral of column 0 for each embedding dimension, its local slopes,
 * and a dimension estimate from the straightest stretch of the curves. corrint drives the run: it
 * checks the series, lays out logarithmic radius bins, has the pairs counted, accumulates and
 * smooths the counts, then calls corrdim for the slopes and AttractorDim for the line search. Both
 * need the offsets and neps that corrint derives from the smoothed tables, so that order matters.
 * Two tables run in parallel, one over all pairs and one over those outside the time window. The
 * caller's record is replaced at the end of a successful run.
 */
#include "dimension.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace kov {

namespace {

// unique_ptr does not call its deleter on null, so a file that could not be opened is never passed
// to fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using TraceFile = std::unique_ptr<std::FILE, FileCloser>;

TraceFile openTrace(const std::filesystem::path& dir, const char* name) {
    return TraceFile(std::fopen((dir / name).c_str(), "w"));
}

// The job clock: whole seconds, so a run time is the difference of two truncated readings.
long wholeSeconds() {
    using namespace std::chrono;
    // A run from 10.9 s to 12.1 s is reported as 2 seconds.
    return static_cast<long>(
        duration_cast<seconds>(steady_clock::now().time_since_epoch()).count());
}

CorrIntOutcome refuse(std::string message) {
    CorrIntOutcome out;
    out.refusal = std::move(message);
    return out;
}

// Checks column 0 and copies it; a text names the fault, else empty.
std::string copyColumn(std::span<const double> series, int rows, int cols, std::vector<double>& x) {
    // The caller must already have checked that series holds rows * cols values.
    x.resize(static_cast<std::size_t>(rows));
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = series[i * static_cast<std::size_t>(cols)];
        // The negated test also catches NaN. It guarantees that the later casts to float stay
        // finite.
        if (!(std::fabs(x[i]) <= std::numeric_limits<float>::max())) {
            return "The time series holds values that are not finite single-precision numbers.";
        }
    }
    return {};
}

// Running sums over the bins of the 64-bit counts, in single precision for the smoothing.
std::vector<float> cumulated(const std::vector<std::uint64_t>& counts, int dims) {
    std::vector<float> table(counts.size());
    for (int k = 0; k < dims; ++k) {
        std::uint64_t sum = 0;
        for (int b = 0; b < kCorrBins; ++b) {
            const std::size_t i = static_cast<std::size_t>(b) * dims + k;
            // Adding in 64-bit integers and rounding once per entry matters: a float total would
            // stop growing at 16777216 when 1 is added.
            sum += counts[i];
            table[i] = static_cast<float>(sum);
        }
    }
    return table;
}

// One past the last bin at which some dimension is still exactly zero (1 when none is).
int firstFilledBin(const std::vector<float>& table, int dims) {
    int last = 0;
    for (int b = 0; b < kCorrBins; ++b) {
        for (int k = 0; k < dims; ++k) {
            if (table[static_cast<std::size_t>(b) * dims + k] == 0.0f) {
                last = b;
            }
        }
    }
    // From this bin on no dimension has a zero count, so the logarithms taken there are finite. If
    // the last zero is in bin 4, the result is 5.
    return last + 1;
}

double binLog(int b, const CorrBinScale& scale) { return b * scale.delta + scale.logEpsmin; }

void copyIntegral(const std::vector<float>& table, int dims, const CorrBinScale& scale,
                  MatrixBlock& out) {
    // Each row holds the log10 radius in column 0 and dimension k in column k + 1, the layout the
    // slope and line fits read.
    const std::size_t w = static_cast<std::size_t>(dims) + 1;
    for (int b = 0; b < kCorrBins; ++b) {
        out[b * w] = binLog(b, scale);
        for (int k = 0; k < dims; ++k) {
            out[b * w + k + 1] = table[static_cast<std::size_t>(b) * dims + k];
        }
    }
}

// Least-squares slope of log10 count against log10 radius over the six bins b - 3 ... b + 2. Where
// the window would reach below offset or too near neps the result is 0: offset 5 and neps 40 leave
// b = 8 ... 36.
float localSlope(std::span<const double> cor, int dims, int offset, int neps, int b, int k) {
    if (b - 3 < offset || b + 3 >= neps) {
        return 0.0f;
    }
    const std::size_t w = static_cast<std::size_t>(dims) + 1;
    float u[6];
    float v[6];
    float sumV = 0.0f;
    for (int i = 0; i < 6; ++i) {
        const std::size_t row = static_cast<std::size_t>(b - 3 + i) * w;
        u[i] = static_cast<float>(std::log10(cor[row + k + 1]));
        v[i] = static_cast<float>(cor[row]);
        sumV += v[i];
    }
    const float meanV = sumV / 6.0f;
    float num = 0.0f;
    float den = 0.0f;
    for (int i = 0; i < 6; ++i) {
        const float dv = v[i] - meanV;
        // The deviations dv sum to zero, so u needs no centring of its own.
        num += dv * u[i];
        den += dv * dv;
    }
    return num / den;
}

// Writes neps rows and leaves column 0 alone; corrint fills in the log radii afterwards.
void slopeColumns(const std::vector<float>& table, int neps, int dims, MatrixBlock& out) {
    const std::size_t w = static_cast<std::size_t>(dims) + 1;
    for (int b = 0; b < neps; ++b) {
        for (int k = 0; k < dims; ++k) {
            out[b * w + k + 1] = table[static_cast<std::size_t>(b) * dims + k];
        }
    }
}

// Least-squares line u = a + slope v over bins s ... s + len - 1 of one dimension column.
struct LineFit {
    double a;
    double slope;
    // Root mean square residual, divided by the number of bins without a correction for the two
    // fitted parameters.
    double sigma;
};

LineFit fitLine(std::span<const double> cor, std::size_t w, int k, int s, int len) {
    double sv = 0, su = 0, svu = 0, svv = 0;
    for (int b = s; b < s + len; ++b) {
        const double v = cor[b * w];
        const double u = std::log10(cor[b * w + k + 1]);
        sv += v;
        su += u;
        svu += v * u;
        svv += v * v;
    }
    const double slope = (svu - sv * su / len) / (svv - sv * sv / len);
    const double a = (su - slope * sv) / len;
    // The residuals need the finished line, hence a second pass over the bins.
    double sq = 0;
    for (int b = s; b < s + len; ++b) {
        const double r = std::log10(cor[b * w + k + 1]) - a - slope * cor[b * w];
        sq += r * r;
    }
    return {a, slope, std::sqrt(sq / len)};
}

}  // namespace

// Smooths each dimension column in place with weights 1, 2, 1, leaving the first and last bin as
// they are. The lower neighbour is already smoothed when it is read, so the order of b affects the
// result: 0, 0, 4, 4 becomes 0, 1, 3.25, 4, where a separate output would give 3 instead of 3.25.
void FitIntegral(std::span<float> table, int neps, int dims) {
    for (int k = 0; k < dims; ++k) {
        for (int b = 1; b <= neps - 2; ++b) {
            float* c = table.data() + k;
            const std::size_t at = static_cast<std::size_t>(b) * dims;
            c[at] = static_cast<float>((c[at - dims] + 2.0 * c[at] + c[at + dims]) / 4.0);
        }
    }
}

float LinearReg(const CORDIMSTRUCT& rec, std::span<const double> CORMatrix, int jpts, int idim) {
    return localSlope(CORMatrix, rec.dim_E, rec.offset, rec.neps, jpts, idim);
}

// Differs from LinearReg in its lower limit: the table without the near pairs can stay empty up to
// a later bin, so it has an offset of its own.
float LinearReg_T(const CORDIMSTRUCT& rec, std::span<const double> CORTMatrix, int jpts, int idim) {
    return localSlope(CORTMatrix, rec.dim_E, rec.offset_T, rec.neps, jpts, idim);
}

// Expects offset, offset_T and neps in rec and both integral blocks filled. Bins below the offsets
// keep slope 0.
void corrdim(const CORDIMSTRUCT& rec, const CorrIntBlocks& blocks) {
    const int dims = rec.dim_E;
    const int neps = rec.neps;
    std::vector<float> table(static_cast<std::size_t>(neps) * dims, 0.0f);
    std::vector<float> tableT(table.size(), 0.0f);
    for (int k = 0; k < dims; ++k) {
        for (int b = rec.offset; b < neps; ++b) {
            table[static_cast<std::size_t>(b) * dims + k] =
                LinearReg(rec, blocks.CORMatrix->values(), b, k);
        }
        for (int b = rec.offset_T; b < neps; ++b) {
            tableT[static_cast<std::size_t>(b) * dims + k] =
                LinearReg_T(rec, blocks.CORTMatrix->values(), b, k);
        }
    }
    // Smoothing after the fit also spreads slopes into the zero margins: the bin before the first
    // nonzero slope gets a quarter of it, and behind the last one the values shrink to a quarter
    // per bin.
    FitIntegral(table, neps, dims);
    FitIntegral(tableT, neps, dims);
    slopeColumns(table, neps, dims, *blocks.INTMatrix);
    slopeColumns(tableT, neps, dims, *blocks.INTTMatrix);
}

void AttractorDim(CORDIMSTRUCT& rec, std::span<const double> CORMatrix, std::FILE* trace) {
    // These values remain when no line is fitted, as with fewer than ten dimensions or too few
    // bins. A_fitlen and A_index then keep what the caller's record held.
    rec.A_dim = 1.0;
    rec.A_sigma = 1.0;
    const std::size_t w = static_cast<std::size_t>(rec.dim_E) + 1;
    const int start = rec.offset;
    const int end = rec.neps - 2;
    // Lengths run from 5 to maxLen - 1, so at most 14 bins. With offset 20 and neps 60, end is 58
    // and length 5 starts at bins 20 ... 52, the last one reaching bin 56.
    const int maxLen = std::min(15, end - start);
    // The search begins at the tenth dimension, since k counts from 0.
    for (int k = 9; k < rec.dim_E; ++k) {
        double best = 1e49;
        for (int len = 5; len < maxLen; ++len) {
            LineFit fit{};
            for (int i = 0; i < end - start - len; ++i) {
                const int s = start + i;
                fit = fitLine(CORMatrix, w, k, s, len);
                // One minimum is kept across all dimensions, lengths and starts, so the estimate
                // comes from the single line with the smallest residual; on a tie the earlier one
                // stays.
                if (fit.sigma < best) {
                    best = fit.sigma;
                    rec.A_dim = fit.slope;
                    rec.A_sigma = fit.sigma;
                    rec.A_fitlen = len;
                    rec.A_index = s;
                }
                if (trace) {
                    std::fprintf(trace, "D2(%d,%d)\t= %f \t %f\t%f\n", len, k, fit.a, rec.A_dim,
                                 fit.sigma);
                }
            }
            if (trace) {
                std::fprintf(trace, "\nD2(%d,%d)\t= %f \t %f\t%f\n\n", len, k, fit.a, rec.A_dim,
                             fit.sigma);
            }
        }
    }
}

CorrIntOutcome corrint(std::span<const double> series, int rows, int cols, CORDIMSTRUCT& rec,
                       const CorrIntOptions& options, const CorrIntProgress& progress,
                       std::stop_token stop) {
    const long t1 = wholeSeconds();
    const int tau = rec.delay;
    const int dims = rec.dim_E;
    if (tau < 1 || dims < 1) {
        return refuse("The embedding delay and dimension must be positive.");
    }
    if (rows < 0 || cols < 1 ||
        series.size() < static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)) {
        return refuse("The time series is incomplete.");
    }
    // Each of the n vectors has all its components inside the series: 1000 rows, delay 5 and 10
    // dimensions give 950. The 64-bit product cannot overflow for int inputs.
    const std::int64_t n = std::int64_t{rows} - std::int64_t{tau} * dims;
    if (n < 2) {
        return refuse(
            "The time series is too short for the embedding: no pair of delay "
            "vectors can be formed.");
    }
    std::vector<double> x;
    if (std::string fault = copyColumn(series, rows, cols, x); !fault.empty()) {
        return refuse(std::move(fault));
    }

    float lo = static_cast<float>(x[0]);
    float hi = lo;
    for (double v : x) {
        lo = std::min(lo, static_cast<float>(v));
        hi = std::max(hi, static_cast<float>(v));
    }
    // The comparison is in single precision, so a series whose variation vanishes in that rounding
    // counts as constant.
    if (lo == hi) {
        return refuse("The time series is constant: it has no correlation dimension.");
    }
    CorrBinScale scale;
    // The smallest radius is fixed in data units, so scaling the series changes how many bins its
    // distances cover.
    scale.epsmin = static_cast<float>(1.0 / 8192.0);
    scale.logEpsmin = std::log10(static_cast<double>(scale.epsmin));
    const float range = hi - lo;
    // The diagonal of a cube with side range bounds every Euclidean distance: range 1 in 4
    // dimensions gives 2.
    const double epsmax = std::sqrt(static_cast<double>(range * range * static_cast<float>(dims)));
    scale.delta = std::log10(epsmax / scale.epsmin) / kCorrBins;
    // Catches a bound at or below epsmin, and also a square of range that overflowed to infinity
    // or underflowed to 0.
    if (!(scale.delta > 0.0) || !std::isfinite(scale.delta)) {
        return refuse(
            "The range of the time series lies outside the radii of the correlation "
            "integral.");
    }

    const CorrBinTable table(scale);
    // With used_dim_E 3 and delay 5 the window is 10 samples.
    const std::int64_t window = std::int64_t{rec.used_dim_E - 1} * tau;
    std::optional<CorrPairCounts> counts =
        CountCorrPairs(x, n, tau, dims, window, table, options.threads, progress, stop);
    if (!counts) {
        CorrIntOutcome out;
        out.stopped = true;
        return out;
    }
    const float realMax = static_cast<float>(std::sqrt(counts->maxSquared));
    if (!(realMax > scale.epsmin)) {
        return refuse("All distances of the embedded series lie below the smallest radius.");
    }

    std::vector<float> cmat = cumulated(counts->all, dims);
    std::vector<float> cmatT = cumulated(counts->far, dims);
    // Smoothing comes before firstFilledBin because it can put a nonzero value into the bin just
    // before the first count, which moves the offset.
    FitIntegral(cmat, kCorrBins, dims);
    FitIntegral(cmatT, kCorrBins, dims);

    const std::size_t blockSize = static_cast<std::size_t>(dims + 1) * kCorrBins;
    CorrIntBlocks blocks{AllocateBlock(blockSize), AllocateBlock(blockSize),
                         AllocateBlock(blockSize), AllocateBlock(blockSize)};
    if (!blocks.CORMatrix || !blocks.CORTMatrix || !blocks.INTMatrix || !blocks.INTTMatrix) {
        return refuse("Cannot allocate the memory");
    }
    copyIntegral(cmat, dims, scale, *blocks.CORMatrix);
    copyIntegral(cmatT, dims, scale, *blocks.CORTMatrix);

    // The work goes on in a copy, so a refusal or a stop leaves the fields of the caller's record
    // untouched.
    CORDIMSTRUCT result = rec;
    result.epsmin = scale.epsmin;
    result.epsmax = epsmax;
    result.offset = firstFilledBin(cmat, dims);
    result.offset_T = firstFilledBin(cmatT, dims);
    const double z1 = std::log10(realMax / result.epsmin) / scale.delta;
    const double z2 = std::log10(epsmax / result.epsmin) / scale.delta;
    // Truncation keeps the whole bins below the largest distance found; beyond it the totals no
    // longer grow and a slope would say nothing about the data.
    result.neps = std::min(static_cast<int>(std::min(z1, z2)), kCorrBins);
    result.int_Size = result.neps;

    corrdim(result, blocks);
    const std::size_t w = static_cast<std::size_t>(dims) + 1;
    for (int b = 0; b < result.neps; ++b) {
        (*blocks.INTMatrix)[b * w] = binLog(b, scale);
        (*blocks.INTTMatrix)[b * w] = binLog(b, scale);
    }
    {
        // A trace file that cannot be opened gives null, and AttractorDim then searches without
        // writing. The block closes the file before the time log is opened.
        TraceFile trace = openTrace(options.traceDir, "cordim.txt");
        AttractorDim(result, blocks.CORMatrix->values(), trace.get());
    }
    result.Crtl = 2;
    result.int_dim = dims;
    // From here epsmax is the largest distance found, no longer the bound that laid out the bins.
    result.epsmax = realMax;

    for (const BlockPtr& b :
         {blocks.CORMatrix, blocks.CORTMatrix, blocks.INTMatrix, blocks.INTTMatrix}) {
        // Must follow the last write, including the log radii put into column 0 of the slope
        // blocks.
        b->makeReadOnly();
    }
    CorrIntOutcome out;
    out.blocks = blocks;
    out.runSeconds = static_cast<float>(wholeSeconds() - t1);
    if (TraceFile log = openTrace(options.traceDir, "time.log")) {
        std::fprintf(log.get(), "%f\n", static_cast<double>(out.runSeconds));
    }
    if (result.pStat) {
        result.pStat->CorDim_time = out.runSeconds;
    }
    rec = result;
    return out;
}

}  // namespace kov
