// Surrogates drawn on several threads at once equal those drawn one after another.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kov
