// The macro functions that read the correlation-dimension and entropy records directly.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeMainSide.h"
#include "dimension.h"
#include "entropy.h"

namespace {

using kovtest::FakeMainSide;

TEST(KovRexxAnalysisRecords, CorrelationDimensionAndEntropyValues) {
    FakeMainSide main;
    kov::CORDIMSTRUCT corDim;
    kov::KESTRUCT entropy;
    corDim.A_dim = 2.0512345;
    corDim.A_sigma = 0.0041;
    entropy.Entropy_exact = 0.125;
    entropy.plain_standard = 0.0625;
    entropy.standard = 0.03125;
    main.rexx.pCorDim = &corDim;
    main.rexx.pEntropy = &entropy;
    const kov::MacroResult r = main.run(
        "say GETCORRELATIONDIM()\n"
        "say GETENTROPYVALUES(0)\n"
        "say GETENTROPYVALUES(1)\n"
        "say GETENTROPYVALUES(2)\n");
    ASSERT_TRUE(r.Started);
    EXPECT_EQ(r.StartRc, 0);
    EXPECT_EQ(main.output(),
              (std::vector<std::string>{"2.051235 0.004100", "0.125000", "0.062500", "0.031250"}));
    EXPECT_TRUE(main.commands().empty());  // read without a request

    // A dimension of 0.0 is an incorrect call (REXX error 40).
    corDim.A_dim = 0.0;
    const kov::MacroResult zero = main.run("say GETCORRELATIONDIM()\n");
    EXPECT_EQ(zero.StartRc, -40);

    // A record no run has filled yet holds no dimension: the call is incorrect, too.
    const kov::CORDIMSTRUCT fresh;
    corDim = fresh;
    EXPECT_EQ(main.run("say GETCORRELATIONDIM()\n").StartRc, -40);
}

}  // namespace
