// The estimators give the same numbers, to the last bit, on one thread, three and every core
// (and with each kernel of the steps where there are several);
// the series are long enough that several blocks of vectors are summed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Systems.h"
#include "fnn.h"
#include "maxlyap.h"
#include "mutual_hist.h"

namespace kov {
namespace {

constexpr unsigned kThreadCounts[] = {1, 3, 0};

// Henon x on a grid of 1/8: pairs chosen apart come to lie on the same grid points, so steps
// at the rounding floor are left out.
std::vector<double> GriddedHenon(int n) {
    std::vector<double> x = test::HenonX(n);
    for (double& v : x) {
        v = std::round(v * 8.0) / 8.0;
    }
    return x;
}

// 3500 values of Henon x, its first 1500 again, then its values from 2000 on: a vector of the
// copy and its original are one until the copy ends, so a small neighbourhood that holds only
// the other one stays at the floor until then.
std::vector<double> RepeatedHenon() {
    std::vector<double> x = test::HenonX(3500);
    x.insert(x.end(), x.begin(), x.begin() + 1500);
    x.insert(x.end(), x.begin() + 2000, x.begin() + 3500);
    return x;
}

TEST(EstimatorThreads, MaxLyapunovCurveDoesNotDependOnTheThreadsOrTheKernel) {
    // Several blocks of vectors; neighbours near the end followed for fewer than K steps; step
    // counts that are no multiple of the vector widths.
    struct Case {
        std::vector<double> x;
        int delay;
        int dim;
        int steps;
        double radius;
        bool floorReached;  // some steps are left out at the floor
    };
    const Case cases[] = {
        {test::LorenzX(12000), 10, 3, 300, 0.0, false},
        {test::LorenzX(12000), 10, 3, 300, 0.5, false},
        {GriddedHenon(6000), 1, 2, 2997, 0.0, true},
        {RepeatedHenon(), 1, 2, 1201, 0.005, true},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.x.size());
        MaxLyapParams p;
        p.delay = c.delay;
        p.dim = c.dim;
        p.steps = c.steps;
        p.kantzRadius = c.radius;
        p.kernel = MaxLyapKernel::Portable;
        p.threads = 1;
        const MaxLyapResult portable = *CalcMaxLyapunov(c.x, n, 1, 0.01, p, {}, {});
        ASSERT_TRUE(portable.refusal.empty());
        // Vectors still followed never grow in number with k, so a rise shows the floor.
        EXPECT_EQ(!std::is_sorted(portable.pairs.rbegin(), portable.pairs.rend()), c.floorReached)
            << c.radius;
        for (const MaxLyapKernel kernel :
             {MaxLyapKernel::Portable, MaxLyapKernel::Avx2, MaxLyapKernel::Fastest}) {
            for (const unsigned threads : kThreadCounts) {
                p.kernel = kernel;
                p.threads = threads;
                const MaxLyapResult r = *CalcMaxLyapunov(c.x, n, 1, 0.01, p, {}, {});
                EXPECT_EQ(r.divergence, portable.divergence) << c.radius << ' ' << threads;
                EXPECT_EQ(r.pairs, portable.pairs) << c.radius << ' ' << threads;
                EXPECT_EQ(r.lambdaNats, portable.lambdaNats) << c.radius << ' ' << threads;
            }
        }
    }
}

TEST(EstimatorThreads, MaxLyapunovReadsAColumnOfSeveral) {
    const int n = 6000;
    const std::vector<double> x = test::LorenzX(n);
    std::vector<double> two(2 * static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < x.size(); ++i) {
        two[2 * i] = -x[i];
        two[2 * i + 1] = x[i];
    }
    MaxLyapParams p;
    p.delay = 10;
    p.dim = 3;
    p.steps = 200;
    const MaxLyapResult alone = *CalcMaxLyapunov(x, n, 1, 0.01, p, {}, {});
    p.column = 1;
    const MaxLyapResult second = *CalcMaxLyapunov(two, n, 2, 0.01, p, {}, {});
    EXPECT_EQ(second.divergence, alone.divergence);
}

TEST(EstimatorThreads, FnnAndCaoDoNotDependOnTheThreads) {
    // 9000 Lorenz vectors in the trees; 3000 Henon vectors up to m 24, above 20 in the sweep.
    struct Case {
        std::vector<double> x;
        int delay;
        int dimMax;
    };
    const Case cases[] = {{test::LorenzX(9000), 17, 6}, {test::HenonX(3000), 1, 24}};
    for (const Case& c : cases) {
        FnnParams p;
        p.delay = c.delay;
        p.dimMax = c.dimMax;
        std::vector<FnnResult> runs;
        for (const unsigned threads : kThreadCounts) {
            p.threads = threads;
            const int n = static_cast<int>(c.x.size());
            runs.push_back(*CalcFnn(c.x, n, 1, p, {}, {}));
        }
        for (const FnnResult& r : runs) {
            EXPECT_EQ(r.falseShare, runs[0].falseShare) << c.dimMax;
            EXPECT_EQ(r.firstShare, runs[0].firstShare) << c.dimMax;
            EXPECT_EQ(r.secondShare, runs[0].secondShare) << c.dimMax;
            EXPECT_EQ(r.E1, runs[0].E1) << c.dimMax;
            EXPECT_EQ(r.E2, runs[0].E2) << c.dimMax;
        }
    }
}

TEST(EstimatorThreads, MutualInformationDoesNotDependOnTheThreads) {
    const int n = 20000;
    const std::vector<double> x = test::LorenzX(n);
    std::vector<MutualHistResult> runs;
    for (const unsigned threads : kThreadCounts) {
        MutualHistParams p;
        p.maxDelay = 60;
        p.threads = threads;
        runs.push_back(*CalcMutualHist(x, n, 1, p, {}, {}));
    }
    for (const MutualHistResult& r : runs) {
        EXPECT_EQ(r.information, runs[0].information);
        EXPECT_EQ(r.floor, runs[0].floor);
        EXPECT_EQ(r.floorSpread, runs[0].floorSpread);
    }
}

}  // namespace
}  // namespace kov
