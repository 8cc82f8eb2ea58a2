#include <gtest/gtest.h>

#include <optional>

#include "TextNumbers.h"

namespace kov {
namespace {

// Numbers in exponent form count as integers only when their value is an exact one in range.
TEST(TextNumbers, ExponentFormIntegers) {
    const struct {
        const char* text;
        bool exponentForm;
        std::optional<int> value;
    } cases[] = {
        {"1e6", true, 1000000},
        {" 1E3 ", true, 1000},
        {"+2.5e1", true, 25},
        {"-1.00000000E+9", true, -1000000000},
        {"2.147483647e9", true, 2147483647},
        {"1e10", true, std::nullopt},
        {"1.5e0", true, std::nullopt},
        {"1e400", true, std::nullopt},
        {"1e-400", true, std::nullopt},
        {"1e", false, std::nullopt},
        {"12", false, std::nullopt},
        {"12e3abc", false, std::nullopt},
        {"infe", false, std::nullopt},
        {"abc", false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InExponentForm(c.text), c.exponentForm) << c.text;
        EXPECT_EQ(ExponentFormInt(c.text), c.value) << c.text;
    }
}

}  // namespace
}  // namespace kov
