// Surrogates drawn on several threads at once equal those drawn one after another.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "Systems.h"
#include "surrogates.h"

namespace kov {
namespace {

TEST(SurrogateThreads, ConcurrentSurrogatesEqualSerialOnes) {
    // Ties and repeated values exercise the ranking's order by position.
    std::vector<double> x = test::HenonX(4096);
    for (std::size_t i = 0; i < x.size(); i += 7) {
        x[i] = 0.25;
    }
    for (SurrogateMethod method : {SurrogateMethod::Phase, SurrogateMethod::Iaaft}) {
        std::vector<std::vector<double>> serial(6);
        std::string why;
        for (std::size_t s = 0; s < serial.size(); ++s) {
            serial[s] = *MakeSurrogate(x, method, s, why);
        }
        std::vector<std::vector<double>> parallel(serial.size());
        {
            std::vector<std::jthread> workers;
            for (std::size_t s = 0; s < serial.size(); ++s) {
                workers.emplace_back([&, s] {
                    std::string refusal;
                    parallel[s] = *MakeSurrogate(x, method, s, refusal);
                });
            }
        }
        EXPECT_EQ(parallel, serial);
    }
}

// One surrogate shared among threads: the same on one, three and every core, run after run,
// and a permutation of the series.
TEST(SurrogateThreads, AnIaaftSurrogateDoesNotDependOnTheThreads) {
    std::vector<double> x = test::HenonX(1 << 16);
    for (std::size_t i = 0; i < x.size(); i += 5) {
        x[i] = 0.25;
    }
    std::string why;
    const auto one = MakeSurrogate(x, SurrogateMethod::Iaaft, 9, why, {}, 1);
    ASSERT_TRUE(one);
    for (const unsigned threads : {3u, 0u, 0u}) {
        EXPECT_EQ(*MakeSurrogate(x, SurrogateMethod::Iaaft, 9, why, {}, threads), *one) << threads;
    }
    std::vector<double> values = *one;
    std::sort(values.begin(), values.end());
    std::sort(x.begin(), x.end());
    EXPECT_EQ(values, x);
}

}  // namespace
}  // namespace kov
