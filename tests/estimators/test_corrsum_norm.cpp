// K2 in the maximum norm against a plain count of the pairs within a radius.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Systems.h"
#include "corrsum.h"

namespace kov {
namespace {

// Share of the pairs j - k > window whose largest coordinate difference over m coordinates
// lies below eps.
double plainMaxNormSum(const std::vector<double>& x, std::int64_t n, int delay, int m,
                       std::int64_t window, double eps) {
    std::uint64_t within = 0;
    std::uint64_t pairs = 0;
    for (std::int64_t j = 0; j < n; ++j) {
        for (std::int64_t k = 0; k < j - window; ++k) {
            double largest = 0.0;
            for (int d = 0; d < m; ++d) {
                largest = std::max(largest, std::fabs(x[j + d * delay] - x[k + d * delay]));
            }
            within += largest < eps ? 1 : 0;
            ++pairs;
        }
    }
    return static_cast<double>(within) / static_cast<double>(pairs);
}

TEST(CorrSumNorm, MaximumNormK2MatchesAPlainCount) {
    const std::vector<double> x = test::HenonX(3000);
    CorrSumParams p;
    p.delay = 1;
    p.dimMax = 4;
    ASSERT_EQ(p.norm, Norm::Maximum);
    const auto r = CalcCorrSum(x, static_cast<int>(x.size()), 1, 1.0, p, {}, {});
    ASSERT_TRUE(r && r->refusal.empty());
    ASSERT_GE(r->plateauFirst, 0);
    const int b = (r->plateauFirst + r->plateauLast) / 2;
    const double eps = r->eps[static_cast<std::size_t>(b)];
    const std::int64_t n = static_cast<std::int64_t>(x.size()) - p.dimMax * p.delay;
    const std::int64_t window = (p.dimMax - 1) * p.delay + 1;
    const double k2 = std::log(plainMaxNormSum(x, n, 1, p.dimMax, window, eps) /
                               plainMaxNormSum(x, n, 1, p.dimMax + 1, window, eps));
    EXPECT_NEAR(r->k2At(p.dimMax, b), k2, 0.1 * k2);
    EXPECT_NEAR(r->k2, k2, 0.1 * k2);

}

}  // namespace
}  // namespace kov
