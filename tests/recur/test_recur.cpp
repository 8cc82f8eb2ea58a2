/*
 * Tests the sizes offered for a recurrence picture, the input check and the computed picture
 * itself. RecurSettings derives the width and height that a series of N values allows for an
 * embedding; CheckRecurrenceInput returns an empty string for input that fits the series, and the
 * tests call it before CalcRecurrence wherever the sizes are near a limit. CalcRecurrence is held
 * against hand-worked cells and against a plain single-threaded loop that must agree with it bit
 * for bit. The picture is stored row by row, one row per lag and one column per time, and row 0
 * stays 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "RecurSettings.h"
#include "TempDir.h"
#include "recur.h"

namespace kov {
namespace {

// The columns are interleaved: the value of row i and column c is at i * ndim + c. The small
// rising term keeps the sines from repeating exactly, so distances differ from one period to the
// next.
std::vector<double> sineSeries(int rows, int ndim) {
    std::vector<double> v(static_cast<std::size_t>(rows) * ndim);
    for (int i = 0; i < rows; ++i) {
        for (int c = 0; c < ndim; ++c) {
            v[static_cast<std::size_t>(i) * ndim + c] = std::sin(0.05 * i * (c + 1)) + 0.001 * i;
        }
    }
    return v;
}

// The maximum is N - m(d + 1) = 4096 - 10 * 4 = 4056 and both start values are N/2 - 40 = 2008.
// Width and height share that maximum, so changing one can push the other down.
TEST(RecurSettings, StartValuesAndCoupling) {
    RecurSettings s(4096, 10, 3);
    EXPECT_TRUE(s.usable());
    EXPECT_EQ(s.max(), 4056);
    EXPECT_EQ(s.x(), 2008);
    EXPECT_EQ(s.y(), 2008);
    // A width of 3000 leaves 4056 - 3000 = 1056 for the height, which therefore falls from 2008.
    s.spinChanged(3000, 2008);
    EXPECT_EQ(s.y(), 1056);
    EXPECT_EQ(s.yLimit(), 1056);
    EXPECT_LE(s.x() + s.y(), s.max());
    // A width at the maximum would leave a height of 0, so the width has to give way for at least
    // one lag to remain.
    s.spinChanged(s.max(), 1056);
    EXPECT_GE(s.y(), 1);
    EXPECT_LE(s.x() + s.y(), s.max());
}

TEST(RecurSettings, UnusableEmbeddingsAreRefused) {
    // Products that do not fit an int must not wrap into a usable maximum.
    const int cases[][2] = {{0, 3}, {-5, 3}, {2000000000, 3}, {2, 2147483647}};
    // With a delay of 2000000000 the product 2000000000 * 4 exceeds an int; with a dimension of
    // 2147483647 the sum d + 1 already does.
    for (const auto& c : cases) {
        const RecurSettings s(4096, c[0], c[1]);
        EXPECT_FALSE(s.usable()) << c[0] << " " << c[1];
        EXPECT_FALSE(s.message().empty());
    }
}

TEST(RecurSettings, ShortSeries) {
    // N/2 <= m(d + 1) but the series still holds a small picture.
    RecurSettings small(60, 10, 3);
    // Here N/2 - m(d + 1) = 30 - 40 is negative, so the usual start value is no use. The 60 - 40 =
    // 20 that remain are divided between width and height.
    EXPECT_TRUE(small.usable());
    EXPECT_EQ(small.x() + small.y(), 20);
    EXPECT_GE(small.y(), 1);
    // 40 - 10 * 4 = 0 leaves nothing to divide.
    RecurSettings none(40, 10, 3);
    EXPECT_FALSE(none.usable());
    EXPECT_FALSE(none.message().empty());
}

TEST(RecurPalette, GreyRamp) {
    const auto p = RecurPalette();
    // The checked entries fit 256 - 4 * i, with index 0 held at 255 because 256 does not fit a
    // byte: 256 - 4 = 252 and 256 - 4 * 63 = 4.
    EXPECT_EQ(p[0].bRed, 255);
    EXPECT_EQ(p[1].bRed, 252);
    EXPECT_EQ(p[63].bGreen, 4);
    EXPECT_EQ(p[63].fcOptions, 1);
}

TEST(CalcRecurrence, IndexesAndUntouchedLagZero) {
    // x = 0, 0, 0, 1: with delay 1, dim 1 the pair (0, 3) is the farthest and (0, 1) identical.
    const std::vector<double> x = {0, 0, 0, 1, 1, 1};
    // The fields are series, rows, columns, column, delay, dimension, width and height. The
    // farthest value read is 2 + 2 + 0 = 4, inside the 6 rows.
    RecurrenceInput in{x, 6, 1, 0, 1, 1, 3, 3};
    ASSERT_EQ(CheckRecurrenceInput(in), "");
    const RecurrenceResult r = CalcRecurrence(in, {}, 1);
    EXPECT_FLOAT_EQ(r.Dmax, 1.0f);
    EXPECT_EQ(r.image[1 * 3 + 0], 0);   // D(0,1) = 0: brightest
    EXPECT_EQ(r.image[1 * 3 + 2], 63);  // D(2,1) = 1 = Dmax: 64 limited to 63
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.image[i], 0);  // lag 0 row is never painted
    }
    EXPECT_FALSE(r.flat);
}

// With all values equal Dmax is 0, and scaling by 64 / Dmax would divide by zero. The result has
// to report this as flat and hold index 0 in all cells.
TEST(CalcRecurrence, FlatSeriesGivesDefinedPicture) {
    const std::vector<double> x(100, 2.5);
    RecurrenceInput in{x, 100, 1, 0, 2, 2, 40, 40};
    const RecurrenceResult r = CalcRecurrence(in, {}, 0);
    EXPECT_TRUE(r.flat);
    for (std::uint8_t v : r.image) {
        EXPECT_EQ(v, 0);
    }
}

TEST(CalcRecurrence, SameGridForAnyThreadCountAndProgressPerColumn) {
    const std::vector<double> x = sineSeries(1024, 3);
    RecurrenceInput in{x, 1024, 3, 1, 10, 3, 300, 200};
    ASSERT_EQ(CheckRecurrenceInput(in), "");
    RecurrenceResult first;
    // The run on one thread comes first, as its result is the reference for the run on seven,
    // which do not divide the 300 columns evenly.
    for (unsigned threads : {1u, 7u}) {
        // Calls come one at a time; painting is announced once, before any progress.
        std::vector<int> seen;
        int paintingAt = -1;
        const RecurrenceResult r = CalcRecurrence(
            in, [&](int p) { seen.push_back(p); }, threads,
            [&] { paintingAt = static_cast<int>(seen.size()); });
        EXPECT_EQ(paintingAt, 0);
        // After column i the progress is i * 100 / x_size: 0 first, 299 * 100 / 300 = 99 last.
        ASSERT_EQ(seen.size(), 300u);
        EXPECT_EQ(seen.front(), 0);
        EXPECT_EQ(seen[150], 50);
        EXPECT_EQ(seen.back(), 99);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        if (threads == 1) {
            first = r;
        } else {
            EXPECT_EQ(r.image, first.image);
            EXPECT_EQ(r.Dmax, first.Dmax);
        }
    }
}

// The picture as the plain two-pass loop over columns and lags computes it.
RecurrenceResult plainRecurrence(const RecurrenceInput& in) {
    // Starting at the chosen column lets the stride ndim stay within that column.
    const double* x = in.series.data() + in.column;
    RecurrenceResult r;
    r.image.assign(static_cast<std::size_t>(in.x_size) * in.y_size, 0);
    // The first pass must finish before any cell is painted, as the scale depends on the largest
    // distance of the whole picture. Lags start at 1 because lag 0 compares a vector with itself.
    for (int i = 0; i < in.x_size; ++i) {
        for (int j = 1; j < in.y_size; ++j) {
            r.Dmax = std::max(r.Dmax, RecurrenceDistance(x, in.ndim, in.delay, in.dim, i, j));
        }
    }
    const float scale = r.Dmax == 0.0f ? 0.0f : 64.0f / r.Dmax;
    for (int i = 0; i < in.x_size; ++i) {
        for (int j = 1; j < in.y_size; ++j) {
            const float D = RecurrenceDistance(x, in.ndim, in.delay, in.dim, i, j);
            // The cast cuts off the fraction: half of Dmax gives 32, while Dmax itself gives 64
            // and is limited to 63.
            r.image[static_cast<std::size_t>(j) * in.x_size + i] =
                static_cast<std::uint8_t>(std::min(static_cast<int>(D * scale), kRecurMaxIndex));
        }
    }
    return r;
}

TEST(CalcRecurrence, MatchesThePlainLoopOnRandomData) {
    std::mt19937 gen(20240611);
    std::uniform_real_distribution<double> value(-3.0, 3.0);
    struct Shape {
        int rows, ndim, column, delay, dim, x, y;
    };
    // Widths that are and are not multiples of the column runs, one lag, one time, wide
    // dimensions and strided columns.
    const Shape shapes[] = {{1024, 1, 0, 10, 3, 500, 400}, {1024, 3, 2, 7, 5, 129, 300},
                            {512, 2, 1, 1, 1, 64, 447},    {512, 1, 0, 3, 9, 1, 200},
                            {512, 1, 0, 3, 2, 300, 1},     {700, 4, 3, 2, 16, 193, 193}};
    for (const Shape& s : shapes) {
        std::vector<double> x(static_cast<std::size_t>(s.rows) * s.ndim);
        for (double& v : x) {
            // The power of ten spreads the magnitudes from about 0.001 to 1000 times the drawn
            // value, so a different order of summation would show up in the exact comparisons
            // below.
            v = value(gen) * std::pow(10.0, value(gen));
        }
        const RecurrenceInput in{x, s.rows, s.ndim, s.column, s.delay, s.dim, s.x, s.y};
        ASSERT_EQ(CheckRecurrenceInput(in), "");
        const RecurrenceResult plain = plainRecurrence(in);
        for (unsigned threads : {1u, 3u, 0u}) {
            const RecurrenceResult r = CalcRecurrence(in, {}, threads);
            EXPECT_EQ(r.Dmax, plain.Dmax) << s.x << "x" << s.y << " on " << threads;
            EXPECT_TRUE(r.image == plain.image) << s.x << "x" << s.y << " on " << threads;
        }
    }
}

TEST(CalcRecurrence, RefusesAPictureLargerThanMemory) {
    const std::vector<double> x(1 << 20, 1.0);
    // The input check passes, since the last index is 499999 + 499999 + 1 = 999999 and the series
    // has 1048576 values. The picture would need 2.5e11 cells of one byte, so the refusal has to
    // come from CalcRecurrence.
    const RecurrenceInput in{x, 1 << 20, 1, 0, 1, 2, 500000, 500000};
    ASSERT_EQ(CheckRecurrenceInput(in), "");
    const RecurrenceResult r = CalcRecurrence(in, {}, 2);
    EXPECT_TRUE(r.tooLarge);
    EXPECT_TRUE(r.image.empty());
}

TEST(CheckRecurrenceInput, RefusesVectorsOutsideTheSeries) {
    const std::vector<double> x(100, 0.0);
    struct Case {
        RecurrenceInput in;
        bool ok;
    };
    const Case cases[] = {
        {{x, 100, 1, 0, 10, 3, 40, 41}, true},   // last index 39 + 40 + 20 = 99
        {{x, 100, 1, 0, 10, 3, 40, 42}, false},  // one past the end
        {{x, 100, 1, 1, 10, 3, 10, 10}, false},  // no column 1
        {{x, 100, 1, 0, 0, 3, 10, 10}, false},  {{x, 100, 1, 0, 1, 1, 0, 10}, false},
        {{x, 0, 1, 0, 1, 1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckRecurrenceInput(c.in).empty(), c.ok) << c.in.y_size;
    }
}

TEST(WriteRecurrenceTime, WritesOneLine) {
    const test::TempDir tmp("kov-recur-time");
    const std::filesystem::path& dir = tmp.path();
    WriteRecurrenceTime(dir.string(), 2.0);
    std::ifstream f(dir / "recur.txt");
    std::string line;
    std::getline(f, line);
    EXPECT_EQ(line, "recurrence: 2.000000");
    // Nothing is checked afterwards: the call only has to return when the file cannot be created.
    WriteRecurrenceTime("/nonexistent/dir", 1.0);
}

}  // namespace
}  // namespace kov
