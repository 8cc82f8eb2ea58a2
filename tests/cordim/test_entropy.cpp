/*
 * Drives Entropy_main through its callbacks. One test feeds chosen random values so that the pairs
 * separate after a known number of steps and the records can be worked out by hand; another runs a
 * chaotic series and checks order, signs and progress. The rest cover a series too short for a
 * record, refused input and a stop, where the caller's record must keep its state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Rand15.h"
#include "entropy.h"

namespace kov {
namespace {

// Treats `x` as a single column. The record supplies delay and dimension and receives the results.
EntropyOutcome runEntropy(const std::vector<double>& x, int delay, int dims, KESTRUCT& rec,
                          EntropyCallbacks callbacks, std::stop_token stop = {}) {
    rec.delay = delay;
    rec.dim_E = dims;
    return Entropy_main(x, static_cast<int>(x.size()), 1, rec, callbacks, stop);
}

// A random value that the job turns into the start s of a series with n usable rows.
int valueForStart(std::int64_t s, std::int64_t n) {
    // The division rounds down, so the search starts at or just below the wanted value and misses
    // none. If no value maps to `s`, it runs to the end and gives -1, which the caller has to
    // check.
    for (int v = static_cast<int>(s * Rand15::kMax / n); v <= Rand15::kMax; ++v) {
        if (std::int64_t{v} * n / Rand15::kMax == s) {
            return v;
        }
    }
    return -1;
}

// Blocks of four rows: two zeros, then +A or -A alternating from block to block. Pairs that
// start at the beginnings of neighbouring blocks agree for two steps and then differ by 2A,
// more than the radius sigma + 1.
TEST(Entropy, PairsSeparatingAtStepTwoGiveLnTwo) {
    const int rows = 256;
    std::vector<double> x(rows);
    for (int i = 0; i < rows; ++i) {
        // The rows repeat 0, 0, 10, 10, 0, 0, -10, -10. The mean is 0 and the variance 50, so
        // sigma + 1 is about 8.07, well below the separation of 20.
        x[i] = i % 4 < 2 ? 0.0 : (i % 8 < 4 ? 10.0 : -10.0);
    }
    const std::int64_t n = rows - 2;
    std::vector<int> values;
    // `s` is a multiple of 8 and its partner lies 4, 12 or 20 rows later, so the two blocks have
    // opposite signs. The highest start is 100, far inside the 254 usable rows.
    for (std::int64_t s = 0; s < 96; s += 8) {
        const int first = valueForStart(s, n);
        const int second = valueForStart(s + 4 + 8 * (s % 3), n);
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        values.insert(values.end(), {first, second});
    }
    std::size_t next = 0;
    EntropyCallbacks callbacks;
    // The list has an even length, so starting over keeps first and second starts paired.
    callbacks.random = [&] { return values[next++ % values.size()]; };

    KESTRUCT rec;
    const EntropyOutcome out = runEntropy(x, 1, 1, rec, callbacks);
    ASSERT_TRUE(out.done()) << out.refusal;
    ASSERT_EQ(rec.size, rows);
    // 254 * 254 = 64516 pairs come before the first record. At two steps a pair, that record must
    // show 2 * 64517 = 129034 steps.
    const double burnIn = static_cast<double>(n * n);
    for (int j = 0; j < rec.size; ++j) {
        const double* r = out.KEMatrix->data() + 3 * j;
        EXPECT_EQ(r[0], 2.0 * (burnIn + j + 1));
        // Pairs lasting two steps on average correspond to -ln(1 - 1/2) = ln 2.
        EXPECT_DOUBLE_EQ(r[1], std::log(2.0));
        EXPECT_DOUBLE_EQ(r[2], 1.0 / std::sqrt((burnIn + j + 1) * 2.0));
    }
    EXPECT_NEAR(rec.Entropy_exact, std::log(2.0), 1e-12);
    // All records carry the same estimate, so their spread is zero.
    EXPECT_NEAR(rec.plain_standard, 0.0, 1e-12);
    EXPECT_EQ(rec.Crtl, 2);
    EXPECT_TRUE(out.KEMatrix->isReadOnly());
}

TEST(Entropy, RecordsOfAChaoticSeries) {
    // N = 1024, tau = 1, m = 2: n = 1021 and the burn-in is capped at 10^6 pairs.
    std::vector<double> x;
    double a = 0.1;
    double b = 0.1;
    for (int i = 0; i < 1024 + 100; ++i) {
        const double next = 1.0 - 1.4 * a * a + b;
        // `b` must take the old `a` before `a` is replaced, or the map would be a different one.
        b = 0.3 * a;
        a = next;
        // The first 100 steps are dropped so that the series starts near the attractor.
        if (i >= 100) {
            x.push_back(a);
        }
    }
    Rand15 gen(1);
    EntropyCallbacks callbacks;
    callbacks.random = [&] { return gen.next(); };
    int phases = 0;
    std::vector<int> percents;
    callbacks.estimating = [&] {
        // No percentage may arrive before the estimating phase is announced.
        EXPECT_TRUE(percents.empty());
        ++phases;
    };
    callbacks.progress = [&](int p) { percents.push_back(p); };
    STATPARAMS stat;
    // A negative start value shows that the time was really written.
    stat.KE_time = -1;
    KESTRUCT rec;
    rec.pStat = &stat;
    const EntropyOutcome out = runEntropy(x, 1, 2, rec, callbacks);
    ASSERT_TRUE(out.done());
    EXPECT_EQ(phases, 1);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    // The last report is expected to be 99, not 100.
    EXPECT_EQ(percents.back(), 99);
    EXPECT_GE(stat.KE_time, 0.0f);
    ASSERT_GT(rec.size, 0);
    ASSERT_LE(rec.size, 1024);
    double previous = 0.0;
    for (int j = 0; j < rec.size; ++j) {
        const double* r = out.KEMatrix->data() + 3 * j;
        EXPECT_GE(r[0], previous);
        previous = r[0];
        EXPECT_GT(r[1], 0.0);
        EXPECT_GT(r[2], 0.0);
    }
    EXPECT_GT(rec.Entropy_exact, 0.0);
    EXPECT_GE(rec.plain_standard, 0.0);
    RecordProperty("henon_entropy", std::to_string(rec.Entropy_exact));
}

TEST(Entropy, NoRecordGivesZeroMeans) {
    // n = 2: no pair can be followed for two steps.
    KESTRUCT rec;
    // A leftover result that the run has to replace with 0, although it finishes without a record.
    rec.Entropy_exact = 5.0;
    const EntropyOutcome out = runEntropy({1, 2, 3, 4, 5}, 1, 2, rec, {});
    ASSERT_TRUE(out.done());
    EXPECT_EQ(rec.size, 0);
    EXPECT_EQ(rec.Entropy_exact, 0.0);
    EXPECT_EQ(rec.standard, 0.0);
    EXPECT_EQ(rec.plain_standard, 0.0);
}

TEST(Entropy, RefusesAndStopsWithoutTouchingTheRecord) {
    KESTRUCT rec;
    rec.Crtl = 3;
    // Four rows with delay 2 leave 4 - 2 - 1 = 1 usable row, too few for a pair. The next two
    // inputs fail on a zero delay and on a value that is not a number.
    EXPECT_FALSE(runEntropy({1, 2, 3, 4}, 2, 1, rec, {}).refusal.empty());
    EXPECT_FALSE(runEntropy({1, 2, 3, 4, 5, 6}, 0, 1, rec, {}).refusal.empty());
    EXPECT_FALSE(runEntropy({1, NAN, 3, 4, 5, 6}, 1, 1, rec, {}).refusal.empty());

    std::vector<double> x(500);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = std::sin(0.7 * static_cast<double>(i));
    }
    std::stop_source source;
    EntropyCallbacks callbacks;
    callbacks.progress = [&](int) { source.request_stop(); };
    const EntropyOutcome out = runEntropy(x, 1, 2, rec, callbacks, source.get_token());
    EXPECT_TRUE(out.stopped);
    EXPECT_FALSE(out.KEMatrix);
    // The same record went through three refusals and a stop, and still holds its marker and size
    // 0.
    EXPECT_EQ(rec.Crtl, 3);
    EXPECT_EQ(rec.size, 0);
}

}  // namespace
}  // namespace kov
