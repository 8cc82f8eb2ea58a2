/*
 * Runs a one-line macro against a hand-filled exponent record and checks that it prints "0" while
 * Crtl is 3 and the dimension with the last matrix row once Crtl is 2.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeMainSide.h"
#include "lyapunov.h"

namespace {

using ::testing::ElementsAre;

TEST(GetLyapunovExponents, FinalRowOnceTheJobHasFinished) {
    kovtest::FakeMainSide main;
    kov::LYASTRUCT lya;
    lya.pTs = &main.store.Pts;
    lya.dim_E = 3;
    lya.Size = 2;
    // Rows 0 to Size of dim_E values each: 3 * 3 = 9, so the final row starts at index 2 * 3 = 6.
    main.store.Pts.LYAMatrix = kov::AllocateBlock(9);
    (*main.store.Pts.LYAMatrix)[6] = 0.905;
    (*main.store.Pts.LYAMatrix)[7] = 0.0125;
    (*main.store.Pts.LYAMatrix)[8] = -14.5;
    main.rexx.pLyapunov = &lya;
    lya.Crtl = 3;
    main.run("say GETLYAPUNOVEXPONENTS()\n");
    lya.Crtl = 2;
    main.run("say GETLYAPUNOVEXPONENTS()\n");
    EXPECT_THAT(main.output(), ElementsAre("0", "3 0.905000 0.012500 -14.500000 "));
}

}  // namespace
