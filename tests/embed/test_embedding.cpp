/*
 * Checks the fill factor computation from its arithmetic upwards: LU with Det, the random index
 * from getnext, EmbeddingTS as a whole, the random list it takes, and the dialogs that hold its
 * parameters. Results are flat tables with one row per delay tau and one column per dimension,
 * starting at dimension 2. The helper lastDelay gives the number of rows filled in a column, and
 * the expected zeros and progress counts follow from it. Most EmbeddingTS tests go through run and
 * compare whole results through table.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Embedding.h"
#include "Series.h"

namespace kov {
namespace {

// The copy lets two results be compared element by element with ==. DIMMatrix is dereferenced
// unchecked, so a refused or stopped run must not get here.
std::vector<double> table(const FillFactorResult& r) {
    return {r.DIMMatrix->values().begin(), r.DIMMatrix->values().end()};
}

// The last two arguments stay empty: no progress callback, and a default stop token, which can
// never report a stop request. Tests of progress and stopping therefore call EmbeddingTS directly.
FillFactorResult run(const std::vector<double>& ts, int n, int d, int column, int maxDim,
                     int procent, const std::vector<int>& list, unsigned threads = 1) {
    return EmbeddingTS(ts, n, d, column, maxDim, procent, list, threads, {}, {});
}

// Determinant by cofactor expansion along the first row.
double cofactorDet(const std::vector<double>& a, int n) {
    // Ends the recursion, so n must be at least 1. The work grows like n!, which is 720 terms at n
    // = 6.
    if (n == 1) return a[0];
    double det = 0.0;
    for (int col = 0; col < n; ++col) {
        std::vector<double> minor;
        // The minor leaves out row 0 and column col and stays row-major. For {0, 1, 1, 0}, column
        // 0 adds 0 * 0 and column 1 subtracts 1 * 1, which gives -1.
        for (int i = 1; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (j != col) minor.push_back(a[i * n + j]);
        det += (col % 2 ? -1.0 : 1.0) * a[col] * cofactorDet(minor, n - 1);
    }
    return det;
}

TEST(LU, DeterminantMatchesCofactorExpansion) {
    for (int n = 1; n <= 6; ++n) {
        const std::vector<double> noise = test::uniform(n * n, 100 + n);
        std::vector<double> a(noise.begin(), noise.end());
        for (double& v : a) v -= 0.5;
        // The reference is taken before LU runs, because LU and Det afterwards work on this same
        // array.
        const double expected = cofactorDet(a, n);
        std::vector<int> indx(n);
        double d = 0.0;
        ASSERT_EQ(LU(a, n, indx, d), 0);
        // The tolerance is relative for determinants above 1 in size and an absolute 1e-12 below
        // that.
        EXPECT_NEAR(Det(a, n, d), expected, 1e-12 * std::max(1.0, std::abs(expected))) << n;
    }
    // Pivoting: a zero leading element needs a row exchange, which flips the parity.
    std::vector<double> swapped = {0, 1, 1, 0};
    std::vector<int> indx(2);
    double d = 0.0;
    ASSERT_EQ(LU(swapped, 2, indx, d), 0);
    EXPECT_EQ(Det(swapped, 2, d), -1.0);
}

TEST(LU, ZeroRowIsReportedAndSingularMatrixCompletes) {
    std::vector<double> zeroRow = {1, 2, 0, 0};
    std::vector<int> indx(2);
    double d = 0.0;
    EXPECT_EQ(LU(zeroRow, 2, indx, d), 1);
    std::vector<double> singular = {1, 2, 2, 4};
    // The second row is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0, but no row is
    // zero and LU must still return 0. The bound of 1e-19 leaves room for a tiny nonzero pivot.
    ASSERT_EQ(LU(singular, 2, indx, d), 0);
    EXPECT_NEAR(Det(singular, 2, d), 0.0, 1e-19);
}

TEST(Getnext, DividesTheExactProduct) {
    // 93 * 17969 = 51 * 32767: dividing r first would round just below 51.
    EXPECT_EQ(getnext(93, 17969), 51);
    EXPECT_EQ(getnext(7, 32767), 7);
    // 7 * 32766 / 32767 is about 6.9998 and is cut to 6, not rounded to 7.
    EXPECT_EQ(getnext(7, 32766), 6);
    EXPECT_EQ(getnext(100000, 32767), 100000);  // no int overflow of the product
    EXPECT_EQ(getnext(0, 12345), 0);
}

TEST(Getnext, StaysWithinZeroToSize) {
    bool sawTop = false;
    // If the generator's values 0 to 32767 are equally likely, 200000 draws hit 32767 about six
    // times, so missing the top value is improbable but not impossible.
    for (int i = 0; i < 200000; ++i) {
        const int r = getnext(7);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 7);
        sawTop = sawTop || r == 7;
    }
    EXPECT_TRUE(sawTop);  // size itself is reached when the generator gives 32767
}

// The delays computed for dimension d: 1 .. N'/(d+1) - 1.
int lastDelay(int usedRows, int d) { return usedRows / (d + 1) - 1; }

TEST(EmbeddingTS, ConstantSeriesGivesMinusThreeInEveryComputedElement) {
    const int n = 256;
    const int maxDim = 5;
    for (double value : {0.0, 5.0, -1234.5}) {
        const std::vector<double> ts(n, value);
        const FillFactorResult r = run(ts, n, 1, 1, maxDim, 100, FillFactorRandomList(n, maxDim));
        ASSERT_TRUE(r.DIMMatrix) << r.refusal;
        EXPECT_EQ(r.dim_E, 5);
        // 256 / (2 + 5 + 1) = 32.
        EXPECT_EQ(r.Lenght, n / (2 + maxDim + 1));
        ASSERT_EQ(r.DIMMatrix->size(), static_cast<std::size_t>(n * maxDim));
        for (int tau = 1; tau <= n; ++tau) {
            for (int d = 2; d <= maxDim + 1; ++d) {
                // With n = 256, dimension 2 is filled up to tau = 256 / 3 - 1 = 84 and dimension 6
                // only up to 256 / 7 - 1 = 35. Elements beyond that keep 0, so the exact
                // comparison tells computed elements from untouched ones.
                const double expected = tau <= lastDelay(n, d) ? -3.0 : 0.0;
                ASSERT_EQ((*r.DIMMatrix)[(tau - 1) * maxDim + (d - 2)], expected)
                    << value << " " << tau << " " << d;
            }
        }
    }
}

TEST(EmbeddingTS, LastFilledRowPerDimension) {
    const int n = 600;
    const int maxDim = 5;
    const std::vector<double> x = test::henonX(n);
    const FillFactorResult r = run(x, n, 1, 1, maxDim, 100, FillFactorRandomList(n, maxDim));
    ASSERT_TRUE(r.DIMMatrix);
    EXPECT_TRUE(r.DIMMatrix->isReadOnly());
    for (int d = 2; d <= maxDim + 1; ++d) {
        const int last = lastDelay(n, d);
        for (int tau = 1; tau <= last; ++tau) {
            const double v = (*r.DIMMatrix)[(tau - 1) * maxDim + (d - 2)];
            ASSERT_TRUE(std::isfinite(v) && v != 0.0) << d << " " << tau;
        }
        // Rows count from tau = 1, so index last * maxDim is the row of tau = last + 1, the first
        // one not computed.
        EXPECT_EQ((*r.DIMMatrix)[last * maxDim + (d - 2)], 0.0) << d;
    }
    EXPECT_EQ(lastDelay(n, 2), n / 3 - 1);
}

TEST(EmbeddingTS, HalfUseReadsOnlyTheFirstHalf) {
    const int n = 1024;
    const int maxDim = 3;
    // Two columns; the second is used. Its second half is wild, which would change the range.
    const std::vector<double> x = test::henonX(n);
    std::vector<double> ts(2 * n), half(n / 2);
    for (int i = 0; i < n; ++i) {
        // Columns are numbered from 1. The unused first column is constant, so reading it by
        // mistake would give -3 throughout instead of the values of the Henon series.
        ts[2 * i] = 99.0;
        ts[2 * i + 1] = i < n / 2 ? x[i] : 1e6 * x[i];
        if (i < n / 2) half[i] = x[i];
    }
    // The list must fit the rows in use, here 50 percent of 1024 = 512, and both runs share it so
    // that their tables can be equal.
    const std::vector<int> list = FillFactorRandomList(n / 2, maxDim);
    const FillFactorResult used = run(ts, n, 2, 2, maxDim, 50, list);
    const FillFactorResult alone = run(half, n / 2, 1, 1, maxDim, 100, list);
    ASSERT_TRUE(used.DIMMatrix && alone.DIMMatrix);
    EXPECT_EQ(table(used), table(alone));
    // The column count enters the divisor: 512 / (2 * 2 + 3 + 1) = 64.
    EXPECT_EQ(used.Lenght, (n / 2) / (2 * 2 + maxDim + 1));
}

TEST(EmbeddingTS, ParallelRunEqualsSingleThreadedRun) {
    const int n = 2048;
    const std::vector<double> x = test::henonX(n);
    const std::vector<int> list = FillFactorRandomList(n, 5);
    const std::vector<double> single = table(run(x, n, 1, 1, 5, 100, list, 1));
    for (unsigned threads : {2u, 3u, 8u, 0u}) {
        // Equality is exact, so no element may depend on how the work is divided among the
        // threads. A thread count of 0 is held to the same result.
        EXPECT_EQ(table(run(x, n, 1, 1, 5, 100, list, threads)), single) << threads;
    }
}

TEST(EmbeddingTS, ReportsEveryCellAndEndsAtHundredPercent) {
    const int n = 300;
    const std::vector<double> x = test::henonX(n);
    int calls = 0;
    int lastPercent = -1;
    bool monotonic = true;
    const FillFactorResult r =
        EmbeddingTS(x, n, 1, 1, 2, 100, FillFactorRandomList(n, 2), 4,
                    [&](int tau, int d, int percent) {
                        // These are plain variables although four threads are requested, so the
                        // test relies on the callback calls not overlapping.
                        ++calls;
                        monotonic = monotonic && percent >= lastPercent && tau >= 1 && d >= 2;
                        lastPercent = percent;
                    },
                    {});
    ASSERT_TRUE(r.DIMMatrix);
    // For 300 rows that is 99 + 74 = 173 calls, one per computed element.
    EXPECT_EQ(calls, lastDelay(n, 2) + lastDelay(n, 3));
    EXPECT_EQ(lastPercent, 100);
    EXPECT_TRUE(monotonic);
}

TEST(EmbeddingTS, StopLeavesNoResult) {
    const int n = 2048;
    const std::vector<double> x = test::henonX(n);
    std::stop_source source;
    const FillFactorResult r = EmbeddingTS(
        x, n, 1, 1, 5, 100, FillFactorRandomList(n, 5), 4,
        [&](int, int, int percent) {
            // The request comes from inside the callback and may be repeated by later calls; after
            // the first one it has no further effect.
            if (percent >= 10) source.request_stop();
        },
        source.get_token());
    EXPECT_FALSE(r.DIMMatrix);
    // An empty refusal together with a missing matrix marks a stopped run. A refused run has no
    // matrix either but gives its reason.
    EXPECT_TRUE(r.refusal.empty());
}

TEST(EmbeddingTS, RefusesBadParametersAndForeignRandomLists) {
    const int n = 256;
    const std::vector<double> x = test::henonX(n);
    const std::vector<int> list = FillFactorRandomList(n, 5);
    struct Case {
        int rows, column, maxDim, procent;
        std::vector<int> list;
    };
    // Each row changes one thing in an otherwise valid call. The series has one column, so columns
    // 0 and 2 both lie outside it, and maxDim may be 1 to 20. With 5 rows the last delay for
    // dimension 2 is 5 / 3 - 1 = 0. List entries may reach n / 8 = 32, so 33 is refused.
    const Case cases[] = {
        {n, 0, 5, 100, list},
        {n, 2, 5, 100, list},
        {n, 1, 21, 100, list},
        {n, 1, 0, 100, list},
        {n, 1, 5, 0, list},
        {n, 1, 5, 101, list},
        {5, 1, 5, 100, list},                                            // nothing to compute
        {n, 1, 5, 100, std::vector<int>(list.begin(), list.end() - 1)},  // too short
        {n, 1, 5, 100, std::vector<int>(list.size(), n / 8 + 1)},        // corners too late
    };
    for (const Case& c : cases) {
        const FillFactorResult r = run(x, c.rows, 1, c.column, c.maxDim, c.procent, c.list);
        EXPECT_FALSE(r.DIMMatrix);
        EXPECT_FALSE(r.refusal.empty()) << c.column << " " << c.maxDim << " " << c.procent;
    }
}

TEST(FillFactorRandomList, HalfTheRowsWithinTheStartRange) {
    for (int rows : {100, 101, 4096}) {
        const std::vector<int> list = FillFactorRandomList(rows, 5);
        // An odd row count rounds up: 101 rows give 51 entries, each between 0 and 12.
        EXPECT_EQ(list.size(), static_cast<std::size_t>((rows + 1) / 2));
        for (int r : list) {
            ASSERT_GE(r, 0);
            ASSERT_LE(r, rows / 8);
        }
    }
}

TEST(InitEmbDialog, DefaultsLimitsAndOk) {
    HEADER header;
    header.Size = 4096;
    header.ndim = 3;
    EMBEDDING emb;
    // A leftover value that SetEmbeddingDefaults must replace; the dialog then shows 5.
    emb.MaxEmbDim = 9;
    SetEmbeddingDefaults(emb);
    InitEmbDialog dlg(emb, header);
    EXPECT_EQ(dlg.sizeText(), "4096");
    EXPECT_EQ(dlg.dimText(), "3");
    EXPECT_EQ(dlg.column, 1);
    EXPECT_EQ(dlg.maxEmbDim, 5);
    EXPECT_EQ(dlg.highestDim(), 6);  // dimensions 2 ... 6
    EXPECT_EQ(dlg.procent, 100);
    dlg.spinChanged(InitEmbDialog::kColumnSpin, 7);
    // The spin button holds the highest dimension, which is one more than MaxEmbDim. Position 25
    // would mean 24 and is limited to 20, the largest value EmbeddingTS accepts; likewise column 7
    // is limited to the 3 columns present.
    dlg.spinChanged(InitEmbDialog::kMaxEmbDimSpin, 25);
    dlg.spinChanged(InitEmbDialog::kProcentSpin, 50);
    EXPECT_EQ(dlg.ok(emb), 1);
    EXPECT_EQ(emb.TsColomn, 3);
    EXPECT_EQ(emb.MaxEmbDim, 20);
    EXPECT_EQ(emb.Procent, 50);
    // A highest dimension of 5 computes dimensions 2 ... 5: four of them.
    dlg.spinChanged(InitEmbDialog::kMaxEmbDimSpin, 5);
    dlg.ok(emb);
    EXPECT_EQ(emb.MaxEmbDim, 4);
    dlg.spinChanged(InitEmbDialog::kMaxEmbDimSpin, 1);
    // Dimension 2 is the lowest computed, so a highest dimension of 1 is raised to 2.
    EXPECT_EQ(dlg.highestDim(), 2);
}

TEST(EditEmbDialog, NotAvailableBeforeAPredictionErrorRun) {
    MAIN_EMB_PARAMETERS emb;  // as after a load: -1, -1, used 0 and 0
    EditEmbDialog before(emb);
    EXPECT_EQ(before.recommendedDelayText(), "N/A");
    EXPECT_EQ(before.recommendedDimText(), "N/A");
    EXPECT_EQ(before.delay, 1);  // the spin buttons start at 1
    EXPECT_EQ(before.dim, 1);
    emb.Recommended_delay = emb.Used_delay = 4;
    emb.Recommended_dim_E = emb.Used_dim_E = 3;
    EditEmbDialog after(emb);
    EXPECT_EQ(after.recommendedDelayText(), "4");
    EXPECT_EQ(after.recommendedDimText(), "3");
    after.spinChanged(EditEmbDialog::kDelaySpin, 20000);
    after.spinChanged(EditEmbDialog::kDimSpin, 7);
    EXPECT_EQ(after.ok(emb), 1);
    EXPECT_EQ(emb.Used_delay, 16384);
    EXPECT_EQ(emb.Used_dim_E, 7);
    // Confirming the dialog writes the used pair only; the recommendation stays as the prediction
    // error run left it.
    EXPECT_EQ(emb.Recommended_delay, 4);
}

// The delay comes first, and the blanks inside the parentheses belong to the expected text.
TEST(FillPairText, ShowsDelayAndDimension) { EXPECT_EQ(FillPairText(12, 3), "( 12,3 )"); }

}  // namespace
}  // namespace kov
