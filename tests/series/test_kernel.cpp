/*
 * Runs the kernel's in-memory routines on small hand-built headers and matrices and compares the
 * results with values worked out by arithmetic. A HEADER gives the row and column counts and a
 * PTSSTR holds the matrices, so a test has to set both consistently before its call. Results come
 * back through the same structures: a shortened size, an embedded matrix, a filled point slot. The
 * remaining tests cover what is released or kept when a store is cleared, the packed exchange
 * object, and the limits of block allocation.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "HeadlessShell.h"
#include "kovKernel.h"

namespace kov {
namespace {

// Each element holds its own index, so row r, column c is r * cols + c. Both counts must be
// positive, because AllocateBlock returns nothing for zero.
BlockPtr makeSeries(int rows, int cols) {
    BlockPtr b = AllocateBlock(static_cast<std::size_t>(rows) * cols);
    for (std::size_t i = 0; i < b->size(); ++i) {
        (*b)[i] = static_cast<double>(i);
    }
    return b;
}

TEST(CheckHeader, ShortensToPowerOfTwoWithMessage) {
    struct Case {
        int size;
        int kept;
    };
    // The kept size is the largest power of two not above the given one: 1000 gives 512, and 2^21
    // - 1 drops to 2^20. Exact powers, 1 included, stay as they are without a message.
    const Case cases[] = {{1000, 512},
                          {1024, 1024},
                          {1, 1},
                          {(1 << 21) - 1, 1 << 20},
                          {1 << 21, 1 << 21},
                          {(1 << 24) - 1, 1 << 23},
                          {3, 2}};
    for (const Case& c : cases) {
        HEADER h;
        h.Size = c.size;
        // A new shell per case, so the recorded calls belong to this case alone.
        HeadlessShell shell;
        const int changed = CheckHeader(h, shell);
        EXPECT_EQ(h.Size, c.kept) << c.size;
        EXPECT_EQ(changed, c.size != c.kept ? 1 : 0) << c.size;
        ASSERT_EQ(shell.callsOf("messageBox").size(), c.size != c.kept ? 1u : 0u);
        if (changed) {
            EXPECT_EQ(shell.calls()[0].caption, "Kovalin");
            EXPECT_EQ(shell.calls()[0].text,
                      "The Length of time series isn't power of 2! Resizing it.");
        }
    }
}

TEST(CheckHeader, RexxFormIsSilent) {
    HEADER h;
    h.Size = 1000;
    EXPECT_EQ(CheckHeaderRexx(h), 1);
    EXPECT_EQ(h.Size, 512);
}

TEST(ChangePointers, EmbedsColumnZeroWithDelay) {
    HEADER h;
    h.Size = 100;
    h.ndim = 2;
    PTSSTR pts;
    pts.TSMatrix = makeSeries(100, 2);
    RECPARAMETER rec;
    rec.delay = 2;
    rec.dim_E = 3;
    ASSERT_EQ(ChangePointers(pts, rec, h), 0);
    // Eight of the 100 rows are given up. The last vector, 91, reads rows 91, 93 and 95, inside
    // the series.
    EXPECT_EQ(rec.Size, 92);
    ASSERT_TRUE(pts.RECMatrix);
    EXPECT_TRUE(pts.RECMatrix->isReadOnly());
    for (int i : {0, 50, 91}) {
        for (int j = 0; j < 3; ++j) {
            // Column 0 of row r holds 2r in a two-column series, so picking column 1 would give
            // odd values.
            EXPECT_EQ((*pts.RECMatrix)[i * 3 + j], 2.0 * (i + 2 * j));
        }
    }
}

TEST(ChangePointers, TooShortGivesNoRows) {
    HEADER h;
    h.Size = 8;
    h.ndim = 1;
    PTSSTR pts;
    pts.TSMatrix = makeSeries(8, 1);
    RECPARAMETER rec;
    rec.delay = 2;
    rec.dim_E = 3;
    // With the same delay and dimension, eight rows leave no vector. The call still returns 0, so
    // a caller must look at rec.Size.
    EXPECT_EQ(ChangePointers(pts, rec, h), 0);
    EXPECT_EQ(rec.Size, 0);
}

TEST(Store, FreeResizeMatrixResetsAndIsIdempotent) {
    STORE store;
    store.Header.Size = 16;
    store.Header.ndim = 1;
    store.Pts.TSMatrix = makeSeries(16, 1);
    // Both pointers share one block, and the final FreeMatrix has to clear both.
    store.Pts.BAKMatrix = store.Pts.TSMatrix;
    store.Pts.ACFMatrix = makeSeries(16, 1);
    store.Pts.CORMatrix = makeSeries(4, 2);
    store.Saving.Acf = 1;
    int resets = 0;
    const auto reset = [&] { ++resets; };
    FreeResizeMatrix(store, reset);
    // The second call finds the matrix already released, yet must succeed and invoke reset again.
    FreeResizeMatrix(store, reset);
    EXPECT_EQ(resets, 2);
    // The series and the CORMatrix survive this partial release, while the ACFMatrix goes and its
    // saving state moves from 1 to 2.
    EXPECT_TRUE(store.Pts.TSMatrix);
    EXPECT_FALSE(store.Pts.ACFMatrix);
    EXPECT_TRUE(store.Pts.CORMatrix);
    EXPECT_EQ(store.Saving.Acf, 2);
    EXPECT_EQ(store.Emb.Used_delay, 1);
    EXPECT_EQ(store.Emb.Recommended_dim_E, -1);
    FreeMatrix(store, reset);
    EXPECT_FALSE(store.Pts.TSMatrix);
    EXPECT_FALSE(store.Pts.BAKMatrix);
}

TEST(SpecialPoints, CentreOfGravityFillsSlot) {
    HEADER h;
    h.Size = 4;
    h.ndim = 3;
    PTSSTR pts;
    pts.TSMatrix = makeSeries(4, 3);
    PTLSPECIAL sp;
    sp.WhichSpecialPoint = 1;
    sp.Index = 2;
    CalcSpecialPoint(sp, pts, h);
    EXPECT_TRUE(sp.ValidFlag);
    EXPECT_EQ(sp.Count, 2);
    // Index counts from 1, so slot 2 of three coordinates starts at (2 - 1) * 3 = 3. The first
    // coordinate is the column mean (0 + 3 + 6 + 9) / 4 = 4.5.
    EXPECT_DOUBLE_EQ(sp.PointList[3], 4.5);
    EXPECT_DOUBLE_EQ(sp.PointList[4], 5.5);
    EXPECT_DOUBLE_EQ(sp.PointList[5], 6.5);
}

TEST(KovPrepareData, PacksSeriesAndRefusesLargeObjects) {
    HEADER h;
    h.Size = 4;
    h.ndim = 2;
    PTSSTR pts;
    pts.TSMatrix = makeSeries(4, 2);
    auto obj = KovPrepareData(kExchangeSeries, pts, 1, h);
    ASSERT_TRUE(obj);
    // The last 64 bytes are the 4 * 2 doubles; the name starts at offset 12.
    ASSERT_EQ(obj->size(), 12u + 256 + 8 + 64);
    std::uint32_t cb;
    // Copied out with memcpy because the byte buffer promises no alignment for wider types.
    std::memcpy(&cb, obj->data(), 4);
    EXPECT_EQ(cb, 10u);
    EXPECT_STREQ(reinterpret_cast<const char*>(obj->data() + 12), "Time Series");
    double last;
    std::memcpy(&last, obj->data() + obj->size() - 8, 8);
    EXPECT_EQ(last, 7.0);
    EXPECT_FALSE(KovPrepareData(kExchangeSeries, pts, 0, h));
    // No autocorrelation matrix was set in pts, so there is nothing to pack.
    EXPECT_FALSE(KovPrepareData(kExchangeAutocorrelation, pts, 1, h));
    h.Size = 4096;
    // 4096 * 2 doubles come to 65536 bytes before the leading fields are added.
    pts.TSMatrix = makeSeries(4096, 2);
    EXPECT_FALSE(KovPrepareData(kExchangeSeries, pts, 1, h));
}

TEST(MatrixBlock, RefusesZeroAndOverflow) {
    EXPECT_FALSE(AllocateBlock(0));
    // A quarter of the largest size_t, times 8 bytes per double, wraps around; the request must be
    // refused rather than served with a small block.
    EXPECT_FALSE(AllocateBlock(~std::size_t{0} / 4));
}

TEST(MatrixBlock, ShrinkKeepsTheFirstValues) {
    BlockPtr b = AllocateBlock(1 << 20);
    ASSERT_TRUE(b);
    for (std::size_t i = 0; i < b->size(); ++i) {
        (*b)[i] = static_cast<double>(i);
    }
    b->shrinkTo(1000);
    b->shrinkTo(5000);  // growing is no shrink: ignored
    ASSERT_EQ(b->size(), 1000u);
    EXPECT_EQ((*b)[0], 0.0);
    EXPECT_EQ((*b)[999], 999.0);
    b->makeReadOnly();
    EXPECT_TRUE(b->isReadOnly());
}

}  // namespace
}  // namespace kov
