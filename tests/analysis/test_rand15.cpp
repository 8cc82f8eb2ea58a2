#include <gtest/gtest.h>

#include "Rand15.h"

namespace kov {
namespace {

// Reference values: the C standard's example generator from seed 1.
TEST(Rand15, FollowsTheStandardExampleSequence) {
    Rand15 r;
    const int expected[] = {16838, 5758, 10113, 17515, 31051};
    for (int e : expected) {
        EXPECT_EQ(r.next(), e);
    }
}

TEST(Rand15, StaysInRange) {
    Rand15 r(12345);
    for (int i = 0; i < 100000; ++i) {
        const int v = r.next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, Rand15::kMax);
    }
}

}  // namespace
}  // namespace kov
