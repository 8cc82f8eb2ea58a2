/*
 * Checks the random generator, the counts that mutinformation derives from it, and the dialog that
 * supplies its parameters. The generator is first tied to modular powers of its multiplier;
 * PlainCounts then uses the same generator to repeat the counting in its simplest form, and the
 * results must agree exactly. That works only if both sides draw the same numbers in the same
 * order. Further tests cover column choice, unusable values, the exact limits on rows and points,
 * and stopping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "FiniteSeries.h"
#include "StatsFixtures.h"
#include "mut_inf.h"

namespace kov {
namespace {

// The three 12-bit parts match the layout of the state, where nn1 is the highest and nn3 the
// lowest.
constexpr std::uint64_t kMultiplier = (3823ULL << 24) | (4006ULL << 12) | 2903ULL;
constexpr std::uint64_t kModulus = 1ULL << 36;

TEST(uran, RestartGivesThePublishedTriplesAndThePowersOfTheMultiplier) {
    int init = 1;
    UranState state;
    struct Triple {
        int high, middle, low;
        double value;
    };
    const Triple first[] = {
        {1604, 3805, 1937, 0.391828}, {952, 2173, 3399, 0.232551}, {2527, 4078, 33, 0.617186}};
    for (const Triple& t : first) {
        const double u = uran(init, state);
        // A nonzero init asks for a restart, and the call clears it, so the following draws
        // continue the sequence.
        EXPECT_EQ(init, 0);
        EXPECT_EQ(state.nn1, t.high);
        EXPECT_EQ(state.nn2, t.middle);
        EXPECT_EQ(state.nn3, t.low);
        EXPECT_NEAR(u, t.value, 1e-6);
    }
    // The state is multiplier^(k+1) modulo 2^36 after k draws; the value uses the odd divisor.
    std::uint64_t power = kMultiplier * kMultiplier % kModulus;
    // Restarting lines the state up with power, which begins at the square of the multiplier
    // because that is the state after the first draw.
    init = 1;
    for (int k = 0; k < 5000; ++k) {
        const double u = uran(init, state);
        const std::uint64_t limbs = (static_cast<std::uint64_t>(state.nn1) << 24) |
                                    (static_cast<std::uint64_t>(state.nn2) << 12) |
                                    static_cast<std::uint64_t>(state.nn3);
        ASSERT_EQ(limbs, power) << k;
        ASSERT_EQ(u, state.nn1 * (1.0 / 4096.0) + state.nn2 * (1.0 / 16777216.0) +
                         state.nn3 * (1.0 / 68719400000.0));
        ASSERT_GE(u, 0.0);
        // The largest state, 4095 in all three parts, gives 1 - 2^-24 + 4095 / 68719400000, which
        // is still just below 1.
        ASSERT_LT(u, 1.0);
        // The product can pass 64 bits, but unsigned arithmetic wraps modulo 2^64, a multiple of
        // 2^36, so the remainder stays right.
        power = power * kMultiplier % kModulus;
    }
}

// The limit itself must not come up, because the counting uses the positions as indices.
TEST(gamble_data, PositionsLieBelowTheLimit) {
    int init = 1;
    UranState state;
    std::vector<int> positions(10000);
    gamble_data(positions, 37, init, state);
    for (int p : positions) {
        ASSERT_GE(p, 0);
        ASSERT_LT(p, 37);
    }
}

// The counting as the method states it: all positions of a reference drawn at once.
std::vector<double> PlainCounts(const std::vector<double>& x, int N, const MUT_INF_STR& p) {
    double amin = x[0], amax = x[0];
    for (int i = 0; i < N; ++i) {
        amin = std::min(amin, x[i]);
        amax = std::max(amax, x[i]);
    }
    std::vector<int> asA(N);
    for (int i = 0; i < N; ++i) {
        // Maps the smallest value to level 0 and the largest to 1023, with 0.5 added to round to
        // the nearest level. Equal extremes would divide by zero.
        asA[i] = static_cast<int>((x[i] - amin) * 1023.0 / (amax - amin) + 0.5);
    }
    // The result has end_delay entries but only end_delay - start_delay are filled, from the
    // front; the rest stay 0.
    std::vector<double> result(p.end_delay, 0.0);
    std::vector<int> pos(p.random);
    // The generator is set up once for all delays and references, so each count depends on every
    // draw made before it.
    int init = 1;
    UranState state;
    int r = 0;
    for (int tau = p.start_delay; tau < p.end_delay; ++tau) {
        int count = 0;
        // References 0, 20, ..., 1000 make 51 in all.
        for (int s = 0; s <= 1000; s += 20) {
            // The limit keeps the seventh coordinate in range: with 1638 points and tau = 19 it is
            // 1523, so the highest index read is 1522 + 6 * 19 = 1636.
            gamble_data(pos, p.no_process - 1 - 6 * tau, init, state);
            for (int q : pos) {
                // A pair counts only if all seven coordinates lie within 100 levels of each other,
                // and the loop ends at the first that does not.
                int e = 0;
                while (e < 7 && std::abs(asA[s + e * tau] - asA[q + e * tau]) <= 100) {
                    ++e;
                }
                count += e == 7;
            }
        }
        result[r++] = count;
    }
    return result;
}

MUT_INF_STR Params(int start, int end, int points, int random) {
    MUT_INF_STR p;
    p.start_delay = start;
    p.end_delay = end;
    p.no_process = points;
    p.random = random;
    return p;
}

// Iterates the Henon map with 1.4 and 0.3. Both updates need the old a, hence the temporary: from
// a = 0.1 and b = 0 the first value is 0.986 and b becomes 0.03.
std::vector<double> Henon(int n) {
    std::vector<double> x(static_cast<std::size_t>(n));
    double a = 0.1, b = 0.0;
    for (double& v : x) {
        const double next = 1.0 - 1.4 * a * a + b;
        b = 0.3 * a;
        a = next;
        v = a;
    }
    return x;
}

TEST(mutinformation, CountsMatchThePlainMethodAndRepeat) {
    constexpr int N = 16384;
    const std::vector<double> x = Henon(N);
    // 9000 random points cross the drawing chunks.
    const MUT_INF_STR p = Params(1, 20, N / 10, 9000);
    std::vector<int> progress;
    MutInfResult first = mutinformation(x, N, 1, p, [&](int r) { progress.push_back(r); }, {});
    ASSERT_TRUE(first.MUTMatrix) << first.refusal;
    EXPECT_TRUE(first.MUTMatrix->isReadOnly());
    ASSERT_EQ(first.MUTMatrix->size(), 20u);
    const std::vector<double> plain = PlainCounts(x, N, p);
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ((*first.MUTMatrix)[k], plain[k]) << k;
        EXPECT_GE((*first.MUTMatrix)[k], 0.0);
        // Each of the 51 references can match at most p.random positions.
        EXPECT_LE((*first.MUTMatrix)[k], 51.0 * p.random);
    }
    // Delays 1 to 19 fill 19 entries, so the twentieth keeps its zero.
    EXPECT_EQ((*first.MUTMatrix)[19], 0.0);
    EXPECT_GT((*first.MUTMatrix)[0], 0.0);
    EXPECT_EQ(progress.size(), 19u);
    EXPECT_EQ(progress.back(), 19);

    // A second run must start the generator anew; carrying its state over would change the counts.
    MutInfResult second = mutinformation(x, N, 1, p, {}, {});
    ASSERT_TRUE(second.MUTMatrix);
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ((*second.MUTMatrix)[k], (*first.MUTMatrix)[k]);
    }
}

// The other columns fall to about -20475, so reading them would change the value range and with it
// the levels.
TEST(mutinformation, ReadsOnlyColumnZero) {
    constexpr int N = 4096;
    const std::vector<double> x = Henon(N);
    const std::vector<double> wide =
        test::MakeSeries(N, 3, [&](int i, int c) { return c == 0 ? x[i] : -5.0 * i; });
    const MUT_INF_STR p = Params(2, 6, 400, 300);
    MutInfResult narrow = mutinformation(x, N, 1, p, {}, {});
    MutInfResult three = mutinformation(wide, N, 3, p, {}, {});
    ASSERT_TRUE(narrow.MUTMatrix && three.MUTMatrix);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ((*narrow.MUTMatrix)[k], (*three.MUTMatrix)[k]);
    }
}

// Values that cannot be quantised are refused before any is converted to an integer.
TEST(mutinformation, RefusesValuesItCannotQuantise) {
    constexpr int N = 4096;
    const MUT_INF_STR p = Params(1, 6, 400, 300);
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        std::vector<double> x = Henon(N);
        x[77] = bad;
        const MutInfResult r = mutinformation(x, N, 1, p, {}, {});
        EXPECT_FALSE(r.MUTMatrix) << bad;
        EXPECT_EQ(r.refusal, kNotFiniteSeries) << bad;
    }
    std::vector<double> wide = Henon(N);
    // Both values are finite, but their difference of 2e308 exceeds the largest double, so the
    // range becomes infinite.
    wide[1] = -1e308;
    wide[2] = 1e308;
    const MutInfResult r = mutinformation(wide, N, 1, p, {}, {});
    EXPECT_FALSE(r.MUTMatrix);
    EXPECT_FALSE(r.refusal.empty());
}

TEST(mutinformation, RefusesWhatWouldReadOutsideTheSeries) {
    const std::vector<double> x = Henon(2048);
    struct Case {
        int rows, start, end, points, random;
        bool accepted;
    };
    // The last reference reads row 1000 + 6 * (end - 1), which gives 1007 rows for end = 2 and
    // 1115 for end = 20. The random limit points - 1 - 6 * (end - 1) may be 0 but not negative:
    // 115 points pass at end = 20, 114 do not.
    const Case cases[] =
        {
            {1024, 1, 20, 102, 102, false},  // references need 1115 rows
            {1007, 1, 2, 7, 50, true},       // exactly fits: rows 0 ... 1006, laufe 0
            {1006, 1, 2, 7, 50, false},
            {2048, 1, 20, 114, 50, false},  // laufe -1 at the last delay
            {2048, 1, 20, 115, 50, true},
            {2048, 1, 2, 2049, 50, true},  // random vectors end at row 2047
            {2048, 1, 2, 2050, 50, false},
            {2048, -1, 5, 200, 50, false},
            {2048, 5, 5, 200, 50, false},
            {2048, 1, 5, 200, -1, false},
        };
    for (const Case& c : cases) {
        MutInfResult r = mutinformation(std::span(x).first(c.rows), c.rows, 1,
                                        Params(c.start, c.end, c.points, c.random), {}, {});
        EXPECT_EQ(static_cast<bool>(r.MUTMatrix), c.accepted)
            << c.rows << " " << c.start << " " << c.end << " " << c.points;
        EXPECT_EQ(r.refusal.empty(), c.accepted) << r.refusal;
    }
    const std::vector<double> constant(2048, 3.5);
    MutInfResult flat = mutinformation(constant, 2048, 1, Params(1, 5, 200, 50), {}, {});
    EXPECT_FALSE(flat.MUTMatrix);
    // A constant series has no range to divide by, so it needs a refusal of its own.
    EXPECT_NE(flat.refusal.find("constant"), std::string::npos);
}

TEST(mutinformation, StopLeavesNoResult) {
    const std::vector<double> x = Henon(2048);
    std::stop_source stop;
    stop.request_stop();
    MutInfResult r = mutinformation(x, 2048, 1, Params(1, 5, 200, 50), {}, stop.get_token());
    EXPECT_FALSE(r.MUTMatrix);
    // The empty text tells a stop from a refusal, which carries a reason.
    EXPECT_TRUE(r.refusal.empty());
}

TEST(MutinfDlg, InitialTextsAndChecks) {
    EXPECT_EQ(MutinfDlgInit(2048), (MutinfFields{"1", "20", "204", "204"}));
    struct Case {
        MutinfFields fields;
        const char* text;  // nullptr: accepted
    };
    // The accepted row shows how lenient the parsing is: a leading blank, a plus sign and trailing
    // letters pass, while a text without digits is refused.
    const Case cases[] = {
        {{"5", "5", "100", "100"}, "Delay time Error :"},
        {{"9", "3", "100", "100"}, "Delay time Error :"},
        {{"1", "20", "0", "100"}, "Processing Error :"},
        {{"1", "20", "100", "abc"}, "Processing Error :"},
        {{" 2", "30", "+150", "77x"}, nullptr},
    };
    for (const Case& c : cases) {
        MUT_INF_STR rec;
        const std::optional<DialogRefusal> refusal = MutinfDlgAccept(c.fields, rec);
        if (c.text == nullptr) {
            EXPECT_FALSE(refusal);
            // These numbers belong to the single accepted row, so a second one would need expected
            // values of its own.
            EXPECT_EQ(rec.start_delay, 2);
            EXPECT_EQ(rec.end_delay, 30);
            EXPECT_EQ(rec.no_process, 150);
            EXPECT_EQ(rec.random, 77);
        } else {
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->text, c.text);
            EXPECT_EQ(refusal->title, "Please check the actual values");
        }
    }
}

}  // namespace
}  // namespace kov
