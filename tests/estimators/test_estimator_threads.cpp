// The estimators give the same numbers, to the last bit, on one thread, three and every core;
// the series are long enough that several blocks of vectors are summed.
#include <gtest/gtest.h>

#include <vector>

#include "Systems.h"
#include "fnn.h"
#include "maxlyap.h"
#include "mutual_hist.h"

namespace kov {
namespace {

constexpr unsigned kThreadCounts[] = {1, 3, 0};

TEST(EstimatorThreads, MaxLyapunovCurveDoesNotDependOnTheThreads) {
    const int n = 12000;
    const std::vector<double> x = test::LorenzX(n);
    for (const double radius : {0.0, 0.5}) {
        MaxLyapParams p;
        p.delay = 10;
        p.dim = 3;
        p.steps = 300;
        p.kantzRadius = radius;
        std::vector<MaxLyapResult> runs;
        for (const unsigned threads : kThreadCounts) {
            p.threads = threads;
            runs.push_back(*CalcMaxLyapunov(x, n, 1, 0.01, p, {}, {}));
        }
        for (const MaxLyapResult& r : runs) {
            EXPECT_EQ(r.divergence, runs[0].divergence) << radius;
            EXPECT_EQ(r.pairs, runs[0].pairs) << radius;
            EXPECT_EQ(r.lambdaNats, runs[0].lambdaNats) << radius;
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
