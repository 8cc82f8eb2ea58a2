/*
 * Estimates the entropy of a series by Monte Carlo: random pairs of delay vectors are drawn, the
 * steps until each pair separates are counted, and the running mean of those counts becomes an
 * entropy estimate and its error. Entropy_main checks the input, derives the radius and draws the
 * pairs, stepsTogether follows one pair, and CalcEntropyValues averages the stored records. The
 * caller's record is assigned in one go at the end, so refusals and stops leave it alone.
 */
#include "entropy.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "FiniteSeries.h"
#include "Rand15.h"

namespace kov {

namespace {

// Cuts to whole seconds, so a run from 10.9 s to 11.1 s counts as 1 s. The clock is monotonic, so
// setting the system time does not disturb the difference.
long wholeSeconds() {
    using namespace std::chrono;
    return static_cast<long>(
        duration_cast<seconds>(steady_clock::now().time_since_epoch()).count());
}

EntropyOutcome refuse(std::string message) {
    EntropyOutcome out;
    out.refusal = std::move(message);
    return out;
}

struct Embedding {
    // A reference, so the series must outlive the Embedding.
    const std::vector<double>& t;
    std::int64_t n;  // usable length N - tau (m + 1)
    int tau;
    int m;
    double r2;  // squared radius
};

// Steps a pair starting at s1 and s2 stays within the radius, or -1 when it runs past the
// usable length (or the series) before it separates.
std::int64_t stepsTogether(const Embedding& e, std::int64_t s1, std::int64_t s2) {
    const auto rows = static_cast<std::int64_t>(e.t.size());
    const std::int64_t span = std::int64_t{e.m - 1} * e.tau;
    const std::int64_t later = std::max(s1, s2);
    std::int64_t b = 0;
    // The result is capped at n / 2 - 1. Below n = 6 it cannot reach the 2 steps that Entropy_main
    // accepts, so such a run stores no records.
    for (; b < e.n / 2 - 1; ++b) {
        // The first test is the mean start plus b plus tau * m reaching n, doubled to stay in
        // integers. With n = 100, tau = 1, m = 2 and starts 90 and 94 it trips at b = 6. The
        // second keeps the last coordinate of the later vector inside the series.
        if (2 * b + s1 + s2 + 2 * std::int64_t{e.tau} * e.m >= 2 * e.n ||
            b + later + span >= rows) {
            return -1;
        }
        double d2 = 0.0;
        for (int k = 0; k < e.m; ++k) {
            const std::int64_t lag = std::int64_t{k} * e.tau;
            const double diff = e.t[static_cast<std::size_t>(b + s1 + lag)] -
                                e.t[static_cast<std::size_t>(b + s2 + lag)];
            d2 += diff * diff;
        }
        // Squares are compared, which saves a root; a distance equal to the radius still counts as
        // together.
        if (d2 > e.r2) {
            break;
        }
    }
    return b;
}

}  // namespace

void CalcEntropyValues(KESTRUCT& rec, std::span<const double> KEMatrix) {
    rec.Entropy_exact = 0.0;
    rec.standard = 0.0;
    rec.plain_standard = 0.0;
    const int records = rec.size;
    if (records <= 0) {
        return;
    }
    double sumK = 0.0;
    double sumE = 0.0;
    for (int j = 0; j < records; ++j) {
        // Records are triples (sum of steps, K, error), so offsets 1 and 2 pick K and its error.
        sumK += KEMatrix[3 * static_cast<std::size_t>(j) + 1];
        sumE += KEMatrix[3 * static_cast<std::size_t>(j) + 2];
    }
    rec.Entropy_exact = sumK / records;
    rec.standard = sumE / records;
    double dev = 0.0;
    for (int j = 0; j < records; ++j) {
        dev += std::fabs(rec.Entropy_exact - KEMatrix[3 * static_cast<std::size_t>(j) + 1]);
    }
    rec.plain_standard = dev / records;
}

EntropyOutcome Entropy_main(std::span<const double> series, int rows, int cols, KESTRUCT& rec,
                            const EntropyCallbacks& callbacks, std::stop_token stop) {
    const long t1 = wholeSeconds();
    const int tau = rec.delay;
    const int m = rec.dim_E;
    if (tau < 1 || m < 1) {
        return refuse("The embedding delay and dimension must be positive.");
    }
    if (rows < 0 || cols < 1 ||
        series.size() < static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)) {
        return refuse("The time series is incomplete.");
    }
    // Computed in 64 bits because tau * (m + 1) can exceed an int. Passing the next test implies
    // rows >= 3, so rows - 1 is a valid divisor below.
    const std::int64_t n = std::int64_t{rows} - std::int64_t{tau} * (std::int64_t{m} + 1);
    if (n < 1) {
        return refuse("The time series is too short for the embedding.");
    }
    std::vector<double> t(static_cast<std::size_t>(rows));
    double sum = 0.0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        t[i] = series[i * static_cast<std::size_t>(cols)];
        // A NaN would make the radius comparison false at every step, so pairs would never
        // separate.
        if (!std::isfinite(t[i])) {
            return refuse(kNotFiniteSeries);
        }
        sum += t[i];
    }
    const double mean = sum / rows;
    double squares = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        const double dev = t[static_cast<std::size_t>(i)] - mean;
        squares += dev * dev;
    }
    const double sigma = std::sqrt(squares / (rows - 1));
    const double r = sigma + std::sqrt(static_cast<double>(m));
    const Embedding e{t, n, tau, m, r * r};

    BlockPtr result = AllocateBlock(3 * static_cast<std::size_t>(rows));
    if (!result) {
        return refuse("Cannot allocate the memory");
    }
    if (callbacks.estimating) {
        callbacks.estimating();
    }
    const std::function<int()> random =
        callbacks.random ? callbacks.random : std::function<int()>(&ProgramRandom::next);

    const std::int64_t burnIn = std::min<std::int64_t>(n * n, 1000000);
    // The last `rows` draws follow the burn-in and store at most one record each, which is why 3 *
    // rows doubles suffice.
    const std::int64_t total = rows + burnIn;
    double sumSteps = 0.0;
    std::int64_t accepted = 0;
    int records = 0;
    int shown = -1;
    for (std::int64_t i = 0; i < total; ++i) {
        if (stop.stop_requested()) {
            EntropyOutcome out;
            out.stopped = true;
            return out;
        }
        const std::int64_t s1 = std::int64_t{random()} * n / Rand15::kMax;
        std::int64_t s2 = std::int64_t{random()} * n / Rand15::kMax;
        if (s1 == s2) {
            // A vector paired with itself would stay at distance 0. The shifted start may pass n;
            // stepsTogether checks it against the series end.
            s2 += 12;
        }
        const std::int64_t b = stepsTogether(e, s1, s2);
        // Drops the -1 of unfinished pairs and keeps the mean at 2 or more, so the logarithm below
        // stays finite and K is at most ln 2.
        if (b >= 2) {
            sumSteps += static_cast<double>(b);
            const double count = static_cast<double>(accepted + 1);
            const double meanSteps = sumSteps / count;
            // Steps of 2 and 4 give a mean of 3, K = -ln(2/3) = 0.405 and E = 0.5 / sqrt(2 * 1.5)
            // = 0.289.
            const double K = -std::log(1.0 - 1.0 / meanSteps);
            const double E = (std::exp(K) - 1.0) / std::sqrt(count * std::exp(K));
            // Pairs accepted during the burn-in still feed the sum and the count, so each record
            // is a running estimate over all pairs accepted so far.
            if (i >= burnIn) {
                double* row = result->data() + 3 * static_cast<std::size_t>(records);
                row[0] = sumSteps;
                row[1] = K;
                row[2] = E;
                ++records;
            }
            ++accepted;
        }
        // Stays below 100, since i is less than total.
        const int percent = static_cast<int>(i * 100 / total);
        if (percent != shown && callbacks.progress) {
            shown = percent;
            callbacks.progress(percent);
        }
    }

    // Works on a copy so that rec changes in a single assignment; size must be set before
    // CalcEntropyValues reads it.
    KESTRUCT done = rec;
    done.size = records;
    done.Crtl = 2;
    result->makeReadOnly();
    CalcEntropyValues(done, result->values());
    EntropyOutcome out;
    out.KEMatrix = result;
    out.runSeconds = static_cast<float>(wholeSeconds() - t1);
    if (done.pStat) {
        done.pStat->KE_time = out.runSeconds;
    }
    rec = done;
    return out;
}

}  // namespace kov
